#pragma once
// What a widget receives while handling an event (or losing the pointer
// capture, or gaining focus): its identity, the focused widget, the outgoing
// messages, the handled and stop flags, a focus-request slot, the routing
// phase, and the pointer relative to the widget's recorded rectangles.

#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "vantok/render/input_event.hpp"
#include "vantok/tui/hit_region.hpp"
#include "vantok/tui/layout_ctx.hpp"
#include "vantok/tui/message.hpp"
#include "vantok/tui/shared_state.hpp"

namespace vantok::tui {

struct Theme;
using render::Rect;

enum class EventPhase : std::uint8_t { Down = 0, Target = 1, Bubbling = 2 };

// A focus move a handler asks for; the runtime applies it after the call.
struct FocusRequest {
  struct Focus {
    WidgetPath path;
  };
  struct Blur {};
  struct Next {};
  struct Prev {};
  struct NextIn {
    std::optional<WidgetPath> scope;
  };
  struct PrevIn {
    std::optional<WidgetPath> scope;
  };
  std::variant<Focus, Blur, Next, Prev, NextIn, PrevIn> value;
};

// A pointer position relative to something, in cells.
struct CellPoint {
  std::uint16_t column = 0;
  std::uint16_t row = 0;
  friend bool operator==(const CellPoint&, const CellPoint&) = default;
};

class EventCtx {
 public:
  WidgetPath path;
  WidgetId id;
  WidgetId keyed_id;
  const WidgetId* focused = nullptr;
  std::optional<FocusRequest> focus_request;
  Instant now;
  ContextSetting context_setting;
  SharedState* shared = nullptr;
  std::vector<Message>* messages = nullptr;
  const BoundsTable* bounds = nullptr;
  const Theme* theme = nullptr;  // none: no layout context can be built
  std::uint64_t frame_counter = 0;
  bool already_handled = false;
  bool handled = false;
  bool stop = false;
  EventPhase phase = EventPhase::Target;

  // The widget's stored state for writing; marks the shared state changed.
  template <class T>
  T& state_mut() {
    shared->changed = true;
    return shared->store.state_mut<T>(id);
  }
  template <class M>
  void push_message(M&& message) {
    messages->push_back(Message::of(std::forward<M>(message)));
  }

  std::optional<CellPoint> pointer_in_bounds(const render::Event& event) const;
  std::optional<Rect> bounds_rect() const;
  std::optional<CellPoint> pointer_from_origin(const render::Event& event) const;
  std::optional<Offset> pointer_in_inner(const render::Event& event) const;
  std::uint16_t content_rows(bool bordered, std::uint16_t default_height, std::uint16_t header_rows) const;
  std::optional<CellPoint> pointer_in_content(const render::Event& event, std::uint8_t inset,
                                              std::uint16_t header_rows) const;
  // Moves the widget's stored `ContentViewerState` offset by a scroll key or
  // the vertical wheel within 0 … total − visible rows (target phase only).
  void scroll_content(const render::Event& event, std::uint64_t total_lines, std::uint16_t default_height,
                      bool bordered);
  std::optional<LayoutCtx> layout_ctx() const;

 private:
  std::optional<Offset> pointer(const render::Event& event) const;
  // The record's origin (or 0, 0) and drawn rectangle (or the bounds table's).
  std::pair<Offset, std::optional<Rect>> geometry() const;
};

}  // namespace vantok::tui
