#pragma once
// Pointer handling of the widgets that show a drawn picture: the world
// canvas reports mouse events in its own canvas coordinates, the voxel view
// turns presses, middle drags and the wheel into the voxel app's actions.
// The widgets call these from their `handle_event`; the app turns what they
// report into its own message through the handler it gave the widget.

#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

#include "vantok/render/input_event.hpp"
#include "vantok/tui/event_ctx.hpp"
#include "vantok/tui/layout_math.hpp"
#include "vantok/tui/message.hpp"
#include "vantok/tui/widgets/world_viewport.hpp"

namespace vantok::tui {

// What a world canvas's app handler receives.
struct CanvasPointer {
  double x = 0;
  double y = 0;
  render::KeyModifiers modifiers;
  render::MouseEventKind kind = render::MouseEventKind::Press;
  render::MouseButton button = render::MouseButton::Left;
  friend bool operator==(const CanvasPointer&, const CanvasPointer&) = default;
};

// What a world canvas's pointer handling reads of it.
struct WorldCanvasPointer {
  std::optional<WorldViewport> viewport;  // none: the dot grid's own coordinates
  std::uint8_t paint_mode = 0;
  Handler<const CanvasPointer&> on_pointer;  // empty: the mouse is ignored
};

// Forwards every mouse event over the canvas, at the target only, in canvas
// coordinates.
void handle_world_canvas_pointer(const WorldCanvasPointer& canvas, const render::Event& event, EventCtx& ctx);

// The voxel app's pointer actions.
struct VoxelMine {
  friend bool operator==(VoxelMine, VoxelMine) = default;
};
struct VoxelPlace {
  friend bool operator==(VoxelPlace, VoxelPlace) = default;
};
struct VoxelLook {
  double yaw = 0;
  double pitch = 0;
  friend bool operator==(const VoxelLook&, const VoxelLook&) = default;
};
struct VoxelSelectSlot {
  std::uint8_t slot = 0;  // 0–7
  friend bool operator==(VoxelSelectSlot, VoxelSelectSlot) = default;
};
struct VoxelCycleSlot {
  std::int32_t step = 0;  // +1 or −1
  friend bool operator==(VoxelCycleSlot, VoxelCycleSlot) = default;
};
using VoxelPointerAction = std::variant<VoxelMine, VoxelPlace, VoxelLook, VoxelSelectSlot, VoxelCycleSlot>;

// The middle-button drag in progress, stored per voxel view.
struct VoxelDrag {
  static constexpr std::string_view type_name = "vantok::voxel::scene::Drag";
  bool active = false;
  CellPoint last;
};

// What the voxel view's pointer handling reads of it: flags copied from the
// app's state when the view is built, and the app's conversion of an action
// into its message.
struct VoxelViewPointer {
  bool help_overlay = false;
  bool menu_overlay = false;
  bool pointer_input = true;
  Handler<const VoxelPointerAction&> on_action;
};

void handle_voxel_view_pointer(const VoxelViewPointer& view, const render::Event& event, EventCtx& ctx);

}  // namespace vantok::tui
