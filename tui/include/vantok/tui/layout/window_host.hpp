#pragma once
// The container of floating windows: a base widget fills the host's area,
// the windows live in its inner area (the area minus a padding), clamped
// into it, stacked in a z order kept in the widget store, the active one on
// top. Pressing in a window or moving focus into it raises and activates it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "vantok/tui/message.hpp"
#include "vantok/tui/widget.hpp"
#include "vantok/tui/widgets/container.hpp"
#include "vantok/tui/widgets/floating_window.hpp"

namespace vantok::tui {

// The active-key property: not controlled, or controlled with an optional
// window key.
struct ActiveKeyProp {
  bool controlled = false;
  std::optional<std::string> key;
  friend bool operator==(const ActiveKeyProp&, const ActiveKeyProp&) = default;
};

struct WindowHostState {
  static constexpr std::string_view type_name = "vantok_tui::layout::window_host::WindowHostState";

  std::vector<std::string> z_order;  // bottom first
  std::optional<std::string> active_key;
  ActiveKeyProp last_active_prop;
  std::optional<Rect> area;
};

struct WindowEntry {
  std::string key;
  std::shared_ptr<WindowCells> cells;
  render::Size min_size;
  render::Size max_size;
};

class WindowHost final : public WidgetOf<WindowHost> {
 public:
  template <class W>
    requires std::is_base_of_v<Widget, W>
  explicit WindowHost(W base) : WindowHost(WidgetBox(std::make_unique<W>(std::move(base)))) {}
  explicit WindowHost(WidgetBox base) { children_.push_back(std::move(base)); }

  // Stops the program when the window has no key or repeats one.
  WindowHost&& window(FloatingWindow window) &&;
  WindowHost&& key(std::string k) &&;
  WindowHost&& initial_active(std::string key) &&;
  WindowHost&& active(std::optional<std::string> key) &&;  // controls the active window
  WindowHost&& padding(std::uint16_t top, std::uint16_t right, std::uint16_t bottom, std::uint16_t left) &&;
  WindowHost&& snap(std::uint16_t cells) &&;
  // `f` maps the new active key (optional) to the app's message.
  template <class F>
  WindowHost&& on_activate(F f) && {
    on_activate_ = handler<std::optional<std::string>>(std::move(f));
    return std::move(*this);
  }

  void sync_state(SyncCtx& ctx) const override;
  void render(Chunk& chunk, const RenderCtx& ctx) const override;
  LayoutNode layout(const Rect& area, const LayoutCtx& ctx) const override;
  void handle_event(const Event& event, EventCtx& ctx) const override;
  void focus_gained(EventCtx& ctx) const override;
  SizeSpec size_spec() const override { return children_.front()->size_spec(); }
  // The base's size: the windows float over it and take no room.
  MeasuredSize measure(AvailableSize available, const LayoutCtx& ctx) const override;
  std::span<const WidgetBox> children() const override { return children_; }
  std::optional<std::string_view> key() const override {
    return key_ ? std::optional<std::string_view>(*key_) : std::nullopt;
  }

 private:
  void activate(const std::optional<WidgetPath>& target, const std::optional<WidgetId>& focused, EventCtx& ctx) const;

  std::vector<WidgetBox> children_;
  std::vector<WindowEntry> entries_;
  std::optional<std::string> key_;
  std::optional<std::string> initial_active_;
  ActiveKeyProp active_prop_;
  Padding padding_;
  Handler<std::optional<std::string>> on_activate_;
  std::uint16_t snap_ = 0;
};

// Window indices ordered bottom to top: the active window last, listed
// windows by their z position, unlisted ones below listed ones; a stable
// sort keeps the order of addition otherwise.
std::vector<std::size_t> window_order(std::span<const WindowEntry> entries, const WindowHostState& state);

}  // namespace vantok::tui
