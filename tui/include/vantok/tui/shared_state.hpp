#pragma once
// The runtime's state that widgets reach through their contexts: the widget
// store, the per-frame widget records, hover, pointer and capture requests,
// and the flags with which widgets ask for another layout or frame.

#include <cstdint>
#include <optional>
#include <unordered_map>

#include "vantok/render/geometry.hpp"
#include "vantok/tui/borrow.hpp"
#include "vantok/tui/flat_table.hpp"
#include "vantok/tui/type_id.hpp"
#include "vantok/tui/widget_path.hpp"
#include "vantok/tui/widget_store.hpp"

namespace vantok::tui {

// Why a widget lost the pointer capture it held.
enum class CaptureLostReason : std::uint8_t {
  Escape = 0,
  FocusLost = 1,
  BoundsChanged = 2,
  Declined = 3,
  Unregistered = 4,
  OutsideModal = 5,
  PressElsewhere = 6,
  Reconfigured = 8,
};

// A signed cell offset: origins and pointer positions before clamping.
struct Offset {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const Offset&, const Offset&) = default;
};

// What one frame remembers about a drawn widget.
struct WidgetRecord {
  render::Rect layout;   // local: the rectangle the parent laid out
  render::Rect drawn;    // local: where the widget is drawn
  render::Rect visible;  // buffer: `drawn` moved by the origin and cut to the clip
  Offset origin;
  std::optional<render::Rect> hit;  // buffer
  friend bool operator==(const WidgetRecord&, const WidgetRecord&) = default;
};

struct CaptureRequest {
  WidgetPath path;
  bool capture = true;  // false: release
};

struct CaptureLostRequest {
  WidgetPath path;
  CaptureLostReason reason;
};

// Where a drawn widget's path sits in the frame's bounds table: its entry's
// position, and the low half of the path's hash to tell a stale position.
struct BoundsRef {
  std::uint32_t index = 0;
  std::uint32_t check = 0;
  friend bool operator==(const BoundsRef&, const BoundsRef&) = default;
};

class SharedState {
 public:
  std::optional<WidgetPath> event_target;
  std::optional<WidgetPath> hovered;
  std::optional<CaptureRequest> capture_request;
  std::optional<CaptureLostRequest> capture_lost_request;
  WidgetStore store;
  FlatMap<WidgetId, TypeId> mounted_types;
  BorrowCell<FlatMap<WidgetPath, WidgetRecord>> records;
  // Drawn widgets by identity, to the bounds entry of their path: a
  // position instead of a copy of the path.
  BorrowCell<FlatMap<WidgetId, BoundsRef>> id_to_path;
  // The pointer relative to an inline viewport, set around a dispatch.
  std::optional<Offset> pointer_override;
  std::optional<render::Position> pointer;
  bool relayout = false;
  bool changed = false;
  bool animation_request = false;

  // True when `id` is mounted with `type` already. Otherwise drops the state
  // stored under `id`, records the type and answers false (a new mount).
  bool mark_mounted(const WidgetId& id, TypeId type);
};

}  // namespace vantok::tui
