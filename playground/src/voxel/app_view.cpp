/*
 * Turns the current World into the widget tree to show. VoxelView is the root of an overlay, and
 * while the world is paused or help is open, voxel_view lays a centred panel over it. guide_panel
 * takes its title and its input line from the world, and its button answers with an Escape message
 * instead of changing anything itself. The world is only read here.
 */
#include "voxel/app_view.hpp"

#include <fmt/format.h>

#include <vantok/tui/layout/overlay.hpp>
#include <vantok/tui/widgets/button.hpp>
#include <vantok/tui/widgets/label.hpp>
#include <vantok/tui/widgets/panel.hpp>

#include "voxel/msg.hpp"
#include "voxel/scene.hpp"

namespace vantok::playground::voxel {
namespace {

constexpr std::uint16_t kGuideWidth = 58;
// The texts take 2 + 13 + 3 rows, the gaps 3 and the padding 2, so 23 of the 27 rows are used
// before the button and the panel's frame. Adding lines to kControls means checking this height
// again.
constexpr std::uint16_t kGuideHeight = 27;

constexpr std::string_view kIntro =
    "A tiny creative sandbox, made of terminal cells.\nGrass, trees, a lake, a cabin, and room to build.";

constexpr std::string_view kControls =
    "W A S D        Walk (hold)\n"
    "Arrow keys     Look left / right / up / down\n"
    "Space          Jump / fly up\n"
    "F / C          Toggle flight / fly down\n"
    "E / R          Mine / place at the crosshair\n"
    "1 - 8 / Wheel  Select an unlimited block\n"
    "Left / Right mouse button: mine / place\n"
    "Middle mouse drag: look around\n"
    "N              Day / night\n"
    "Home           Return to spawn, keep your builds\n"
    "P / Esc        Pause / resume\n"
    "?              Open / close this guide\n"
    "Q / Ctrl+C     Quit";

// The guide keeps the focus inside it and comes back to where it was.
tui::FocusScope guide_scope() { return tui::FocusScope{tui::FocusInitial::remembered(), true, true}; }

tui::Panel guide_panel(const World& world) {
  // The 6 is plain text and does not follow World::kReach, so the two have to be changed together.
  const std::string reach = fmt::format(
      "Reach: 6 blocks. Walk up one-block steps.\nWorld edits last until you quit.\n{}",
      world.keys.independent ? "Input: independent held keys" : "Input: legacy repeat; multi-key hold unavailable");
  // Help decides the title when the world is paused as well.
  return tui::Panel()
      .title(world.help ? " FIELD GUIDE / VOXEL SANDBOX " : " GAME PAUSED ")
      .key("guide")
      .padding(1, 1, 1, 1)
      .gap(1)
      .child(tui::Label(std::string(kIntro)))
      .child(tui::Label(std::string(kControls)))
      .child(tui::Label(reach).fg(tui::TuiColor::rgb(169, 183, 142)))
      .child(tui::Button("Back to the world").key("resume").on_click([] { return Msg{msg::Escape{}}; }));
}

}  // namespace

tui::WidgetBox voxel_view(const World& world) {
  tui::Overlay root{VoxelView(world)};
  if (!world.paused && !world.help) return tui::box_widget(std::move(root));
  return tui::box_widget(std::move(root)
                             .layer(guide_panel(world), tui::LayerPlacement::anchored({kGuideWidth, kGuideHeight, 0, 0, tui::LayerAnchor::Center, tui::LayerAnchor::Center}), 0)
                             .focus_scope(guide_scope()));
}

}  // namespace vantok::playground::voxel
