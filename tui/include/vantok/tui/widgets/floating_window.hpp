/*
 * Builds a window from a title bar, a content holder and a status bar, which share one
 * `WindowCells` block so that what the host writes reaches all of them. Pointer positions go into
 * the `DragTracker` in the stored state, which turns them into `DragEvent` values; `apply_gesture`
 * takes those, and `apply_rect` and `set_mode_to` deal with a new rectangle or mode. The window's
 * own fields are properties set by the chained setters before use; what changes during use is in
 * `FloatingWindowState`.
 */
#pragma once
// A framed window the user moves by its title bar, resizes by its status
// bar, collapses to its title bar, hides and closes, from the mouse and the
// keyboard. It lives in a `WindowHost`, which tells it (through the shared
// `WindowCells`) its host area, snap distance, whether it is active and
// whether it is too small for more than its title bar. Rectangle and mode
// live in the widget store, or are controlled by the app through properties.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "vantok/tui/drawing.hpp"
#include "vantok/tui/message.hpp"
#include "vantok/tui/theme_style.hpp"
#include "vantok/tui/widget.hpp"

namespace vantok::tui {

// Positions name the top-left corner, so moving the left or top edge while the opposite edge stays
// put changes position and size together: x 10 and width 20 end at 30, and with the left edge 3
// cells further right that is x 13 and width 17.
enum class ResizeHandle : std::uint8_t { Left, Right, Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight };

// Relative to the top-left corner of the host's inner area.
struct WindowRect {
  // Signed, unlike the sizes, so a drag can describe a place left of or above the host's corner
  // before `clamp_into` brings it back.
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint16_t width = 0;
  std::uint16_t height = 0;

  // Sizes first (the host wins over the minimum), then the position.
  WindowRect clamp_into(std::uint16_t host_width, std::uint16_t host_height, std::uint16_t min_width,
                        std::uint16_t min_height, std::uint16_t max_width, std::uint16_t max_height) const;
  WindowRect resize(std::int32_t dx, std::int32_t dy, ResizeHandle handle) const;
  friend bool operator==(const WindowRect&, const WindowRect&) = default;
};

enum class WindowMode : std::uint8_t { Expanded = 0, Collapsed = 1, Hidden = 2 };

std::string to_string(const WindowRect& rect);
std::string_view to_string(WindowMode mode);

// What a window, its bars and its host's entry share during one frame.
struct WindowCells {
  // These are the values a window sees until its host has written the cells: expanded, inactive
  // and with no snap distance.
  WindowMode mode = WindowMode::Expanded;
  bool dragging = false;
  bool compact = false;
  bool active = false;
  Rect host_area;
  std::uint16_t snap = 0;
};

struct DragEvent {
  enum class Kind : std::uint8_t { Start = 0, Move = 1, End = 2, Cancel = 3, None = 255 };
  // `None` is the default, which lets `release` return a plain `DragEvent`; check `kind` before
  // using the offsets.
  Kind kind = Kind::None;
  CaptureLostReason reason = CaptureLostReason::Escape;  // Cancel only
  Offset start;
  Offset current;
  Offset total;
  Offset step;
  render::KeyModifiers modifiers;
};

enum class DragAxis : std::uint8_t { Horizontal = 0, Vertical = 1, Both = 2 };

// One press-to-release gesture. `active` and `started` are separate because a press alone need not
// be a drag yet: the pointer may still be within the threshold.
struct DragTracker {
  bool active = false;
  Offset start;
  Offset last;
  bool started = false;

  std::optional<DragEvent> press(std::int32_t x, std::int32_t y, render::KeyModifiers modifiers, std::uint16_t threshold);
  // Returns a list because a single pointer movement may yield no event, one or several; handle
  // them in order.
  std::vector<DragEvent> drag(std::int32_t x, std::int32_t y, render::KeyModifiers modifiers, std::uint16_t threshold,
                              DragAxis axis);
  DragEvent release(std::int32_t x, std::int32_t y, render::KeyModifiers modifiers, DragAxis axis);
  friend bool operator==(const DragTracker&, const DragTracker&) = default;
};

struct FloatingWindowState {
  static constexpr std::string_view type_name = "vantok_tui::widgets::layout::floating_window::FloatingWindowState";

