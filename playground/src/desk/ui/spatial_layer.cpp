/*
 * Wraps the workspace in a window host, adds the open floating windows and, while the desk is
 * enabled, lays a dock of buttons over the bottom. Everything is rebuilt from DeskApp on each
 * call: window rectangles, modes and focus are read from the state, and user actions return as
 * messages instead of being stored here. Window index 0 is the lens and index 1 the signal; the
 * contents, keys, dock buttons and messages all rely on that numbering.
 */
#include "desk/ui/spatial_layer.hpp"

#include <chrono>

#include <fmt/format.h>
#include <vantok/tui/layout/window_host.hpp>
#include <vantok/tui/widgets/button.hpp>
#include <vantok/tui/widgets/floating_window.hpp>

#include "desk/msg.hpp"
#include "desk/ui/scenes.hpp"

namespace vantok::playground::desk {
namespace {

namespace dm = desktop_msg;

// One desk message; built in place from its alternative.
template <class M>
DeskMsg desk_msg(M m) {
  // Names the variant alternative by its type, so no implicit conversion can pick another one.
  return DeskMsg{msg::Desk{DesktopMsg(std::in_place_type<M>, std::move(m))}};
}

tui::Container button_row(std::uint16_t gap) {
  tui::Container row(tui::FlexDirection::Row);
  row.gap = gap;
  row.padding = {0, 1, 0, 1};
  return row;
}

// The caption follows desk.scene while the picture follows desk.morph, so the two are separate
// pieces of state. Children fill the rows in order: the canvas takes what is left, the caption one
// row and the buttons three.
tui::Grid lens_content(const DeskApp& app, const DeskPalette& palette) {
  const Desktop& desk = app.desk;
  return tui::Grid()
      .columns("1fr")
      .rows("1fr 1 3")
      .child(lens_canvas(app, palette, false).key("lens-canvas"))
      .child(text_label(desk.scene == 0 ? "  01 / TORUS   ·   DEPTH + LIGHT" : "  02 / HELIX   ·   DEPTH + LIGHT",
                        palette.muted))
      .child(button_row(1)
                 .child(tui::Button(desk.paused ? "Resume" : "Pause")
                            .key("desk-pause")
                            .variant(tui::ButtonVariant::Secondary)
                            .on_click([] { return desk_msg(dm::TogglePause{}); }))
                 .child(tui::Button("Morph ↻").key("desk-scene").variant(tui::ButtonVariant::Outline).on_click([] {
                   return desk_msg(dm::SwitchScene{});
                 })));
}

tui::Grid signal_content(const DeskApp& app, const DeskPalette& palette) {
  // One flag drives the status text, the button's label and its disabled state, so they cannot
  // disagree within a frame.
  const bool running = app.running.has_value();
  // The canvas is the second child and so gets the flexible row; reordering the children would
  // squeeze it into a fixed one. It reads the same scene_time as the lens, so both pictures stop
  // together.
  return tui::Grid()
      .columns("1fr")
      .rows("1 1fr 1 3")
      .child(text_label("  SIGNAL STREAM  /  SIMULATED", palette.muted))
      .child(tui::WorldCanvas(LiveSignalDraw{signal_values(app.desk.scene_time, palette)})
                 .key("desk-signal-canvas")
                 .size(scene_size())
                 .paint_mode(canvas::PaintMode::Braille))
      .child(text_label(fmt::format("  {} session runs  ·  {}", app.completed, running ? "FLOW ACTIVE" : "READY"),
                        palette.accent))
      .child(button_row(0).child(tui::Button(running ? "Running..." : "Run selected flow >")
                                     .key("desk-run")
                                     .variant(tui::ButtonVariant::Primary)
                                     .disabled(running)
                                     .on_click([] { return DeskMsg{msg::RunFlow{}}; })));
}

tui::TransitionSpec window_motion(bool quiet) {
  if (quiet) return {};  // moves and resizes land at once
  // The same 240 ms ease-out serves both moves and resizes, which keeps a window's corners in step
  // when both change at once.
  const tui::Animation move{std::chrono::milliseconds{240}, tui::Duration{0}, tui::Easing::ease_out()};
  return tui::TransitionSpec{move, move};
}

tui::FloatingWindow floating_window(const DeskApp& app, const DeskPalette& palette, std::uint64_t index,
                                    WidgetBox content) {
  // `index` must be below the number of windows, as it is used unchecked; the caller's loop
  // ensures this.
  const WindowConfig& config = app.desk.windows[index];
  const bool lens = index == 0;
  // Turning the desk off hides every window without touching its stored visibility, so each comes
  // back in its former mode. The handlers capture `index` by value because they outlive this call.
  return tui::FloatingWindow(std::move(content))
      .key(window_key(index))
      .title(lens ? "◈  Spatial lens" : "≋  Live signal")
      .title_key(lens ? "lens-title" : "signal-title")
      .resize_key(lens ? "lens-resize" : "signal-resize")
      .rect(config.rect)
      .mode(app.desk.enabled ? config.visibility : WindowMode::Hidden)
      .min_size(kMinWindowWidth, kMinWindowHeight)
      .max_size(kMaxWindowWidth, kMaxWindowHeight)
      .background(tui::ThemeStyle{palette.ink, palette.surface, 0})
      .active_border(tui::ThemeStyle{palette.accent, palette.surface, 0})
      .hideable(true)
      .transition(window_motion(app.quiet))
      .on_rect_change([index](WindowRect rect) { return desk_msg(dm::MoveWindow{rect, index}); })
      .on_mode_change([index](WindowMode mode) { return desk_msg(dm::SetWindowMode{mode, index}); })
      .on_close([index] { return desk_msg(dm::CloseWindow{index}); });
}

// Takes the host by value and hands it back, so the caller can pass one host through a loop and
// refill the variable it moved from.
tui::WindowHost with_window(tui::WindowHost host, tui::FloatingWindow window) {
  return std::move(host).window(std::move(window));
}

tui::Panel dock(const DeskPalette& palette) {
  tui::Container buttons(tui::FlexDirection::Row);
  buttons.gap = 1;
  // Each button copies its message into the handler, which can then send it on every click. The
  // numbers given to ShowWindow below are window indices.
  const auto button = [](const char* label, const char* key, auto m) {
    return tui::Button(label).key(key).variant(tui::ButtonVariant::Outline).on_click([m] { return desk_msg(m); });
  };
  return tui::Panel()
      .key("desk-dock")
      .border(tui::BorderKind::Rounded)
      .padding(0, 1, 0, 1)
      .gap(1)
      .style(tui::ThemeStyle{palette.ink, palette.surface, 0})
      .child(std::move(buttons)
                 .child(button("◈ Lens", "show-lens", dm::ShowWindow{0}))
                 .child(button("≋ Signal", "show-signal", dm::ShowWindow{1}))
                 .child(button("Arrange", "arrange-desk", dm::ArrangeWindows{}))
                 .child(button("× Desk", "hide-desk", dm::ToggleDesk{})));
}

}  // namespace

tui::Overlay spatial_desk_layer(WidgetBox workspace, const DeskApp& app, const DeskPalette& palette) {
  // The bottom padding reserves the dock's rows, and it is applied even when the desk is off, so
  // toggling the desk does not change it.
  tui::WindowHost host = tui::WindowHost(std::move(workspace))
                             .key("studio-windows")
                             .padding(0, 0, kDockRows, 0)
                             .snap(3)
                             .active(app.desk.focus)
                             .on_activate([](std::optional<std::string> key) -> std::optional<DeskMsg> {
                               // Losing activation brings no key and sends no message, so the
                               // stored focus stays as it was.
                               if (!key) return std::nullopt;
                               return desk_msg(dm::FocusWindow{std::move(*key)});
                             });
  for (std::uint64_t i = 0; i < app.desk.windows.size(); ++i) {
    // A closed window is left out of the tree altogether, unlike a hidden one, which is still
    // built. Skipping does not renumber the rest: `i` stays the index in the state, so messages
    // reach the right window.
    if (!app.desk.windows[i].open) continue;
    WidgetBox content = i == 0 ? tui::box_widget(lens_content(app, palette)) : tui::box_widget(signal_content(app, palette));
    host = with_window(std::move(host), floating_window(app, palette, i, std::move(content)));
  }
  tui::Overlay layer{std::move(host)};
  // With the desk off the result is still an overlay around the same host, just without the dock,
  // so the workspace keeps its place in the tree.
  if (!app.desk.enabled) return layer;
  // Four bordered buttons, their gaps, the border and the padding need 58
  // columns: the dock takes its measured width, which the overlay caps at the
  // screen, so "× Desk" is never cut.
  return std::move(layer).layer(
      dock(palette),
      tui::LayerPlacement::anchored({std::nullopt, 5, 0, -1, tui::LayerAnchor::Bottom, tui::LayerAnchor::Bottom}), 3);
}

}  // namespace vantok::playground::desk
