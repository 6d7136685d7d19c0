/*
 * Assembles the desk's runtime, in which key presses, ticks and terminal resizes all become
 * DeskMsg values for desk_update, and desk_view draws the resulting DeskApp. The work is split in
 * two: desk_builder sets the shared bindings and hands back the builder, and build_desk consumes
 * it. Between the two calls a caller can still change a setting, as the interactive run does with
 * inline mode and the snapshot with its clock.
 */
#include "desk/app.hpp"

#include <vantok/tui/runtime/exit.hpp>

#include "desk/ui/palette.hpp"
#include "desk/ui/view.hpp"
#include "desk/update.hpp"

namespace vantok::playground::desk {
namespace {

using render::KeyCode;

// A press of `c` with exactly Control held.
render::KeyEvent control(char32_t c) {
  return render::key_press(KeyCode::character(c), render::KeyModifiers{render::KeyModifiers::CONTROL});
}

}  // namespace

std::optional<DeskMsg> map_desk_input(const tui::RuntimeInput& input) {
  // The resize sits two variants deep, so each get_if has to succeed before its fields can be
  // read.
  const auto* event = std::get_if<render::Event>(&input);
  if (event == nullptr) return std::nullopt;
  const auto* resize = std::get_if<render::ResizeEvent>(event);
  if (resize == nullptr) return std::nullopt;
  return DeskMsg{msg::Resized{resize->width, resize->height}};
}

DeskBuilder desk_builder(DeskApp app) {
  // The runtime's own exit key is disabled, which leaves Ctrl+C to the "quit" command. Ticks are
  // sent only while desk_moves holds, so a still desk is not woken for nothing.
  return DeskBuilder(std::move(app))
      .theme_provider(desk_theme)
      .bind_key(KeyCode::function(1), [] { return DeskMsg{msg::OpenModal{DeskModal::Commands}}; })
      .bind_key(KeyCode::function(2), [] { return DeskMsg{msg::CycleTheme{}}; })
      .bind_key(KeyCode::function(3), [] { return DeskMsg{msg::RunCommand{"quiet"}}; })
      .bind_key(KeyCode::function(4), [] { return DeskMsg{msg::RunCommand{"next"}}; })
      .bind_key(KeyCode::function(5), [] { return DeskMsg{msg::Desk{desktop_msg::ToggleDesk{}}}; })
      .bind_key(KeyCode::Kind::Esc, [] { return DeskMsg{msg::Escape{}}; })
      .command("commands", "Commands", control(U'k'),
               [](const render::KeyEvent&) { return std::optional(DeskMsg{msg::OpenModal{DeskModal::Commands}}); })
      // The help promises Ctrl+C exit; it quits where Esc would.
      .command("quit", "Quit", control(U'c'),
               [](const render::KeyEvent&) { return std::optional(DeskMsg{msg::RunCommand{"quit"}}); })
      .exit_key(tui::ExitKeySetting::disabled())
      .focus_events(true)
      .every(kTickPeriod, [] { return DeskMsg{msg::Tick{}}; })
      .intervals_while(desk_moves)
      .input_observer(map_desk_input);
}

DeskRuntime build_desk(DeskBuilder builder) {
  return std::move(builder).build([](const DeskApp& app) { return tui::box_widget(desk_view(app)); }, desk_update);
}

}  // namespace vantok::playground::desk
