#pragma once
// The voxel view's mouse: presses, middle drags and the wheel become the
// app's pointer actions, which the view turns into its messages.

#include <cstdint>
#include <string_view>
#include <variant>

#include <vantok/render/input_event.hpp>
#include <vantok/tui/event_ctx.hpp>
#include <vantok/tui/layout_math.hpp>
#include <vantok/tui/message.hpp>

namespace vantok::playground::voxel {

// The pointer actions.
struct PointerMine {
  friend bool operator==(PointerMine, PointerMine) = default;
};
struct PointerPlace {
  friend bool operator==(PointerPlace, PointerPlace) = default;
};
struct PointerLook {
  double yaw = 0;
  double pitch = 0;
  friend bool operator==(const PointerLook&, const PointerLook&) = default;
};
struct PointerSelectSlot {
  std::uint8_t slot = 0;  // 0–7
  friend bool operator==(PointerSelectSlot, PointerSelectSlot) = default;
};
struct PointerCycleSlot {
  std::int32_t step = 0;  // +1 or −1
  friend bool operator==(PointerCycleSlot, PointerCycleSlot) = default;
};
using PointerAction = std::variant<PointerMine, PointerPlace, PointerLook, PointerSelectSlot, PointerCycleSlot>;

// The middle-button drag in progress, stored per voxel view.
struct PointerDrag {
  static constexpr std::string_view type_name = "vantok::voxel::scene::Drag";
  bool active = false;
  tui::CellPoint last;
};

// What the voxel view's pointer handling reads of it: flags copied from the
// app's state when the view is built, and the app's conversion of an action
// into its message.
struct ViewPointer {
  bool help_overlay = false;
  bool menu_overlay = false;
  bool pointer_input = true;
  tui::Handler<const PointerAction&> on_action;
};

void handle_view_pointer(const ViewPointer& view, const render::Event& event, tui::EventCtx& ctx);

}  // namespace vantok::playground::voxel