  DragTracker tracker;
  // Kept apart from `rect` so that a rectangle newly passed in by the app can be told from the one
  // passed before, whatever the user has done to `rect` since. `last_mode_prop` does the same for
  // the mode.
  std::optional<WindowRect> last_rect_prop;
  // The 40 × 14 repeats the default of the window's `initial_size_`; changing one does not change
  // the other.
  WindowRect rect{0, 0, 40, 14};
  WindowRect gesture_start{0, 0, 40, 14};
  // Says whether `gesture_host` holds anything; read the flag first, since a default `Rect` is no
  // marker of its own.
  bool gesture_host_valid = false;
  Rect gesture_host;
  bool resizing = false;
  WindowMode mode = WindowMode::Expanded;
  std::optional<WindowMode> last_mode_prop;
};

using SharedWidgets = std::shared_ptr<std::vector<WidgetBox>>;

// The title bar and the status bar.
class WindowBar final : public WidgetOf<WindowBar> {
 public:
  struct Buttons {
    bool mode = false;
    bool hide = false;
    bool close = false;
  };
  // The buttons are copied in, while `cells` and `actions` are shared with the window. Later
  // changes to the cells therefore show up in the bar, but a changed button set needs a new bar.
  // `actions` must not be null, even when empty, because `children()` dereferences it.
  WindowBar(std::string key, std::string text, std::shared_ptr<WindowCells> cells, SharedWidgets actions,
            std::uint16_t actions_width, bool is_status, Buttons buttons);

  void render(Chunk& chunk, const RenderCtx& ctx) const override;
  LayoutNode layout(const Rect& area, const LayoutCtx& ctx) const override;
  SizeSpec size_spec() const override;
  FocusPolicy focus_policy() const override { return FocusPolicy::focusable(); }
  std::span<const WidgetBox> children() const override { return *actions_; }
  std::optional<std::string_view> key() const override { return key_; }

 private:
  std::string key_;
  std::string text_;
  std::shared_ptr<WindowCells> cells_;
  SharedWidgets actions_;
  std::uint16_t actions_width_;
  bool is_status_;
  Buttons buttons_;
};

// Holds the app's content widget under the key "window-content".
class WindowContent final : public WidgetOf<WindowContent> {
 public:
  explicit WindowContent(WidgetBox content) { child_.push_back(std::move(content)); }
  void render(Chunk& chunk, const RenderCtx& ctx) const override;
  LayoutNode layout(const Rect& area, const LayoutCtx&) const override { return LayoutNode{{{0, area}}, {}}; }
  SizeSpec size_spec() const override;
  std::span<const WidgetBox> children() const override { return child_; }
  std::optional<std::string_view> key() const override { return "window-content"; }

 private:
  std::vector<WidgetBox> child_;
};

class FloatingWindow final : public WidgetOf<FloatingWindow> {
 public:
  static constexpr std::string_view kStatusText = "drag title · resize ↘";

  // Takes widget types only, boxes the content and delegates, so the setup of the bars and the
  // content is written once, in the `WidgetBox` constructor.
  template <class W>
    requires std::is_base_of_v<Widget, W>
  explicit FloatingWindow(W content) : FloatingWindow(WidgetBox(std::make_unique<W>(std::move(content)))) {}
  explicit FloatingWindow(WidgetBox content);

  FloatingWindow&& title(std::string text) &&;
  FloatingWindow&& title_key(std::string key) &&;
  FloatingWindow&& resize_key(std::string key) &&;
  // The setters return a reference to the same window, not a new one as in `Dialog`. Store a
  // finished chain in a value: `auto&& w = FloatingWindow(c).key("a");` leaves `w` dangling once
  // the statement ends.
  FloatingWindow&& key(std::string k) && { return set(key_, std::optional(std::move(k))); }
  // An optional, so that leaving it out stays distinct from passing a rectangle at 0, 0;
  // `initial_position` and `initial_size` are only starting values. `mode` and `initial_mode`
  // differ in the same way.
  FloatingWindow&& rect(WindowRect r) && { return set(rect_, std::optional(r)); }
  FloatingWindow&& mode(WindowMode m) && { return set(mode_, std::optional(m)); }
  FloatingWindow&& initial_position(std::int32_t x, std::int32_t y) && { return set(initial_position_, Offset{x, y}); }
  FloatingWindow&& initial_size(std::uint16_t w, std::uint16_t h) && { return set(initial_size_, render::Size{w, h}); }
  FloatingWindow&& initial_mode(WindowMode m) && { return set(initial_mode_, m); }
  FloatingWindow&& min_size(std::uint16_t w, std::uint16_t h) && { return set(min_size_, render::Size{w, h}); }
  FloatingWindow&& max_size(std::uint16_t w, std::uint16_t h) && { return set(max_size_, render::Size{w, h}); }
  FloatingWindow&& draggable(bool on) && { return set(draggable_, on); }
  FloatingWindow&& resizable(bool on) && { return set(resizable_, on); }
  // The bars hold a copy of their button flags, so a setter that affects the buttons ends in
  // `refreshed()`, after the field is written. `hideable` and `on_close` do the same; a new setter
  // of this sort must too.
  FloatingWindow&& collapsible(bool on) && { return std::move(set(collapsible_, on)).refreshed(); }
  FloatingWindow&& hideable(bool on) && { return std::move(set(hideable_, on)).refreshed(); }
  FloatingWindow&& border(BorderKind kind) && { return set(border_, kind); }
  FloatingWindow&& background(ThemeStyle s) && { return set(background_, std::optional(s)); }
  FloatingWindow&& active_border(ThemeStyle s) && { return set(active_border_, std::optional(s)); }
  FloatingWindow&& transition(TransitionSpec spec) && { return set(transition_, spec); }
  // Widgets shown at the right end of the title bar instead of the buttons.
  FloatingWindow&& actions(std::vector<WidgetBox> widgets, std::uint16_t width) &&;
  // `f` maps the new rectangle / mode to the app's message.
  template <class F>
  FloatingWindow&& on_rect_change(F f) && {
    return set(on_rect_change_, handler<WindowRect>(std::move(f)));
  }
  template <class F>
  FloatingWindow&& on_mode_change(F f) && {
    return set(on_mode_change_, handler<WindowMode>(std::move(f)));
  }
  template <class F>
  FloatingWindow&& on_close(F f) && {
    return std::move(set(on_close_, handler<>(std::move(f)))).refreshed();
  }

