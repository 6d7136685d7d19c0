/*
 * Feeds keys, mouse events and time to LauncherApp and checks the plain state they leave: the
 * selected card, its variant and pulses, the tour, the transition and the request. Keys go through
 * dispatch_event, which stops at the first request. Mouse events need hit areas, so the mouse test
 * takes them from compute_layout and hands them to handle_event. advance moves time by a given
 * step, while update works out the step from the instants it is given. The functions for commands,
 * texts and layout hold no app state and are checked with tables.
 */
#include <gtest/gtest.h>

#include "launcher/catalog.hpp"
#include "launcher/launch_plan.hpp"
#include "launcher/launcher_app.hpp"
#include "launcher/screen.hpp"

namespace vantok::playground::launcher {
namespace {

using render::Event;
using render::KeyCode;
using render::KeyEvent;
using render::KeyEventKind;
using render::KeyModifiers;
using render::MouseEvent;
using render::MouseEventKind;
using Kind = render::KeyCode::Kind;

// No scenes are drawn here: an empty preview state will do.
LauncherApp make_app() {
  ScenePreviews previews;
  return LauncherApp(0, std::move(previews));
}

// modifiers takes the raw bits, so KeyModifiers::SHIFT or CONTROL can be passed as they are.
Event key(KeyCode code, KeyEventKind kind = KeyEventKind::Press, std::uint8_t modifiers = 0) {
  return KeyEvent{code, KeyModifiers{modifiers}, kind, {}};
}
Event ch(char32_t c, KeyEventKind kind = KeyEventKind::Press, std::uint8_t modifiers = 0) {
  return key(KeyCode::character(c), kind, modifiers);
}
// The button is Left for every kind of event; the test for other buttons builds its own event.
Event mouse(MouseEventKind kind, std::uint16_t column, std::uint16_t row) {
  return MouseEvent{kind, render::MouseButton::Left, column, row, {}};
}

TEST(LauncherLaunchPlan, EveryKindAndVariant) {
  struct Case {
    std::uint8_t kind;
    std::uint64_t variant;
    const char* line;
  };
  // Variants count up without limit and wrap per kind. Voxel has three, the third with the same
  // command as the first, so variant 4 acts as 4 mod 3 = 1 and gives --night. The plot kind has
  // four, each with its own expression.
  const Case cases[]{
      {0, 0, "vantok voxel"},
      {0, 1, "vantok voxel --night"},
      {0, 2, "vantok voxel"},
      {0, 4, "vantok voxel --night"},
      {1, 0, "vantok clockwork"},
      {1, 1, "vantok clockwork --form 2"},
      {1, 2, "vantok clockwork --form 3"},
      {2, 0, "vantok desk"},
      {2, 1, "vantok desk --page motion"},
      {2, 2, "vantok desk --page overview"},
      {3, 0, "vantok hud"},
      {3, 1, "vantok hud --tab tasks"},
      {3, 2, "vantok hud --tab quick"},
      {4, 0, "vantok pet"},
      {4, 2, "vantok pet"},
      {5, 0, "vantok draw --expr 'surface(sin(x)*cos(y), -pi, pi, -pi, pi)'"},
      {5, 1, "vantok draw --expr 'surface((x^2-y^2)/3, -2, 2, -2, 2)'"},
      {5, 2, "vantok draw --expr 'param3((2+cos(3*t))*cos(2*t), (2+cos(3*t))*sin(2*t), sin(3*t), 0, 2*pi)'"},
      {5, 3, "vantok draw --expr 'polar(1+cos(theta), 0, 2*pi); polar(sin(3*theta), 0, 2*pi)'"},
      {6, 1, "vantok jellyfish"},
      {7, 3, "vantok doctor"},
  };
  for (const Case& c : cases) {
    const LaunchPlan plan = launch_plan(c.kind, c.variant);
    EXPECT_EQ(plan.command_line, c.line) << int(c.kind) << "/" << c.variant;
    EXPECT_EQ(plan.kind, c.kind);
  }
  // The expression reaches the child as one argument, unquoted.
  const LaunchPlan plot = launch_plan(5, 2);
  // The three arguments are the subcommand, --expr and the expression. Quotes belong only to the
  // printed command line; inside an argument they would become part of the expression.
  ASSERT_EQ(plot.args.size(), 3u);
  EXPECT_EQ(plot.args[2], "param3((2+cos(3*t))*cos(2*t), (2+cos(3*t))*sin(2*t), sin(3*t), 0, 2*pi)");
  // Arguments are quoted only where a shell would read a character in them specially, so "plain"
  // stays bare.
  EXPECT_EQ(command_line({"a;b", "c*", "d(e", "plain"}), "vantok 'a;b' 'c*' 'd(e' plain");
}

TEST(LauncherKeys, TableWithPressAndRepeat) {
  struct Case {
    const char* name;
    std::vector<Event> events;
    std::uint8_t selected;
    std::uint64_t variant;  // of the selected card
    LaunchRequest::Kind request;
    bool tour_on;
  };
  using R = LaunchRequest::Kind;
  // Choosing a card stops the tour, even when it is the card already selected, while changing a
  // variant leaves the tour running. Both wrap: up from card 0 of eight gives 7, and left from
  // variant 0 of three gives 2. Repeats count for moves, variant steps and Ctrl+C, but not for
  // digits, toggles, pulses, plain q or Enter, where a held key would act again and again.
  const Case cases[]{
      {"down", {key(Kind::Down)}, 1, 0, R::Pending, false},
      {"down repeat moves", {key(Kind::Down), key(Kind::Down, KeyEventKind::Repeat)}, 2, 0, R::Pending, false},
      {"release ignored", {key(Kind::Down, KeyEventKind::Release)}, 0, 0, R::Pending, true},
      {"up wraps", {key(Kind::Up)}, 7, 0, R::Pending, false},
      {"back-tab", {key(Kind::Tab, KeyEventKind::Press, KeyModifiers::SHIFT)}, 7, 0, R::Pending, false},
      {"tab", {key(Kind::Tab)}, 1, 0, R::Pending, false},
      {"j k", {ch('j'), ch('j'), ch('k')}, 1, 0, R::Pending, false},
      {"upper-case J does nothing", {ch('J')}, 0, 0, R::Pending, true},
      {"shifted j does nothing", {ch('j', KeyEventKind::Press, KeyModifiers::SHIFT)}, 0, 0, R::Pending, true},
      {"right and repeat", {key(Kind::Right), key(Kind::Right, KeyEventKind::Repeat)}, 0, 2, R::Pending, true},
      {"left wraps", {key(Kind::Left)}, 0, 2, R::Pending, true},
      {"l h", {ch('l'), ch('l'), ch('h')}, 0, 1, R::Pending, true},
      {"upper-case L does nothing", {ch('L')}, 0, 0, R::Pending, true},
      {"digit", {ch('5')}, 4, 0, R::Pending, false},
      {"digit repeat ignored", {ch('5', KeyEventKind::Repeat)}, 0, 0, R::Pending, true},
      {"digit of the selected card stops the tour", {ch('1')}, 0, 0, R::Pending, false},
      {"a toggles", {ch('a')}, 0, 0, R::Pending, false},
      {"A toggles twice", {ch('A'), ch('a')}, 0, 0, R::Pending, true},
      {"a repeat ignored", {ch('a', KeyEventKind::Repeat)}, 0, 0, R::Pending, true},
      {"space pulses into the next variant", {ch(' ')}, 0, 1, R::Pending, true},
      {"space repeat ignored", {ch(' ', KeyEventKind::Repeat)}, 0, 0, R::Pending, true},
      {"q quits", {ch('q')}, 0, 0, R::Quit, true},
      {"Q quits", {ch('Q')}, 0, 0, R::Quit, true},
      {"q repeat ignored", {ch('q', KeyEventKind::Repeat)}, 0, 0, R::Pending, true},
      {"esc quits", {key(Kind::Esc)}, 0, 0, R::Quit, true},
      {"ctrl+c quits", {ch('c', KeyEventKind::Press, KeyModifiers::CONTROL)}, 0, 0, R::Quit, true},
      {"ctrl+C repeat quits", {ch('C', KeyEventKind::Repeat, KeyModifiers::CONTROL)}, 0, 0, R::Quit, true},
      {"plain c does nothing", {ch('c')}, 0, 0, R::Pending, true},
      {"ctrl+j acts as j", {ch('j', KeyEventKind::Press, KeyModifiers::CONTROL)}, 1, 0, R::Pending, false},
      {"enter launches", {key(Kind::Enter)}, 0, 0, R::Launch, true},
      {"enter repeat ignored", {key(Kind::Enter, KeyEventKind::Repeat)}, 0, 0, R::Pending, true},
  };
  for (const Case& c : cases) {
    // Each row gets a fresh app, as the expected values count from card 0, variant 0 and a running
    // tour.
    LauncherApp app = make_app();
    ASSERT_TRUE(app.dispatch_event(c.events));
    EXPECT_EQ(app.selected, c.selected) << c.name;
    // The variant is read from the card selected at the end, so rows that move expect the
    // untouched 0 of the new card.
    EXPECT_EQ(app.cards[app.selected].variant, c.variant) << c.name;
    EXPECT_EQ(app.request.kind, c.request) << c.name;
    EXPECT_EQ(app.tour_on, c.tour_on) << c.name;
  }
}

TEST(LauncherKeys, BatchStopsAtTheFirstRequest) {
  LauncherApp app = make_app();
  // If the batch went on after the first Enter, Down would select card 1 and the second Enter
  // would replace the plan with that of kind 1.
  const std::vector<Event> batch{key(Kind::Enter), key(Kind::Down), key(Kind::Enter)};
  ASSERT_TRUE(app.dispatch_event(batch));
  ASSERT_EQ(app.request.kind, LaunchRequest::Kind::Launch);
  EXPECT_EQ(app.request.plan->kind, 0);
  EXPECT_EQ(app.selected, 0);
  EXPECT_TRUE(app.should_quit());
}

TEST(LauncherMouse, BadgeCardsPreviewAndWheel) {
  // The hit areas are computed once for card 0 and reused after the selection changes, so every
  // click below refers to the same rectangles.
  const ScreenLayout screen = compute_layout(100, 24, 0);
  const LauncherLayout& at = screen.hits;
  const render::Rect card2 = at.cards[2];
  {
    LauncherApp app = make_app();
    app.handle_event(mouse(MouseEventKind::Press, at.tour_toggle.x, 0), at);
    EXPECT_FALSE(app.tour_on) << "badge toggles the tour";
  }
  {
    LauncherApp app = make_app();
    // The first press only selects, and a second press on the same card launches. The second one
    // lands a row lower to show that both rows of the card take clicks.
    app.handle_event(mouse(MouseEventKind::Press, card2.x + 3, card2.y), at);
    EXPECT_EQ(app.selected, 2);
    EXPECT_FALSE(app.tour_on);
    EXPECT_TRUE(app.transition.running());
    EXPECT_EQ(app.request.kind, LaunchRequest::Kind::Pending);
    app.handle_event(mouse(MouseEventKind::Press, card2.x + 3, card2.y + 1), at);
    ASSERT_EQ(app.request.kind, LaunchRequest::Kind::Launch) << "a click on the selected card launches";
    EXPECT_EQ(app.request.plan->args, std::vector<std::string>{"desk"});
  }
  {
    LauncherApp app = make_app();
    // A time other than 0 makes it visible that the pulse stores the app's clock.
    app.time = 4.0;
    app.handle_event(mouse(MouseEventKind::Press, at.preview.x + 5, at.preview.y + 5), at);
    EXPECT_EQ(app.cards[0].pulses, 1u);
    EXPECT_EQ(app.cards[0].pulse_time, 4.0);
    EXPECT_EQ(app.cards[0].variant, 1u);
    EXPECT_TRUE(app.tour_on);
  }
  {
    LauncherApp app = make_app();
    // The press is aimed at a card that the left button would select, so an unchanged selection is
    // due to the button alone.
    render::MouseEvent right{MouseEventKind::Press, render::MouseButton::Right, card2.x, card2.y, {}};
    app.handle_event(right, at);
    EXPECT_EQ(app.selected, 0) << "other buttons do nothing";
    // The pointer is at the corner, over neither a card nor the preview: the wheel moves the
    // selection wherever it turns. Two steps down and one up end on card 1.
    app.handle_event(mouse(MouseEventKind::ScrollDown, 0, 0), at);
    app.handle_event(mouse(MouseEventKind::ScrollDown, 0, 0), at);
    app.handle_event(mouse(MouseEventKind::ScrollUp, 0, 0), at);
    EXPECT_EQ(app.selected, 1);
    // Hovering a card and hovering the preview exclude each other, so each move has to set one and
    // clear the other.
    app.handle_event(mouse(MouseEventKind::Move, card2.x, card2.y + 1), at);
    EXPECT_EQ(app.hovered, 2);
    EXPECT_FALSE(app.preview_hover);
    app.handle_event(mouse(MouseEventKind::Move, at.preview.x, at.preview.y), at);
    EXPECT_EQ(app.hovered, kNone);
    EXPECT_TRUE(app.preview_hover);
  }
  {
    LauncherApp app = make_app();
    // Row 40 lies below the 24 rows of the viewport. Both hover marks are set by hand first, so
    // the test shows that leaving the viewport clears them.
    const std::vector<Event> outside{mouse(MouseEventKind::Move, 5, 40)};
    app.hovered = 3;
    app.preview_hover = true;
    ASSERT_TRUE(app.dispatch_event_in_viewport(outside, render::Rect{0, 0, 100, 24}));
    EXPECT_EQ(app.hovered, kNone);
    EXPECT_FALSE(app.preview_hover);
  }
}

TEST(LauncherLayoutHits, CardAtSaturates) {
  LauncherLayout layout;
  // 65530 + 10 does not fit in 16 bits: a wrapped right edge would be 4 and the card could not be
  // hit. With the edge held at the maximum, column 65534 is still inside.
  layout.cards[3] = render::Rect{65530, 65530, 10, 10};
  EXPECT_EQ(layout.card_at(65534, 65534), 3);
  EXPECT_EQ(layout.card_at(65529, 65534), kNone);
  // A rectangle without width covers no column, not even its own origin. Cards that are not shown
  // depend on this, as their rectangles are empty.
  layout.cards[1] = render::Rect{0, 0, 0, 5};
  EXPECT_EQ(layout.card_at(0, 0), kNone);
}

TEST(LauncherUpdate, TourTransitionAndClock) {
  // Steps of 1/8 s add up exactly.
  LauncherApp app = make_app();
  // 51 steps make 6.375 s, just short of the tour's interval; the next one reaches 6.5 s.
  for (int i = 0; i < 51; ++i) app.advance(0.125);
  EXPECT_EQ(app.selected, 0);
  app.advance(0.125);
  EXPECT_EQ(app.selected, 1) << "after 6.5 s";
  EXPECT_TRUE(app.transition.running());
  EXPECT_EQ(app.transition.from, 0);
  for (int i = 0; i < 5; ++i) app.advance(0.125);
  EXPECT_TRUE(app.transition.running()) << "0.625 s in";
  app.advance(0.125);
  EXPECT_FALSE(app.transition.running()) << "0.75 s in";
  // Six steps have already gone into the second interval. 52 + 6 + 358 = 416 steps are eight
  // intervals of 52, one for each card, which leads back to card 0.
  for (int i = 0; i < 52 * 7 - 6; ++i) app.advance(0.125);
  EXPECT_EQ(app.selected, 0) << "eight steps bring the tour back";

  // Space restarts the interval and moves to the next variant.
  LauncherApp pulsed = make_app();
  // 5 s before the pulse and 5 s after it add up to 10 s. Without the restart the tour would have
  // moved on at 6.5 s.
  for (int i = 0; i < 40; ++i) pulsed.advance(0.125);
  ASSERT_TRUE(pulsed.dispatch_event(std::vector<Event>{ch(' ')}));
  EXPECT_EQ(pulsed.tour_timer, 0.0);
  EXPECT_EQ(pulsed.cards[0].variant, 1u);
  for (int i = 0; i < 40; ++i) pulsed.advance(0.125);
  EXPECT_EQ(pulsed.selected, 0);

  // The clock: first tick only stores, dt clamps to 0.1, zero steps nothing.
  LauncherApp clocked = make_app();
  // The instant is far from zero, so a first tick measured from the epoch would show as a step of
  // 0.1.
  const auto t0 = render::Instant{} + std::chrono::seconds(100);
  EXPECT_TRUE(clocked.update(t0).value()) << "every update draws";
  EXPECT_EQ(clocked.time, 0.0);
  EXPECT_TRUE(clocked.update(t0 + std::chrono::seconds(5)).value());
  EXPECT_DOUBLE_EQ(clocked.time, 0.1);
  // The same instant again gives a step of 0, and the update still asks for a draw.
  EXPECT_TRUE(clocked.update(t0 + std::chrono::seconds(5)).value());
  EXPECT_DOUBLE_EQ(clocked.time, 0.1);
  // The clamp does not make the clock lag: this step counts from the last instant seen, 5 s, and
  // not from the 0.1 s that was added. 50 ms bring the time to 0.15.
  EXPECT_TRUE(clocked.update(t0 + std::chrono::milliseconds(5050)).value());
  EXPECT_NEAR(clocked.time, 0.15, 1e-9);

  // Selecting the selected card stops the tour without a transition.
  LauncherApp same = make_app();
  // The selection does not change, so there is no card to fade from, but the choice still counts
  // as the user taking over from the tour.
  same.select(0);
  EXPECT_FALSE(same.tour_on);
  EXPECT_FALSE(same.transition.running());
  // No tour step once a request is made.
  LauncherApp quitting = make_app();
  quitting.request.kind = LaunchRequest::Kind::Quit;
  // 70 steps of 0.1 s are 7 s, past the 6.5 s at which a running tour would move.
  for (int i = 0; i < 70; ++i) quitting.advance(0.1);
  EXPECT_EQ(quitting.selected, 0);
}

TEST(LauncherScreenTexts, VariantNamesTaglinesAndFitLabel) {
  EXPECT_EQ(variant_name(5, 3), "Polar Rose + Cardioid");
  // Names wrap like the commands do: variant 4 of kind 2 is its variant 1, 4 mod 3.
  EXPECT_EQ(variant_name(7, 7), "Chroma Swatches");
  EXPECT_EQ(variant_name(2, 4), "Motion Lab · Dusk");
  struct Case {
    std::uint8_t kind;
    double time;
    CardState card;
    std::optional<std::string_view> want;
  };
  // The card holds its variant, the time of its last pulse and the number of pulses. A pulse at
  // 4.0 still shows its line at 5.0, 1 s later, and is gone at 7.0. A pulse time of -100 is long
  // over, so those rows show the idle lines, which for kind 4 come and go with the time.
  const Case cases[]{
      {0, 5.0, {1, 4.0, 1}, "✦ Starlight mode · mine & build"},
      {0, 7.0, {1, 4.0, 1}, std::nullopt},
      {5, 5.0, {3, 4.0, 1}, "✦ Polar harmonic sweep"},
      {5, 5.0, {1, 4.0, 1}, "✦ Orbit boost · 3D shaded"},
      {4, 5.0, {0, 4.0, 4}, "~ *bubble bubble* ♪"},
      {6, 5.0, {0, 4.0, 2}, "✦ Abyssal ripple"},
      {3, 5.0, {1, -100.0, 0}, "✦ Tasks 1/3 · runs in any terminal"},
      {4, 3.0, {2, -100.0, 0}, "~ zzz... drifting in warm currents"},
      {4, 4.0, {2, -100.0, 0}, std::nullopt},
      {4, 13.0, {0, -100.0, 0}, "~ patrolling your terminal..."},
      {4, 7.0, {1, -100.0, 0}, "~ feed me shell output!"},
      {4, 5.0, {0, -100.0, 0}, std::nullopt},
      {7, 5.0, {0, -100.0, 0}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(tagline(c.kind, c.time, c.card), c.want) << int(c.kind) << " " << c.time;
  EXPECT_EQ(fit_label("Clockwork", 0), "");
  EXPECT_EQ(fit_label("Clockwork", 1), "…");
  EXPECT_EQ(fit_label("Clockwork", 9), "Clockwork");
  // The ellipsis takes one of the columns, so a width of 6 keeps five letters. A cut after a space
  // keeps that space, as the next row shows.
  EXPECT_EQ(fit_label("Clockwork", 6), "Clock…");
  EXPECT_EQ(fit_label("Spatial Desk · Moon", 14), "Spatial Desk …");
}

TEST(LauncherScreenLayout, Sizes) {
  struct Case {
    std::uint16_t w, h;
    std::uint8_t selected;
    // An empty card0 or selected_card means that the row does not check it, except for card0 on a
    // tiny screen, where empty is the expected value.
    bool tiny, compact, tall;
    render::Rect preview;
    render::Rect card0;
    render::Rect selected_card;
  };
  using render::Rect;
  // The rows sit on both sides of the limits: 75 columns are compact and 76 are not, 9 rows are
  // compact and 10 are not. Compact screens put the cards in a line of tabs above the preview,
  // wider ones in a column at its left.
  const Case cases[]{
      {9, 30, 0, true, false, false, {}, {}, {}},
      {80, 3, 0, true, false, false, {}, {}, {}},
      {75, 40, 0, false, true, false, {1, 4, 73, 35}, {1, 2, 15, 2}, {1, 2, 15, 2}},
      {76, 40, 0, false, false, true, {31, 3, 45, 36}, {0, 5, 30, 2}, {0, 5, 30, 2}},
      {100, 9, 0, false, true, false, {1, 4, 98, 4}, {1, 2, 15, 2}, {1, 2, 15, 2}},
      {100, 10, 0, false, false, false, {35, 2, 64, 7}, {}, {}},
      {100, 16, 0, false, false, true, {35, 3, 64, 12}, {}, {}},
      {100, 30, 0, false, false, true, {35, 3, 64, 26}, {1, 5, 33, 2}, {1, 5, 33, 2}},
      {60, 12, 0, false, true, false, {1, 4, 58, 7}, {1, 2, 15, 2}, {1, 2, 15, 2}},
      {40, 8, 0, false, true, false, {0, 3, 40, 4}, {0, 2, 12, 1}, {0, 2, 12, 1}},
      {30, 8, 0, false, true, false, {0, 3, 30, 4}, {0, 2, 10, 1}, {0, 2, 10, 1}},
      {22, 8, 7, false, true, false, {0, 3, 22, 4}, {}, {17, 2, 5, 1}},
  };
  for (const Case& c : cases) {
    const ScreenLayout s = compute_layout(c.w, c.h, c.selected);
    const std::string name = std::to_string(c.w) + "x" + std::to_string(c.h);
    EXPECT_EQ(s.tiny, c.tiny) << name;
    EXPECT_EQ(s.compact, c.compact) << name;
    EXPECT_EQ(s.tall, c.tall) << name;
    EXPECT_EQ(s.hits.preview, c.preview) << name;
    // In a tiny layout card 0 must be empty so that no click can hit it; elsewhere an empty value
    // skips the check.
    if (!c.card0.is_empty() || c.tiny) {
      EXPECT_EQ(s.hits.cards[0], c.card0) << name;
    }
    if (!c.selected_card.is_empty()) {
      EXPECT_EQ(s.hits.cards[c.selected], c.selected_card) << name;
    }
  }
  // 100 × 30: launch row on row 28; 100 × 10: one-row cards under the heading.
  EXPECT_EQ(compute_layout(100, 30, 0).launch_row, (render::Rect{1, 28, 33, 1}));
  EXPECT_EQ(compute_layout(100, 10, 0).hits.cards[0], (render::Rect{1, 2, 33, 1}));  // body 7: a window
  // 22 × 8 with card 7: cards 4 to 7 only.
  const ScreenLayout narrow = compute_layout(22, 8, 7);
  // Tabs that do not fit get empty rectangles, so card_at cannot return a card that is out of
  // view.
  for (int k = 0; k < 4; ++k) EXPECT_TRUE(narrow.hits.cards[k].is_empty()) << k;
  // The selected tab takes 5 of the 22 columns. The other 17 are shared by three tabs as 6, 6 and
  // 5, which puts card 7 at column 17.
  EXPECT_EQ(narrow.hits.cards[4], (render::Rect{0, 2, 6, 1}));
  // The seven other tabs share what the selected one leaves, the first ones one more.
  const ScreenLayout sixty = compute_layout(60, 12, 3);
  int total = 0;
  for (const render::Rect& r : sixty.hits.cards) total += r.width;
  // A margin on each side leaves 58 of the 60 columns, and the tabs fill them without a gap. The
  // selected tab takes 15, so 43 remain for the other seven.
  EXPECT_EQ(total, 58);
  EXPECT_EQ(sixty.hits.cards[0].width, 7);  // 43 = 7 · 6 + 1
  EXPECT_EQ(sixty.hits.cards[1].width, 6);
}

}  // namespace
}  // namespace vantok::playground::launcher
