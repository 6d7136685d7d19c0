#pragma once
// One widget as the root of a frame: drawn with the runtime's tables, and
// handed events and lifecycle calls the way the runtime hands them, with
// string messages.

#include <string>
#include <vector>

#include "vantok/test_support/frame_fixture.hpp"
#include "vantok/tui/event_ctx.hpp"
#include "vantok/tui/message.hpp"
#include "vantok/tui/widget.hpp"

namespace vantok::test_support {

struct Harness {
  Harness(std::uint16_t width, std::uint16_t height) : frame(width, height) {}

  void draw(const tui::Widget& w) { frame.draw(w); }
  // Handled flag of one event in the target phase.
  bool send(const tui::Widget& w, const render::Event& event) {
    tui::EventCtx ctx;
    ctx.shared = &frame.shared;
    ctx.messages = &messages;
    ctx.bounds = &frame.bounds;
    ctx.theme = &frame.theme;
    ctx.focused = focused ? &root : nullptr;
    ctx.phase = tui::EventPhase::Target;
    w.handle_event(event, ctx);
    return ctx.handled;
  }
  bool key(const tui::Widget& w, render::KeyCode code, std::uint8_t mods = 0) {
    return send(w, render::key_press(code, render::KeyModifiers{mods}));
  }
  bool mouse(const tui::Widget& w, render::MouseEventKind kind, std::uint16_t x, std::uint16_t y) {
    return send(w, render::MouseEvent{kind, render::MouseButton::Left, x, y, {}});
  }
  void sync(const tui::Widget& w, tui::SyncPhase phase) {
    tui::SyncCtx ctx{tui::WidgetPath{}, tui::WidgetId{}, frame.shared, phase};
    w.sync_state(ctx);
  }
  template <class T>
  T& state() {
    return frame.shared.store.state_mut<T>(tui::WidgetId{});
  }
  // The pushed messages as strings, emptied.
  std::vector<std::string> take() {
    std::vector<std::string> out;
    for (tui::Message& m : messages) out.push_back(std::move(m).take<std::string>());
    messages.clear();
    return out;
  }
  std::string row(std::uint16_t y) const {
    std::string out;
    for (std::uint16_t x = 0; x < frame.buffer.width(); ++x) {
      const render::Cell& cell = frame.buffer.cell(x, y);
      if (cell.is_continuation()) continue;
      if (cell.content.symbol.is_empty()) {
        out += ' ';
      } else {
        cell.content.symbol.append_to(out);
      }
    }
    return out;
  }

  Frame frame;
  std::vector<tui::Message> messages;
  tui::WidgetId root;
  bool focused = false;
};

}  // namespace vantok::test_support