  // The pointer is const but the cells are not: whoever holds it can write them, which is how a
  // host reaches its window.
  const std::shared_ptr<WindowCells>& cells() const { return cells_; }
  render::Size min_size() const { return min_size_; }
  render::Size max_size() const { return max_size_; }

  void sync_state(SyncCtx& ctx) const override;
  void render(Chunk& chunk, const RenderCtx& ctx) const override;
  LayoutNode layout(const Rect& area, const LayoutCtx& ctx) const override;
  void handle_event(const Event& event, EventCtx& ctx) const override;
  void capture_lost(CaptureLostReason reason, EventCtx& ctx) const override;
  bool retains_capture() const override;
  std::optional<TransitionSpec> layout_transition() const override;
  BoundsMode bounds_mode() const override { return BoundsMode::AnimatedRect; }
  SizeSpec size_spec() const override;
  FocusPolicy focus_policy() const override;
  std::span<const WidgetBox> children() const override;
  // Retained widgets stay mounted with their stored state without being laid out or drawn, so
  // content that is out of sight keeps its state here, where leaving it out of both lists would
  // drop it.
  std::span<const WidgetBox> retained_children() const override;
  std::optional<std::string_view> key() const override {
    return key_ ? std::optional<std::string_view>(*key_) : std::nullopt;
  }

 private:
  template <class F, class V>
  FloatingWindow&& set(F& field, V value) {
    // Assigns in place; the `std::move` below is only a cast and moves nothing.
    field = std::move(value);
    return std::move(*this);
  }
  FloatingWindow&& refreshed() &&;
  WindowBar make_title_bar(std::string key) const;
  WindowBar make_status_bar(std::string key) const;
  // `at` checks the range, but the cast is unchecked: `index` must name a child that is a
  // `WindowBar`, never the content.
  const WindowBar& bar(std::size_t index) const { return static_cast<const WindowBar&>(*children_.at(index)); }
  std::size_t shown() const;

  // This and the helpers below are const, so they record changes in the `state` passed in and
  // cannot alter the window's properties.
  void apply_gesture(FloatingWindowState& state, const DragEvent& event, EventCtx& ctx) const;
  void apply_rect(FloatingWindowState& state, const WindowRect& rect, EventCtx& ctx) const;
  void set_mode_to(FloatingWindowState& state, WindowMode mode, EventCtx& ctx) const;
  void handle_key(const render::KeyEvent& key, bool on_title, bool on_status, FloatingWindowState& state,
                  EventCtx& ctx) const;
  void handle_press(const render::MouseEvent& mouse, const Event& event, bool on_title, bool on_status,
                    FloatingWindowState& state, EventCtx& ctx) const;

  std::vector<WidgetBox> children_;
  std::string title_;
  std::optional<std::string> key_;
  std::optional<WindowRect> rect_;
  TransitionSpec transition_;
  // Each window creates its own block. Moving the window moves the pointer, not the block, so bars
  // built earlier still share it with the window at its new place.
  std::shared_ptr<WindowCells> cells_ = std::make_shared<WindowCells>();
  SharedWidgets actions_ = std::make_shared<std::vector<WidgetBox>>();
  Handler<WindowRect> on_rect_change_;
  Handler<WindowMode> on_mode_change_;
  Handler<> on_close_;
  Offset initial_position_;
  render::Size initial_size_{40, 14};
  // The minimum yields to a small host: with a minimum width of 12 in a host 10 columns wide,
  // `clamp_into` gives 10.
  render::Size min_size_{12, 5};
  // The largest 16-bit value, so by default there is no upper limit in practice.
  render::Size max_size_{0xFFFF, 0xFFFF};
  std::uint16_t actions_width_ = 0;
  bool draggable_ = true;
  bool resizable_ = true;
  bool collapsible_ = true;
  bool hideable_ = false;
  WindowMode initial_mode_ = WindowMode::Expanded;
  std::optional<WindowMode> mode_;
  BorderKind border_ = BorderKind::Rounded;
  std::optional<ThemeStyle> background_;
  std::optional<ThemeStyle> active_border_;
};

}  // namespace vantok::tui
