// The first scenario set: overview, flows, modals, palette, notes, motion,
// themes and sizes on a runtime with a manual clock and job queue.

#include <array>
#include <utility>

#include <vantok/render/text.hpp>
#include <vantok/tui/contrast.hpp>

#include "desk/ui/palette.hpp"
#include "desk/verify/harness.hpp"
#include "desk/verify/verify.hpp"

namespace vantok::playground::desk {
namespace {

using render::KeyCode;
using render::KeyModifiers;
using render::MouseEventKind;
using namespace verify;

// Cell (26, 4) is compared with this exact RGB value while the pointer hovers, so a change to the
// drawn highlight has to be repeated here.
constexpr render::Color kHighlight = render::Color::rgb(151, 220, 190);
// Each page is drawn at each of these sizes under each theme, 3 × 5 × 5 = 75 combinations. The
// 120-column entry must stay, because themes_and_sizes checks the sorted table only at that width.
constexpr std::array<std::pair<std::uint16_t, std::uint16_t>, 5> kSweep{
    {{60, 20}, {80, 24}, {100, 30}, {120, 44}, {160, 50}}};
// These are the names msg::ShowPage takes. "flows" must be among them, or the sorted table is not
// checked at all.
constexpr std::array<std::string_view, 5> kPages{"overview", "flows", "motion", "notes", "desk"};
// The page background of each theme, in the order F2 walks them.
constexpr std::array kBackgrounds{render::Color::rgb(15, 22, 29), render::Color::rgb(24, 21, 34),
                                  render::Color::rgb(238, 237, 230)};
// themes_and_sizes indexes kBackgrounds by theme number, so a theme added without its colour would
// read past the end of the array.
static_assert(kBackgrounds.size() == kThemeCount, "the check needs each theme's page background in kBackgrounds");
constexpr std::string_view kRunComplete = "Flow complete. A little more done.";
// The demo flows and the created one, as the name column sorts them
// descending.
constexpr std::array<std::string_view, 5> kDescending{"云端之外 / local first", "Tide / inbox sweep",
                                                      "Prism / design sync", "Orbit / daily digest",
                                                      "Bloom / release notes"};

bool contains(const std::string& haystack, std::string_view needle) { return haystack.find(needle) != std::string::npos; }

// Works with fixed cell coordinates, so it depends on the frame size that set_up gives and on the
// overview page being the one shown first.
Result overview(DeskRuntime& rt, const tui::ManualClock& clock) {
  const std::string landing = text(rt);
  if (!contains(landing, "Less noise. More possibility.")) panic("check failed: landing text\n{}", landing);

  const Snapshot before(rt);
  // No input is sent between the snapshot and the comparison, so a difference can only come from
  // the frames passing.
  DESK_TRY(advance_frames(rt, clock, 2));
  check(before.changed(rt), "frame changed", "The canvas must actually animate");

  // The key is copied into a string of its own, because focused_key hands out a view and the
  // runtime is stepped several times before the comparison.
  const std::optional<std::string> k0(rt.focused_key());
  // The resting colour has to be read before the pointer arrives. It is what the cell must return
  // to once the hover has ended.
  const render::Color f0 = foreground(rt, 26, 4);
  DESK_TRY(act(rt, {pointer(MouseEventKind::Move, 40, 8)}));
  DESK_TRY(advance_frames(rt, clock, 6));
  check_eq(std::optional<std::string>(rt.focused_key()), k0, "a pointer move keeps the focus");
  check_eq(foreground(rt, 26, 4), kHighlight, "cell (26, 4) is highlighted under the hover");
  DESK_TRY(act(rt, {pointer(MouseEventKind::Move, 119, 43)}));
  DESK_TRY(advance_frames(rt, clock, 6));
  check_eq(foreground(rt, 26, 4), f0, "cell (26, 4) returns to its colour when the hover ends");

  DESK_TRY(act(rt, {pointer(MouseEventKind::Press, 95, 10)}));
  check(rt.state().orbit_pointer.has_value(), "orbit_pointer is set", "The hero orbit must receive pointer input");
  // Read straight after the press: once more frames pass, an age that grows with time would no
  // longer be exactly 0.0.
  check_eq(rt.state().ripple_age, 0.0, "ripple_age == 0.0");
  return {};
}

// Mid-run, the inspector marks the steps a quarter of the progress each
// completes done, the next one under way and the rest still to come.
void check_step_marks(const DeskRuntime& rt) {
  const double progress = rt.state().progress;
  // The strict bounds leave done at 1 or 2, so the frame has at least one step of each kind:
  // finished, under way and still to come.
  check(progress > 0.25 && progress < 0.75, "the run is under way", fmt::format("progress is {}", progress));
  // The cast rounds down. At progress 0.4 the product is 1.6, so done is 1: step 01 is ticked, 02
  // is under way, 03 and 04 are still to come.
  const auto done = static_cast<int>(progress * 4);
  const std::string frame = text(rt);
  for (int k = 0; k < 4; ++k) {
    const std::string_view mark = k < done ? "✓" : k == done ? "◌" : "·";
    // Mark and number are searched for as one string, so a mark beside another step cannot satisfy
    // the check. With done = 1, k = 1 gives "◌  02".
    const std::string line = fmt::format("{}  {:02}", mark, k + 1);
    check(contains(frame, line), fmt::format("the inspector shows \"{}\" at progress {:.2f}", line, progress));
  }
}

// Runs one flow to its end, then filters, selects and sorts the table. It leaves "Prism" in the
// filter and the descending order switched on, and later scenarios rely on both.
Result flows(DeskRuntime& rt, const tui::ManualClock& clock) {
  DESK_TRY(tab_until_focused(rt, "run"));
  DESK_TRY(act(rt, {key(KeyCode::Kind::Enter)}));
  check_eq(rt.state().running, std::optional<std::string>("orbit"), "running == Some(\"orbit\")");
  DESK_TRY(act(rt, {key(KeyCode::function(4))}));
  check_eq(rt.state().page, std::string("flows"), "page == \"flows\"");
  // The frame counts are tied to the length of a run: after 60 frames it must lie between a
  // quarter and three quarters, and after 185 in all it must be over. A change to the run's speed
  // means choosing both counts again.
  DESK_TRY(advance_frames(rt, clock, 60));
  check_step_marks(rt);
  DESK_TRY(advance_frames(rt, clock, 125));
  check(!rt.state().running, "running is None");
  check_eq(rt.state().completed, 1u, "completed == 1");
  check_eq(rt.state().flows.front().runs, 129u, "flows[0].runs == 129");
  check(rt.state().toast.has_value(), "toast is set");
  check_eq(rt.state().toast->text, kRunComplete, "the completion toast's text");
  check_toast_shows(rt, kRunComplete);

  // next_id stands for the completion toast's id here, so it is read while that toast is still the
  // latest. After the Notify below it could refer to the newer one.
  const std::uint64_t completion_toast = rt.state().next_id;
  DESK_TRY(send_and_step(rt, DeskMsg{msg::Notify{"A newer notification"}}));
  // Plays a dismissal that arrives late, when its toast has already been replaced. It has to be
  // matched by id, or it would take away a notification it was not sent for.
  DESK_TRY(send_and_step(rt, DeskMsg{msg::DismissToast{completion_toast}}));
  check(rt.state().toast && contains(rt.state().toast->text, "newer"), "the newer toast stays",
        fmt::format("the toast is {}", rt.state().toast ? shown(rt.state().toast->text) : std::string("None")));

  DESK_TRY(tab_until_focused(rt, "flow-filter"));
  DESK_TRY(act(rt, {paste("Prism")}));
  const std::string filtered = text(rt);
  check(contains(filtered, "Prism / design sync"), "text contains \"Prism / design sync\"");
  // The absent name matters as much as the present one: a filter that did nothing would still show
  // the Prism row.
  check(!contains(filtered, "Tide / inbox sweep"), "text does not contain \"Tide / inbox sweep\"");

  DESK_TRY(tab_until_focused(rt, "flows-table"));
  // The filter is still in place, so Enter has to act on the rows as shown. Selecting by position
  // in the unfiltered list could give a flow other than "prism".
  DESK_TRY(act(rt, {key(KeyCode::Kind::Enter)}));
  check_eq(rt.state().selected, std::string("prism"), "selected == \"prism\"");
  DESK_TRY(tab_until_focused(rt, "sort"));
  // The order stays descending from here on, and check_sorted_table counts on that several
  // scenarios later.
  DESK_TRY(act(rt, {key(KeyCode::Kind::Enter)}));
  check(rt.state().sort_desc, "sort_desc");
  return {};
}

// Opens the dialog, shows that neither pointer nor Tab gets out of it, then creates the fifth
// flow. It must follow flows, whose leftover filter is needed for the last check.
Result new_flow(DeskRuntime& rt, const tui::ManualClock& clock) {
  DESK_TRY(tab_until_focused(rt, "new"));
  DESK_TRY(act(rt, {key(KeyCode::Kind::Enter)}));
  DESK_TRY(advance_frames(rt, clock, 30));
  check_eq(rt.state().modal, std::optional(DeskModal::NewFlow), "modal == Some(NewFlow)");

  DESK_TRY(act(rt, {pointer(MouseEventKind::Move, 30, 6)}));
  DESK_TRY(advance_frames(rt, clock, 6));
  bool in_modal = false;
  if (const std::optional<tui::WidgetPath>& hovered = rt.hovered()) {
    // The layer's key may stand anywhere along the path from the root to the hovered widget, so
    // the whole path is searched. Some segments are not keys, hence is_key before as_key.
    for (const tui::IdSegment& segment : hovered->segments()) {
      in_modal = in_modal || (segment.is_key() && segment.as_key() == "nimbra-modal");
    }
  }
  check(in_modal, "the hovered widget lies in \"nimbra-modal\"", "The modal layer owns backdrop hit testing");

  const std::uint64_t t0 = rt.state().theme;
  // A press that went through the backdrop to a control changing the theme would show up as a
  // different number.
  DESK_TRY(act(rt, {pointer(MouseEventKind::Press, 95, 1)}));
  check_eq(rt.state().theme, t0, "theme unchanged by the backdrop click");

  DESK_TRY(tab_until_focused(rt, "flow-name"));
  // The name has to equal the first entry of kDescending, which check_sorted_table looks for
  // later. It also takes double-width characters through paste, state and table.
  DESK_TRY(act(rt, {paste("云端之外 / local first")}));
  // Three stops are allowed, so eight rounds go past the end of the cycle more than once, where
  // focus could slip out to the page behind. The check comes before each Tab, so the stop reached
  // by the eighth Tab is not looked at.
  for (int i = 0; i < 8; ++i) {
    const std::optional<std::string_view> focused = rt.focused_key();
    check(focused == "flow-name" || focused == "cancel" || focused == "create", "the focus stays in the modal",
          fmt::format("focus is {}", show_focus(focused)));
    DESK_TRY(act(rt, {key(KeyCode::Kind::Tab)}));
  }
  DESK_TRY(tab_until_focused(rt, "create"));
  DESK_TRY(act(rt, {key(KeyCode::Kind::Enter)}));
  check_eq(rt.state().flows.size(), std::size_t{5}, "flows.len() == 5");
  check(!rt.state().modal, "modal is None");
  // The filter still held "Prism" when the dialog opened. Creating a flow has to clear it, or the
  // new row, whose name does not match, would be hidden.
  check(rt.state().filter.empty(), "filter is empty");
  return {};
}

// The preview panel, below its title, shows `words` as the editor has them.
void check_notes_preview(const DeskRuntime& rt, std::string_view words) {
  const render::Position title = where(rt, "A DIFFERENT VIEW");
  const auto left = static_cast<std::uint16_t>(title.x);
  // Only the area from the title's column to the right edge of the frame is searched, so the same
  // words elsewhere do not count. A title at (70, 5) in a frame 120 wide gives a rectangle at (70,
  // 6), 50 wide and 22 high.
  const render::Rect inside{left, static_cast<std::uint16_t>(title.y + 1),
                            static_cast<std::uint16_t>(rt.frame().width() - left), 22};
  check(contains(text_in(rt, inside), words), fmt::format("the notes preview shows \"{}\"", words));
}

// Goes to the notes through the command palette, then follows an edit from the pause before saving
// to the stored copy. Jobs wait in the manual executor until run_next is called, so the moment of
// saving is under the test's control.
Result palette_and_notes(DeskRuntime& rt, const tui::ManualClock& clock, const tui::ManualExecutor& jobs) {
  DESK_TRY(act(rt, {key(KeyCode::character(U'k'), KeyModifiers{KeyModifiers::CONTROL})}));
  DESK_TRY(advance_frames(rt, clock, 30));
  check_eq(rt.focused_key(), std::optional<std::string_view>("palette"), "focused key == \"palette\"");
  // One key event is sent per byte, which works because the word is plain ASCII. A character of
  // several bytes would be split into wrong code points.
  for (const char c : std::string_view("Notebook")) {
    DESK_TRY(act(rt, {key(KeyCode::character(static_cast<char32_t>(c)))}));
  }
  DESK_TRY(act(rt, {key(KeyCode::Kind::Enter)}));
  check_eq(rt.state().page, std::string("notes"), "page == \"notes\"");
  DESK_TRY(advance_frames(rt, clock, 30));

  DESK_TRY(tab_until_focused(rt, "notes-editor"));
  // Holds a line break, two double-width characters, an emoji built from four code points and an e
  // with a combining accent, so the editor and the save both meet characters longer than one code
  // point.
  DESK_TRY(act(rt, {paste("\n\u4E2D\u6587 \U0001F469\U0001F3FD\u200D\U0001F4BB e\u0301")}));
  // Taken between the two edits, so that it names the version the second paste makes out of date.
  // The stale report further down needs exactly that.
  const std::uint64_t g1 = rt.state().notes_version;
  DESK_TRY(advance_frames(rt, clock, 7));
  check_eq(jobs.pending(), std::size_t{0}, "pending jobs == 0");
  DESK_TRY(act(rt, {paste(" / another thought")}));
  DESK_TRY(advance_frames(rt, clock, 7));
  // Fourteen frames have passed since the first edit but only seven since the second. A pause
  // counted from the first edit would have queued the save by now.
  check_eq(jobs.pending(), std::size_t{0}, "pending jobs == 0", "Second edit must reset debounce");
  check(contains(text(rt), "◌  Saving after a little pause..."), "the notes page shows \"Saving after a little pause...\"");
  check_notes_preview(rt, "another thought");

  // The page is left before the save is due. Seven more frames then complete the pause, so the
  // save must not depend on the notes page being shown.
  DESK_TRY(send_and_step(rt, DeskMsg{msg::ShowPage{"overview"}}));
  DESK_TRY(advance_frames(rt, clock, 7));
  check(jobs.run_next(), "run_next ran the save job");
  // A step without events, so that the runtime takes in the finished job's report before the state
  // is read.
  DESK_TRY(act(rt));
  check_eq(rt.state().saved_notes, rt.state().notes, "saved_notes == notes");
  // Reports the version from before the second edit. If it were accepted, saved_notes would become
  // "stale" and differ from notes.
  DESK_TRY(send_and_step(rt, DeskMsg{msg::NotesSaved{g1, "stale"}}));
  check_eq(rt.state().saved_notes, rt.state().notes, "saved_notes == notes after a stale report");
  DESK_TRY(send_and_step(rt, DeskMsg{msg::ShowPage{"notes"}}));
  DESK_TRY(advance_frames(rt, clock, 30));
  check(contains(text(rt), "✓  All changes saved in memory"), "the notes page shows \"All changes saved in memory\"");
  DESK_TRY(send_and_step(rt, DeskMsg{msg::ShowPage{"overview"}}));
  return {};
}

// The effect preview sits in the playground panel under the row of effect
// buttons; the last row of the previewed card is drawn just above the
// panel's bottom edge. Dissolve shows cells scattered over the whole card
// mid-play, where a wipe shows none yet on its right half and a sweep or the
// finished card shows all of them.
void check_dissolve_preview(const DeskRuntime& rt) {
  const render::Position title = where(rt, "TRANSITION PLAYGROUND");
  // left is found by subtracting 4 in unsigned 16-bit arithmetic. A title at column 3 would wrap
  // round to 65535, so this has to be ruled out first.
  check(title.x >= 4, "the playground panel has a left edge");
  const auto left = static_cast<std::uint16_t>(title.x - 4);
  // Walks along the title's row to the panel's top right corner, then down its left edge to the
  // bottom left one. Both loops stop at the edge of the frame if no corner turns up.
  std::uint16_t right = title.x;
  while (right + 1 < rt.frame().width() && symbol_at(rt, right, title.y) != "╮") ++right;
  std::uint16_t bottom = title.y + 1;
  while (bottom + 1 < rt.frame().height() && symbol_at(rt, left, bottom) != "╰") ++bottom;
  // Also ensures that the range measured below is not empty: at the smallest width allowed, left 0
  // and right 9, middle is 4 and card_end 7, which leaves three cells.
  check(right > left + 8 && bottom > title.y + 1, "the playground panel is drawn whole");
  // The card ends before the two columns of padding and the border.
  const auto middle = static_cast<std::uint16_t>((left + right) / 2);
  const auto card_end = static_cast<std::uint16_t>(right - 2);
  // With left = 40 and right = 100 the strip starts at column 70 and ends before column 98, 28
  // cells on the row above the border. The text is used only in the failure message.
  const std::string edge = text_in(rt, {middle, static_cast<std::uint16_t>(bottom - 1),
                                        static_cast<std::uint16_t>(card_end - middle), 1});
  std::size_t drawn = 0;
  for (std::uint16_t x = middle; x < card_end; ++x) drawn += symbol_at(rt, x, bottom - 1) != " " ? 1 : 0;
  // Both bounds are strict: of 28 cells, 1 to 27 may be drawn. None or all 28 would mean that
  // another transition is playing or that this one is not mid-play.
  check(drawn > 0 && drawn < static_cast<std::size_t>(card_end - middle),
        "the right half of the preview card's bottom edge is partly drawn",
        fmt::format("The preview must play the chosen transition (Dissolve); it shows \"{}\"", edge));
}

Result motion(DeskRuntime& rt, const tui::ManualClock& clock) {
  DESK_TRY(click(rt, where(rt, "✧  Motion lab")));
  check_eq(rt.state().page, std::string("motion"), "page == \"motion\" after a click on the sidebar");
  check(contains(text(rt), "studio  /  Motion lab"), "text contains \"studio  /  Motion lab\"");
  DESK_TRY(send_and_step(rt, DeskMsg{msg::ShowPage{"motion"}}));
  DESK_TRY(advance_frames(rt, clock, 30));
  DESK_TRY(tab_until_focused(rt, "effect-1"));
  DESK_TRY(act(rt, {key(KeyCode::Kind::Enter)}));
  check_eq(rt.state().motion_tab, std::uint64_t{1}, "motion_tab == 1");
  DESK_TRY(tab_until_focused(rt, "expand"));
  DESK_TRY(act(rt, {key(KeyCode::Kind::Enter)}));
  check(rt.state().expanded, "expanded");
  // Chosen to land inside the transition. With other timing the card might be untouched or
  // complete, and check_dissolve_preview would fail although Dissolve was picked.
  DESK_TRY(advance_frames(rt, clock, 20));
  check_dissolve_preview(rt);
  DESK_TRY(tab_until_focused(rt, "quiet"));
  DESK_TRY(act(rt, {key(KeyCode::character(U' '))}));
  check(rt.state().quiet, "quiet");
  // Read after quiet is switched on. The comparison can be exact because a clock that stands still
  // does no arithmetic.
  const double m0 = rt.state().clock;
  DESK_TRY(advance_frames(rt, clock, 30));
  check_eq(rt.state().clock, m0, "clock stands still while quiet");
  DESK_TRY(tab_until_focused(rt, "replay"));
  DESK_TRY(act(rt, {key(KeyCode::Kind::Enter)}));
  check_eq(rt.state().motion_time, 0.0, "motion_time == 0.0");
  const std::string replayed = text(rt);
  // The word may be drawn plain or with its letters spaced out, and either form is accepted.
  check(contains(replayed, "Something") || contains(replayed, "S o m e t h i n g"), "text shows \"Something\"");

  DESK_TRY(act(rt, {resize(80, 24)}));
  DESK_TRY(tab_until_focused(rt, "viewport-motion"));
  // Taken after the focus has reached the viewport, so the change found below comes from PageDown
  // and not from a moved focus mark.
  const Snapshot before(rt);
  DESK_TRY(act(rt, {key(KeyCode::Kind::PageDown)}));
  check(before.changed(rt), "frame changed", "The compact viewport must scroll");
  check(contains(text(rt), "FIND YOUR RHYTHM"), "text contains \"FIND YOUR RHYTHM\"");

  // The narrow layout's tab strip, the selected tab in brackets.
  const render::Position strip = where(rt, "[Motion lab]");
  const std::optional<render::Position> flows_tab = find_text(rt, "Flows");
  // The word may occur elsewhere in the frame too. Being on the row of the selected tab shows that
  // the click below goes to the strip.
  check(flows_tab && flows_tab->y == strip.y, "the tab strip shows \"Flows\"");
  DESK_TRY(click(rt, *flows_tab));
  check_eq(rt.state().page, std::string("flows"), "page == \"flows\" after a click on the tab strip");
  const std::string narrow = text(rt);
  check(contains(narrow, "[Flows]") && contains(narrow, "studio  /  Flows"), "the frame shows the flows page");
  return {};
}

// The flows table, sorted descending since the "sort" step, lists every
// flow, the created one too, in that order down the frame.
void check_sorted_table(const DeskRuntime& rt) {
  // Empty for the first name, which has nothing above it. After that each row must be strictly
  // lower than the last, so two names on one row fail as well.
  std::optional<render::Position> above;
  for (const std::string_view name : kDescending) {
    const render::Position at = where(rt, name);
    if (above) {
      check(at.y > above->y, fmt::format("\"{}\" is drawn below the flow before it", name),
            "The table must follow its sort order");
    }
    above = at;
  }
}

// A letter, a digit or a CJK character: what is read rather than seen.
bool is_text(char32_t c) {
  // For example "7", "é" (U+00E9) and "云" (U+4E91) count as text, while "·" (U+00B7), box corners
  // and braille dots do not and may be as faint as the design likes.
  return (c >= U'0' && c <= U'9') || (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') ||
         (c >= 0xC0 && c <= 0x24F) || (c >= 0x4E00 && c <= 0x9FFF);
}

// Every character of text the frame shows stands out from the cell behind
// it, panel titles and log lines too.
void check_text_readable(const DeskRuntime& rt, std::uint64_t theme, std::string_view page) {
  const render::Buffer& frame = rt.frame();
  for (std::uint16_t y = 0; y < frame.height(); ++y) {
    for (std::uint16_t x = 0; x < frame.width(); ++x) {
      const render::Stylized& cell = frame.cell(x, y).content;
      // The first code point decides for the whole cell, so a letter followed by a combining
      // accent is still text. Blank cells and ornaments are passed over.
      if (!is_text(render::text::decode(cell.symbol_text()).first)) continue;
      const std::optional<render::Color> fg = cell.style.foreground();
      const std::optional<render::Color> bg = cell.style.background();
      // The ratio is computed from RGB values, so a cell with a missing or an indexed colour has
      // to be stopped before rgb_value is read.
      check(fg && bg && fg->is_rgb() && bg->is_rgb(), "text cells carry true colours");
      const double ratio = tui::contrast_ratio(fg->rgb_value(), bg->rgb_value());
      if (ratio >= tui::kReadableContrast) continue;
      panic("check failed: text contrast >= {} on the {} theme's {} page at {} × {}: \"{}\" at ({}, {}) is {} on "
            "{}, {:.2f}:1\n{}",
            tui::kReadableContrast, palette_name(theme), page, frame.width(), frame.height(), cell.symbol_text(), x, y,
            *fg, *bg, ratio, text_in(rt, render::Rect{0, y, frame.width(), 1}));
    }
  }
}

// Needs the theme to be the first one on entry, the sort order left by flows and the flow created
// by new_flow.
Result themes_and_sizes(DeskRuntime& rt) {
  for (std::uint64_t t = 0; t < kThemeCount; ++t) {
    // The theme advances before anything is drawn, so round t shows the theme after t. With three
    // themes the rounds show 1, 2 and then 0 again, which covers each of them once.
    DESK_TRY(send_and_step(rt, DeskMsg{msg::CycleTheme{}}));
    // The state may keep counting past the last theme, so it is reduced before the comparison.
    check_eq(rt.state().theme % kThemeCount, next_theme(t), "theme == the one after t");
    for (const std::string_view page : kPages) {
      DESK_TRY(send_and_step(rt, DeskMsg{msg::ShowPage{std::string(page)}}));
      for (const auto& [w, h] : kSweep) {
        DESK_TRY(act(rt, {resize(w, h)}));
        check_eq(rt.state().viewport, Viewport{w, h}, "viewport == the new size");
        check_eq(rt.frame().cells().size(), std::size_t{w} * h, "the frame holds w × h cells");
        // The bottom-left cell belongs to the page background at every size.
        check_eq(background(rt, 0, h - 1), kBackgrounds[next_theme(t)], "the page background follows the theme");
        if (t == 0 && page == "flows" && w == 120) check_sorted_table(rt);
        check_text_readable(rt, t + 1, page);
      }
    }
  }
  return {};
}

Result escape(DeskRuntime& rt) {
  DESK_TRY(act(rt, {key(KeyCode::function(1))}));
  // step is called directly instead of act because its result carries should_quit.
  auto first = step(rt, {key(KeyCode::Kind::Esc)});
  if (!first) return std::unexpected(std::move(first.error()));
  check(!first->should_quit, "the first Esc does not quit");
  check(!rt.state().modal, "modal is None");
  // The same key now finds no modal to close, so it has to end the program. This is why the
  // scenario comes last on its runtime.
  auto second = step(rt, {key(KeyCode::Kind::Esc)});
  if (!second) return std::unexpected(std::move(second.error()));
  check(second->should_quit, "the second Esc quits");
  return {};
}

}  // namespace

// Runs the scenarios on one shared runtime in an order that matters, since each starts from the
// state the one before it left: the filter, the sort order, the fifth flow and the saved notes. An
// error ends the run at once, and the windows' scenarios start only after all of these have
// passed.
Result verify_desk_pages() {
  const tui::ManualClock clock;
  const tui::ManualExecutor jobs;
  // The clock and the executor are declared before the runtime that is set up with them, so they
  // are destroyed after it.
  auto runtime = set_up(clock, &jobs);
  if (!runtime) return std::unexpected(std::move(runtime.error()));
  DeskRuntime& rt = *runtime;
  DESK_TRY(advance_frames(rt, clock, 40));
  DESK_TRY(overview(rt, clock));
  DESK_TRY(flows(rt, clock));
  DESK_TRY(new_flow(rt, clock));
  DESK_TRY(palette_and_notes(rt, clock, jobs));
  DESK_TRY(motion(rt, clock));
  DESK_TRY(themes_and_sizes(rt));
  DESK_TRY(escape(rt));
  return verify_desk_windows();
}

}  // namespace vantok::playground::desk
