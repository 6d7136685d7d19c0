/*
 * Builds the motion lab from four pieces of app state. motion_tab picks the effect and the
 * highlighted button, motion_time sets how far the preview has come, expanded sets the column
 * widths, and quiet removes the movement. Controls send messages and change nothing themselves, so
 * a click shows once the page is built again from the updated app.
 */
#include "desk/ui/motion_page.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include <fmt/format.h>
#include <vantok/tui/easing.hpp>
#include <vantok/tui/transition_spec.hpp>
#include <vantok/tui/widgets/button.hpp>
#include <vantok/tui/widgets/controls/toggle.hpp>

#include "desk/msg.hpp"
#include "desk/ui/scenes.hpp"

namespace vantok::playground::desk {
namespace {

// The position in this list is the index that SelectMotion carries and motion_effect switches on.
// Reordering the names means reordering the cases there too.
constexpr std::array<std::string_view, 4> kTransitions{"Reveal", "Dissolve", "Sweep", "Type"};
constexpr double kPlaySeconds = 1.8;
constexpr Millis kGlide{500};

tui::Container playground_controls(const DeskApp& app) {
  tui::Container buttons(tui::FlexDirection::Row);
  buttons.gap = 1;
  for (std::uint64_t i = 0; i < kTransitions.size(); ++i) {
    // The handler runs long after the loop has ended, so it captures i by value. child is called
    // on the moved row and its result assigned back, which keeps the buttons already added.
    buttons = std::move(buttons).child(
        tui::Button(std::string(kTransitions[i]))
            .key(fmt::format("effect-{}", i))
            .variant(i == app.motion_tab ? tui::ButtonVariant::Primary : tui::ButtonVariant::Secondary)
            .focusable(true)
            .on_click([i] { return DeskMsg{msg::SelectMotion{i}}; }));
  }
  // The growing spacer takes the free width between the two groups, which pushes Replay to the far
  // end of the row.
  return tui::Container(tui::FlexDirection::Row)
      .child(std::move(buttons))
      .child(growing_spacer())
      .child(tui::Button("↻ Replay").key("replay").variant(tui::ButtonVariant::Outline).on_click([] {
        return DeskMsg{msg::ReplayMotion{}};
      }));
}

tui::SurfaceBox effect_preview(const DeskApp& app, const DeskPalette& palette) {
  tui::Container legend(tui::FlexDirection::Row);
  legend.gap = 2;
  // The card needs 9 rows: 2 for the frame and 7 for three spacers, two single labels and one
  // label of two lines. The playground panel has 14 rows, 12 inside its own frame, which leaves 3
  // for the controls. A longer text here needs a taller track in motion_page.
  tui::Panel card = desk_panel(palette, "  A MOMENT OF DELIGHT")
                        .child(spacer_line())
                        .child(text_label("S o m e t h i n g   g o o d   i s   t a k i n g   s h a p e .",
                                          palette.accent, true))
                        .child(spacer_line())
                        .child(fixed_label("A soft entrance. A thoughtful transition.\nRoom for the content to be itself.",
                                           palette.muted))
                        .child(spacer_line())
                        .child(std::move(legend)
                                   .child(text_label("●  Clear", palette.accent))
                                   .child(text_label("●  Calm", palette.calm))
                                   .child(text_label("●  Curious", palette.curious)));
  // The box draws its effect at the progress given, not on a timeline.
  return tui::SurfaceBox(std::move(card))
      .key("effect-preview")
      .effect(motion_effect(app.motion_tab, palette))
      .opacity(motion_progress(app));
}

tui::TransitionSpec glide(bool quiet) {
  // A zero duration lets the panels take their new bounds at once when motion is reduced. The
  // curve starts fast and settles slowly. Both panels use this one spec, so they move in step when
  // the columns change between 1fr 1fr and 2fr 1fr.
  const tui::Animation animation{quiet ? tui::Duration{0} : tui::Duration{kGlide}, tui::Duration{0},
                                 tui::Easing::cubic_bezier(0.22, 1, 0.36, 1)};
  return tui::TransitionSpec{animation, animation, tui::TransitionClip::Parent, tui::BoundsMode::AnimatedRect};
}

tui::AnimatedBox orbit_panel(const DeskApp& app, const DeskPalette& palette) {
  // The 15-row track leaves 13 rows inside the frame. The canvas takes 11 of them, so the label
  // may wrap to two lines in a narrow column.
  tui::Panel panel = desk_panel(palette, "  ORBIT / a living canvas")
                         .child(orbit_canvas(app, palette).size(tui::SizeSpec{1.0F, std::nullopt, 11, 1, 11}))
                         .child(wrapped_label("Move to bend. Click to ripple.", palette.muted));
  return tui::AnimatedBox(std::move(panel)).key("orbit-layout").layout_transition(glide(app.quiet));
}

tui::AnimatedBox settings_panel(const DeskApp& app, const DeskPalette& palette) {
  // SetQuiet carries the wanted state, so sending it twice asks for the same thing. The expand and
  // float buttons send bare toggles, whose outcome depends on the state at the time they are
  // handled.
  tui::Toggle quiet("Reduced motion", app.quiet);
  quiet.stable_key = "quiet";
  quiet.on_toggle = tui::handler<bool>([](bool on) { return DeskMsg{msg::SetQuiet{on}}; });
  tui::Panel panel =
      desk_panel(palette, "  FIND YOUR RHYTHM")
          .child(spacer_line())
          .child(text_label("Motion with intention.", palette.ink, true))
          .child(spacer_line())
          .child(std::move(quiet))
          .child(spacer_line())
          .child(tui::Button(app.expanded ? "Restore balance  ↔" : "More orbit room  ↔")
                     .key("expand")
                     .variant(tui::ButtonVariant::Secondary)
                     .on_click([] { return DeskMsg{msg::ToggleExpanded{}}; }))
          .child(spacer_line())
          .child(wrapped_label("Try resizing the terminal, too.", palette.muted))
          .child(spacer_line())
          .child(tui::Button("Float this workspace  ↗").key("notify").variant(tui::ButtonVariant::Outline).on_click([] {
            return DeskMsg{msg::Desk{desktop_msg::ToggleDesk{}}};
          }));
  return tui::AnimatedBox(std::move(panel)).key("settings-layout").layout_transition(glide(app.quiet));
}

}  // namespace

tui::Effect motion_effect(std::uint64_t index, const DeskPalette& palette) {
  // The mask keeps the low two bits, the same as modulo 4, so an index past the table still gets
  // an effect: 5 & 3 = 1 gives the dissolve. The default case is therefore index 3 alone. A fifth
  // transition would need another way to wrap as well as another case.
  switch (index & 3U) {
    case 0: return tui::Effect::Wipe{0, false, std::clamp(0.14, 0.0, 1.0)};
    case 1: return tui::Effect::RandomDissolve{false, 0xD15501F3};
    case 2: return tui::Effect::Shine{0, palette.curious, 0.18};
    default: return tui::Effect::Typewriter{false, false};
  }
}

double motion_progress(const DeskApp& app) {
  // While quiet, motion_time is not read at all, so the preview stands finished, and a replay
  // leaves it so.
  if (app.quiet) return 1.0;
  // At 0.9 s this gives 0.5, halfway into the curve. At 3.6 s the quotient is 2.0 and is cut to
  // 1.0, so the card stays complete after the run.
  const double t = std::min(app.motion_time / kPlaySeconds, 1.0);
  // The clamp keeps the value handed to opacity within 0 to 1, whatever the curve returns near its
  // ends.
  return std::clamp(tui::Easing::ease_in_out().apply(t), 0.0, 1.0);
}

tui::Grid motion_page(const DeskApp& app, const DeskPalette& palette) {
  tui::Panel playground = desk_panel(palette, "  TRANSITION PLAYGROUND")
                              .child(playground_controls(app))
                              .child(effect_preview(app, palette));
  // The three tracks are fixed heights with no flexible row, so the page does not shrink to fit a
  // low terminal; content that grows has to be matched here.
  return tui::Grid()
      .columns("1fr")
      .rows("4 14 15")
      .gap(1)
      .child(page_heading(palette, "A terminal with a little soul.",
                          "Explore the details. Replay them. Make the space your own."))
      .child(std::move(playground))
      .child(tui::Grid()
                 .columns(app.expanded ? "2fr 1fr" : "1fr 1fr")
                 .rows("1fr")
                 .gap(1)
                 .child(orbit_panel(app, palette))
                 .child(settings_panel(app, palette)));
}

}  // namespace vantok::playground::desk
