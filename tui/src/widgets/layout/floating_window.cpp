/*
 * Lays out, draws and steers a framed window that can be moved, resized, collapsed, hidden and
 * closed. handle_event turns mouse input into DragEvents and arrow keys into small steps; both end
 * in apply_rect, which clamps the rectangle to the host area and reports it. FloatingWindowState
 * holds the rectangle, mode and drag in progress, while the shared WindowCells pass the mode and
 * the dragging flag on to layout and the bars, so the two have to be updated together. sync_state
 * brings both in line with the owner's settings.
 */
#include "vantok/tui/widgets/floating_window.hpp"

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include <fmt/format.h>

#include "vantok/render/text.hpp"
#include "vantok/tui/cell_math.hpp"
#include "vantok/tui/child_render.hpp"
#include "vantok/tui/event_ctx.hpp"
#include "vantok/tui/render_ctx.hpp"
#include "vantok/tui/style_convert.hpp"
#include "vantok/tui/theme.hpp"

namespace vantok::tui {
namespace {

using std::chrono::milliseconds;

constexpr std::string_view kTitleKey = "window-title";
constexpr std::string_view kResizeKey = "window-resize";

// Callers add or subtract in 64 bits, where two 32-bit values cannot overflow, and pin the result
// here: diff(INT32_MAX, -1) gives INT32_MAX.
std::int32_t sat32(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}
std::int32_t diff(std::int32_t a, std::int32_t b) { return sat32(std::int64_t{a} - b); }

// Size and position of one axis.
std::pair<std::int32_t, std::uint16_t> clamp_axis(std::int32_t pos, std::uint16_t size, std::uint16_t host,
                                                  std::uint16_t min, std::uint16_t max) {
  // The minimum is applied first, so the maximum and the host win over it. Size 5 with minimum 10,
  // maximum 50 and host 8 grows to 10, then shrinks to 8, and the position can only be 0.
  if (size < std::min(min, max)) size = min;
  size = std::min({size, max, host});
  const std::int32_t limit = host - size;
  // The far end stays inside the host: size 20 in a host of 80 leaves a limit of 60, so position
  // 75 becomes 60 and a negative one becomes 0.
  return {pos < 0 ? 0 : std::min(pos, limit), size};
}

void request_relayout(SharedState& shared) {
  shared.relayout = true;
  shared.changed = true;
}

// There is one slot for the request, so a later call replaces an earlier one that is still there.
void file_capture(EventCtx& ctx, bool capture) { ctx.shared->capture_request = CaptureRequest{ctx.path, capture}; }

void consume(EventCtx& ctx) {
  ctx.handled = true;
  ctx.stop = true;
}

// Marks the event as handled even when the message is empty, but unlike consume does not set stop.
void post(EventCtx& ctx, Message message) {
  if (message.has_value()) ctx.messages->push_back(std::move(message));
  ctx.handled = true;
}

// The pointer of a mouse event in cells, signed.
Offset pointer_of(const render::MouseEvent& mouse, const EventCtx& ctx) {
  if (ctx.shared->pointer_override) return *ctx.shared->pointer_override;
  return Offset{mouse.column, mouse.row};
}

// The title bar's rectangle in a window of w × h cells, window-relative.
Rect title_rect(std::uint16_t w, std::uint16_t h) {
  // This has to match the title placement in FloatingWindow::layout, because handle_press tests
  // button clicks against it. Below 3 × 3 there is no room inside the border and the title takes
  // the whole window.
  return w >= 3 && h >= 3 ? Rect{1, 1, static_cast<std::uint16_t>(w - 2), 1} : Rect{0, 0, w, h};
}

// A glyph when it is one column wide under the buffer's metrics, else the
// ASCII stand-in.
std::string_view glyph(const render::Buffer& buffer, std::string_view wide, std::string_view ascii) {
  // Signs such as "×" can take two columns under CJK metrics, which would not fit the fixed button
  // columns of the title bar.
  return render::text::grapheme_width(buffer.tab_width(), buffer.cjk(), wide, 0) == 1 ? wide : ascii;
}

}  // namespace

WindowRect WindowRect::clamp_into(std::uint16_t host_width, std::uint16_t host_height, std::uint16_t min_width,
                                  std::uint16_t min_height, std::uint16_t max_width, std::uint16_t max_height) const {
  const auto [cx, cw] = clamp_axis(x, width, host_width, min_width, max_width);
  const auto [cy, ch] = clamp_axis(y, height, host_height, min_height, max_height);
  return {cx, cy, cw, ch};
}

WindowRect WindowRect::resize(std::int32_t dx, std::int32_t dy, ResizeHandle handle) const {
  const bool left = handle == ResizeHandle::Left || handle == ResizeHandle::TopLeft || handle == ResizeHandle::BottomLeft;
  const bool top = handle == ResizeHandle::Top || handle == ResizeHandle::TopLeft || handle == ResizeHandle::TopRight;
  const bool bottom =
      handle == ResizeHandle::Bottom || handle == ResizeHandle::BottomLeft || handle == ResizeHandle::BottomRight;
  const bool right = handle == ResizeHandle::Right || handle == ResizeHandle::TopRight || handle == ResizeHandle::BottomRight;
  std::int64_t nx = x, ny = y, w = width, h = height;
  if (left) {
    // Dragging the left edge moves x and takes the same amount off the width, so the right edge
    // stays put. The cap leaves one cell: x 10, width 5 and dx 9 give a shift of 4, so x 14 and
    // width 1, still ending at 15. A negative dx widens the window to the left.
    const std::int64_t s = std::min<std::int64_t>(dx, std::int64_t{width} - 1);
    nx += s;
    w = width - s;
  }
  if (top) {
    // The same rule for the top edge, which keeps the bottom edge in place.
    const std::int64_t t = std::min<std::int64_t>(dy, std::int64_t{height} - 1);
    ny += t;
    h = height - t;
  }
  if (bottom) h += dy;
  if (right) w += dx;
  // The right and bottom edges change only the size, and a shrink past zero ends here at 1: height
  // 3 with dy -10 gives 1. The window's own minimum and maximum are applied later, by clamp_into.
  return {sat32(nx), sat32(ny), static_cast<std::uint16_t>(std::clamp<std::int64_t>(w, 1, 0xFFFF)),
          static_cast<std::uint16_t>(std::clamp<std::int64_t>(h, 1, 0xFFFF))};
}

std::string to_string(const WindowRect& r) {
  return fmt::format("WindowRect {{ x: {}, y: {}, width: {}, height: {} }}", r.x, r.y, r.width, r.height);
}

std::string_view to_string(WindowMode mode) {
  switch (mode) {
    case WindowMode::Expanded: return "Expanded";
    case WindowMode::Collapsed: return "Collapsed";
    case WindowMode::Hidden: return "Hidden";
  }
  return "";
}

// --- drag tracker -----------------------------------------------------------

namespace {

DragEvent drag_event(DragEvent::Kind kind, Offset start, Offset last, Offset current, render::KeyModifiers mods,
                     DragAxis axis) {
  // total counts from the press and step from the previous event. A locked axis zeroes both on the
  // other axis, while current keeps the true pointer position. The reason is only a filler here,
  // since apply_gesture reads it for Cancel alone.
  Offset total{diff(current.x, start.x), diff(current.y, start.y)};
  Offset step{diff(current.x, last.x), diff(current.y, last.y)};
  if (axis == DragAxis::Vertical) total.x = step.x = 0;
  if (axis == DragAxis::Horizontal) total.y = step.y = 0;
  return DragEvent{kind, CaptureLostReason::Escape, start, current, total, step, mods};
}

}  // namespace

std::optional<DragEvent> DragTracker::press(std::int32_t x, std::int32_t y, render::KeyModifiers modifiers,
                                            std::uint16_t threshold) {
  active = true;
  start = last = Offset{x, y};
  // A threshold of 0 starts the drag with the press itself; otherwise drag sends the Start once
  // the pointer has moved far enough.
  started = threshold == 0;
  if (!started) return std::nullopt;
  return drag_event(DragEvent::Kind::Start, start, last, last, modifiers, DragAxis::Both);
}

std::vector<DragEvent> DragTracker::drag(std::int32_t x, std::int32_t y, render::KeyModifiers modifiers,
                                         std::uint16_t threshold, DragAxis axis) {
  const Offset current{x, y};
  // Repeated events on the same cell produce nothing.
  if (!active || current == last) return {};
  std::vector<DragEvent> events;
  if (!started) {
    // The larger of the two distances counts, not their sum. With threshold 3 and a press at (5,
    // 5), moving to (7, 6) reaches 2 and gives nothing; moving on to (8, 5) reaches 3 and gives a
    // Start and then a Move.
    const std::int64_t reach = std::max(std::abs(std::int64_t{x} - start.x), std::abs(std::int64_t{y} - start.y));
    if (reach < threshold) {
      // last follows the pointer below the threshold too, so the first step covers only the latest
      // movement, while total still covers the whole way from the press.
      last = current;
      return {};
    }
    started = true;
    events.push_back(drag_event(DragEvent::Kind::Start, start, last, current, modifiers, axis));
  }
  events.push_back(drag_event(DragEvent::Kind::Move, start, last, current, modifiers, axis));
  last = current;
  return events;
}

DragEvent DragTracker::release(std::int32_t x, std::int32_t y, render::KeyModifiers modifiers, DragAxis axis) {
  DragEvent event;
  // The event is built before the tracker is reset below, as it needs start and last. A press that
  // never became a drag returns a default DragEvent.
  if (started) event = drag_event(DragEvent::Kind::End, start, last, Offset{x, y}, modifiers, axis);
  *this = DragTracker{};
  return event;
}

// --- bars and content --------------------------------------------------------

WindowBar::WindowBar(std::string key, std::string text, std::shared_ptr<WindowCells> cells, SharedWidgets actions,
                     std::uint16_t actions_width, bool is_status, Buttons buttons)
    : key_(std::move(key)),
      text_(std::move(text)),
      cells_(std::move(cells)),
      actions_(std::move(actions)),
      actions_width_(actions_width),
      is_status_(is_status),
      buttons_(buttons) {}

SizeSpec WindowBar::size_spec() const { return SizeSpec{std::nullopt, std::nullopt, std::nullopt, 1, 1}; }
SizeSpec WindowContent::size_spec() const { return SizeSpec{std::nullopt, std::nullopt, std::nullopt, 1, 1}; }
SizeSpec FloatingWindow::size_spec() const { return SizeSpec{std::nullopt, std::nullopt, std::nullopt, 1, 1}; }

LayoutNode WindowBar::layout(const Rect& area, const LayoutCtx&) const {
  const std::uint16_t m = std::min(actions_width_, area.width);
  // The actions area sits at the right end, and each action gets the same rectangle: a bar 20 wide
  // with an actions width of 6 places them all 14 cells in.
  const Rect rect{static_cast<std::uint16_t>(area.x + area.width - m), area.y, m, area.height};
  LayoutNode node;
  for (std::size_t i = 0; i < actions_->size(); ++i) node.placements.push_back({i, rect});
  return node;
}

void WindowBar::render(Chunk& chunk, const RenderCtx& ctx) const {
  const std::uint16_t w = chunk.area().width;
  if (w == 0 || chunk.area().height == 0) return;
  const PaletteStyle look = cells_->active || ctx.is_hovered() ? PaletteStyle::input_focused : PaletteStyle::panel_title;
  const render::Style style = convert_style(ctx.theme->style(look));
  chunk.fill(0, 0, w, 1, U' ', style);

  const bool has_actions = !actions_->empty();
  // Columns kept free of text. Since the text starts at column 1, reserving 8 at width 20 lets it
  // fill columns 1 to 12, and the first button follows at 13.
  std::uint16_t reserved = 8;
  if (w < 8) {
    reserved = 0;
  } else if (has_actions) {
    reserved = actions_width_;
  } else if (is_status_) {
    reserved = 2;
  }
  const render::Buffer& buffer = chunk.buffer();
  const std::size_t room = w > reserved ? w - reserved : 0;
  const std::string_view shown = render::text::truncate_to_width(buffer.tab_width(), buffer.cjk(), text_, room);
  (void)chunk.set_string(w >= 3 ? 1 : 0, 0, shown, style);
  render_children(ctx, chunk, *this);

  if (is_status_ && w > 2) (void)chunk.set_string(static_cast<std::uint16_t>(w - 2), 0, "◢", style);
  // The columns w - 7, w - 5 and w - 3 are the left edges of the ranges that handle_press tests,
  // so both places have to change together. Action widgets replace the buttons there as well.
  if (!is_status_ && w >= 7 && !has_actions) {
    if (buttons_.mode) {
      const std::string_view g = cells_->mode == WindowMode::Collapsed ? "+" : glyph(buffer, "−", "-");
      (void)chunk.set_string(static_cast<std::uint16_t>(w - 7), 0, g, style);
    }
    if (buttons_.hide) (void)chunk.set_string(static_cast<std::uint16_t>(w - 5), 0, glyph(buffer, "↓", "v"), style);
    if (buttons_.close) (void)chunk.set_string(static_cast<std::uint16_t>(w - 3), 0, glyph(buffer, "×", "x"), style);
  }
}

void WindowContent::render(Chunk& chunk, const RenderCtx& ctx) const { render_children(ctx, chunk, *this); }

// --- window: building --------------------------------------------------------

FloatingWindow::FloatingWindow(WidgetBox content) {
  const Animation slide = Animation::of(milliseconds(180), Easing::ease_out());
  transition_ = TransitionSpec{slide, slide, TransitionClip::Parent, BoundsMode::LayoutRect};
  // The order is fixed: title bar, content, status bar. shown, layout, bar and the setters pick
  // children by these positions.
  children_.push_back(std::make_unique<WindowBar>(make_title_bar(std::string(kTitleKey))));
  children_.push_back(std::make_unique<WindowContent>(std::move(content)));
  children_.push_back(std::make_unique<WindowBar>(make_status_bar(std::string(kResizeKey))));
}

WindowBar FloatingWindow::make_title_bar(std::string key) const {
  // The title, the actions width and the button flags go into the bar as values, so a setter that
  // changes one has to rebuild the bar through refreshed. cells_ and actions_ are shared pointers,
  // and changes behind them show without that.
  return WindowBar(std::move(key), title_, cells_, actions_, actions_width_, false,
                   WindowBar::Buttons{collapsible_, hideable_, static_cast<bool>(on_close_)});
}

WindowBar FloatingWindow::make_status_bar(std::string key) const {
  return WindowBar(std::move(key), std::string(kStatusText), cells_, std::make_shared<std::vector<WidgetBox>>(), 0,
                   true, WindowBar::Buttons{});
}

FloatingWindow&& FloatingWindow::refreshed() && {
  const std::optional<std::string_view> k = children_.at(0)->key();
  // The key is copied into a new string before the assignment destroys the old bar it was read
  // from.
  children_.at(0) = std::make_unique<WindowBar>(make_title_bar(std::string(k.value_or(kTitleKey))));
  return std::move(*this);
}

FloatingWindow&& FloatingWindow::title(std::string text) && {
  title_ = std::move(text);
  return std::move(*this).refreshed();
}

FloatingWindow&& FloatingWindow::title_key(std::string key) && {
  children_.at(0) = std::make_unique<WindowBar>(make_title_bar(std::move(key)));
  return std::move(*this);
}

FloatingWindow&& FloatingWindow::resize_key(std::string key) && {
  children_.at(2) = std::make_unique<WindowBar>(make_status_bar(std::move(key)));
  return std::move(*this);
}

FloatingWindow&& FloatingWindow::actions(std::vector<WidgetBox> widgets, std::uint16_t width) && {
  *actions_ = std::move(widgets);
  actions_width_ = width;
  return std::move(*this).refreshed();
}

// --- window: tree ------------------------------------------------------------

std::size_t FloatingWindow::shown() const {
  // The count works as a prefix of children_: 1 is the title alone, 2 adds the content and 3 the
  // status bar, which is there only for a resizable window.
  switch (cells_->mode) {
    case WindowMode::Expanded: return cells_->compact ? 1 : 2 + (resizable_ ? 1 : 0);
    case WindowMode::Collapsed: return 1;
    case WindowMode::Hidden: return 0;
  }
  return 0;
}

// The two spans split children_ at shown(), so the content of a collapsed window is still handed
// out, as retained instead of visible.
std::span<const WidgetBox> FloatingWindow::children() const { return std::span(children_).first(shown()); }
std::span<const WidgetBox> FloatingWindow::retained_children() const { return std::span(children_).subspan(shown()); }

FocusPolicy FloatingWindow::focus_policy() const {
  return FocusPolicy::scope(FocusScope{FocusInitial::first(), false, true});
}

bool FloatingWindow::retains_capture() const {
  return cells_->mode != WindowMode::Hidden && (draggable_ || resizable_);
}

std::optional<TransitionSpec> FloatingWindow::layout_transition() const {
  // During a drag the spec carries no animation, so the window does not trail behind the pointer.
  if (cells_->dragging) return TransitionSpec{std::nullopt, std::nullopt, TransitionClip::Free, BoundsMode::AnimatedRect};
  TransitionSpec spec = transition_;
  spec.bounds = BoundsMode::AnimatedRect;
  return spec;
}

LayoutNode FloatingWindow::layout(const Rect& a, const LayoutCtx&) const {
  LayoutNode node;
  const std::size_t k = shown();
  if (k == 0) return node;
  if (a.width < 3 || a.height < 3) {
    node.placements.push_back({0, a});
    return node;
  }
  const auto inner_width = static_cast<std::uint16_t>(a.width - 2);
  node.placements.push_back({0, Rect{cells::clamp(a.x + 1), cells::clamp(a.y + 1), inner_width, 1}});
  // Five rows go to the two border lines, the title, the free row below it and the status line. At
  // height 10 the title is on row 1, the content on rows 3 to 7 and the status bar on row 8; at
  // height 5 the content gets no rows.
  if (cells_->mode == WindowMode::Expanded && a.height >= 5 && !cells_->compact) {
    node.placements.push_back(
        {1, Rect{cells::clamp(a.x + 1), cells::clamp(a.y + 3), inner_width, static_cast<std::uint16_t>(a.height - 5)}});
    if (resizable_) {
      node.placements.push_back({2, Rect{cells::clamp(a.x + 1), cells::clamp(a.y + a.height - 2), inner_width, 1}});
    }
  }
  return node;
}

void FloatingWindow::render(Chunk& chunk, const RenderCtx& ctx) const {
  const Rect area = chunk.area();
  if (area.is_empty()) return;
  const Theme& theme = *ctx.theme;
  const ThemeStyle back = background_.value_or(theme.style(PaletteStyle::panel));
  const ThemeStyle frame = cells_->active ? active_border_.value_or(theme.style(PaletteStyle::border_focused))
                                          : theme.style(PaletteStyle::border);
  fill_background(chunk, convert_style(back));
  if (area.width >= 2 && area.height >= 2) draw_border(chunk, border_, convert_style(frame));
  render_children(ctx, chunk, *this);
}

// --- window: lifecycle -------------------------------------------------------

void FloatingWindow::sync_state(SyncCtx& ctx) const {
  if (ctx.phase == SyncPhase::Unmounted) return;
  FloatingWindowState& state = ctx.store().state_mut<FloatingWindowState>(ctx.id);
  const WindowRect previous_rect = state.rect;
  const WindowMode previous_mode = state.mode;
  // The initial position, size and mode count only on mounting; later syncs keep what the user has
  // done, unless the owner sets rect_ or mode_.
  if (ctx.phase == SyncPhase::Mounted) {
    state.rect = WindowRect{initial_position_.x, initial_position_.y, initial_size_.width, initial_size_.height};
    state.mode = initial_mode_;
  }
  bool overridden = false;
  if (rect_) {
    // The owner's rectangle wins over a drag in progress. If the two differ, the drag is ended
    // below with Reconfigured, which apply_gesture does not answer by moving the window back.
    overridden = state.tracker.active && state.rect != *rect_;
    state.rect = *rect_;
  } else if (state.last_rect_prop) {
    // Runs once, in the first sync after the owner stops setting a rectangle, because
    // last_rect_prop is then cleared. The window returns to the last rectangle the owner gave, not
    // to where a drag had taken it since.
    state.rect = *state.last_rect_prop;
  }
  if (mode_) {
    state.mode = *mode_;
  } else if (state.last_mode_prop) {
    state.mode = *state.last_mode_prop;
  }
  state.last_rect_prop = rect_;
  state.last_mode_prop = mode_;
  // children and layout read the mode from cells_, not from the state, so it is copied on each
  // sync.
  cells_->mode = state.mode;
  cells_->dragging = state.tracker.active;
  // A drag does not outlive a change of mode.
  if (state.mode != previous_mode && state.tracker.active) ctx.request_capture_loss(CaptureLostReason::Unregistered);
  if (state.rect != previous_rect || state.mode != previous_mode) request_relayout(ctx.shared);
  if (overridden) ctx.request_capture_loss(CaptureLostReason::Reconfigured);
}

// --- window: gestures --------------------------------------------------------

void FloatingWindow::apply_rect(FloatingWindowState& state, const WindowRect& rect, EventCtx& ctx) const {
  const Rect host = cells_->host_area;
  const WindowRect c = rect.clamp_into(host.width, host.height, min_size_.width, min_size_.height, max_size_.width,
                                       max_size_.height);
  // Without a change there is neither a message nor a new layout, so pushing further against the
  // host's edge stays quiet.
  if (c == state.rect) return;
  state.rect = c;
  request_relayout(*ctx.shared);
  // The state already holds the new rectangle. If the owner sets rect_, the next sync puts that
  // value back, so the owner has to take over the reported one for the change to last.
  if (on_rect_change_) post(ctx, on_rect_change_(c));
}

void FloatingWindow::apply_gesture(FloatingWindowState& state, const DragEvent& event, EventCtx& ctx) const {
  WindowRect rect = state.rect;
  switch (event.kind) {
    case DragEvent::Kind::None:
    case DragEvent::Kind::Start: return;
    case DragEvent::Kind::Cancel:
      // Escape alone takes the window back to where the gesture began; after any other loss it
      // stays where it is.
      if (event.reason != CaptureLostReason::Escape) return;
      rect = state.gesture_start;
      break;
    case DragEvent::Kind::Move:
    case DragEvent::Kind::End:
      if (event.kind == DragEvent::Kind::End) cells_->dragging = false;
      if (state.resizing) {
        // The result is worked out from the start of the gesture plus the total movement, not step
        // by step, so clamping leaves no drift. Moving works the same way: from x 10 a total of
        // 100 may stop at a limit of 60, and coming back to a total of 20 gives 30.
        rect = state.gesture_start.resize(event.total.x, event.total.y, ResizeHandle::BottomRight);
        break;
      }
      rect = state.gesture_start;
      rect.x = sat32(std::int64_t{rect.x} + event.total.x);
      rect.y = sat32(std::int64_t{rect.y} + event.total.y);
      // Snapping waits for the end of a move, so the window does not stick to an edge while it is
      // dragged; a resize does not snap.
      if (event.kind == DragEvent::Kind::End && cells_->snap > 0) {
        const Rect host = cells_->host_area;
        const std::int64_t s = cells_->snap;
        // Clamped first, so that the distance to an edge is measured from a place and size the
        // window can really have.
        WindowRect c = rect.clamp_into(host.width, host.height, min_size_.width, min_size_.height, max_size_.width,
                                       max_size_.height);
        auto snap_axis = [s](std::int32_t& pos, std::uint16_t size, std::uint16_t extent) {
          // far is the position at which the window touches the opposite edge. With snap 2, host
          // 80 and size 20 it is 60, so 58 jumps to 60 and 2 jumps to 0. If both edges are in
          // reach, the near one wins.
          const std::int64_t far = extent > size ? extent - size : 0;
          if (std::abs(std::int64_t{pos}) <= s) {
            pos = 0;
          } else if (std::abs(pos - far) <= s) {
            pos = static_cast<std::int32_t>(far);
          }
        };
        snap_axis(c.x, c.width, host.width);
        snap_axis(c.y, c.height, host.height);
        rect = c;
      }
      break;
  }
  apply_rect(state, rect, ctx);
}

void FloatingWindow::set_mode_to(FloatingWindowState& state, WindowMode mode, EventCtx& ctx) const {
  state.mode = mode;
  // Set at once along with the state, so children and layout see the new mode before the next
  // sync.
  cells_->mode = mode;
  request_relayout(*ctx.shared);
  if (on_mode_change_) post(ctx, on_mode_change_(mode));
  if (mode == WindowMode::Collapsed) {
    // Collapsing takes the content and status bar out of the visible children, so focus moves to
    // the title bar, which remains.
    ctx.focus_request = FocusRequest{FocusRequest::Focus{ctx.path.with_segment(IdSegment::key(*bar(0).key()))}};
    ctx.handled = true;
  }
}

void FloatingWindow::capture_lost(CaptureLostReason reason, EventCtx& ctx) const {
  FloatingWindowState& state = ctx.state_mut<FloatingWindowState>();
  DragEvent event;
  // Read before the tracker is reset. Without a started drag, the event stays a default one.
  const bool started = state.tracker.started;
  if (started) {
    event.kind = DragEvent::Kind::Cancel;
    event.reason = reason;
  }
  state.tracker = DragTracker{};
  if (reason == CaptureLostReason::Escape && started) ctx.handled = true;
  cells_->dragging = false;
  apply_gesture(state, event, ctx);
  // Needed even when the rectangle is unchanged, since layout_transition depends on the dragging
  // flag just cleared.
  request_relayout(*ctx.shared);
}

void FloatingWindow::handle_event(const Event& event, EventCtx& ctx) const {
  if (ctx.phase == EventPhase::Bubbling || ctx.already_handled) return;
  FloatingWindowState& state = ctx.state_mut<FloatingWindowState>();
  if (state.mode == WindowMode::Hidden) return;

  // The gesture's start is relative to the host area it began in, so a host that moves or changes
  // size ends the drag. BoundsChanged leaves the window where it is, and the capture is given
  // back.
  if (state.tracker.active && (!state.gesture_host_valid || cells_->host_area != state.gesture_host)) {
    DragEvent cancel;
    if (state.tracker.started) {
      cancel.kind = DragEvent::Kind::Cancel;
      cancel.reason = CaptureLostReason::BoundsChanged;
    }
    state.tracker = DragTracker{};
    cells_->dragging = false;
    apply_gesture(state, cancel, ctx);
    request_relayout(*ctx.shared);
    file_capture(ctx, false);
    return;
  }

  const IdSegment title_segment = IdSegment::key(*bar(0).key());
  const IdSegment status_segment = IdSegment::key(*bar(2).key());
  const auto* mouse = std::get_if<render::MouseEvent>(&event);
  bool on_title = false;
  bool on_status = false;
  if (mouse != nullptr) {
    // A mouse event is matched to a bar by its target path, a key event by the id of the focused
    // widget.
    const std::optional<WidgetPath>& target = ctx.shared->event_target;
    on_title = target && *target == ctx.path.with_segment(title_segment);
    on_status = target && *target == ctx.path.with_segment(status_segment);
  } else if (ctx.focused != nullptr) {
    on_title = *ctx.focused == WidgetId::descend(ctx.id, ctx.keyed_id, title_segment).id;
    on_status = *ctx.focused == WidgetId::descend(ctx.id, ctx.keyed_id, status_segment).id;
  }

  if (const auto* key = std::get_if<render::KeyEvent>(&event)) {
    // Releases are left out, so letting go of a key does not act a second time.
    if (key->kind != render::KeyEventKind::Release && (on_title || on_status)) handle_key(*key, on_title, on_status, state, ctx);
    return;
  }
  if (mouse == nullptr || mouse->button != render::MouseButton::Left) return;
  const Offset p = pointer_of(*mouse, ctx);
  switch (mouse->kind) {
    case render::MouseEventKind::Press:
      if (on_title || on_status) handle_press(*mouse, event, on_title, on_status, state, ctx);
      break;
    case render::MouseEventKind::Drag:
      // The bar is not tested again: once a press has started the gesture, it goes on even when
      // the pointer has left the title.
      if (!state.tracker.active) break;
      for (const DragEvent& step : state.tracker.drag(p.x, p.y, mouse->modifiers, 0, DragAxis::Both)) {
        apply_gesture(state, step, ctx);
      }
      consume(ctx);
      break;
    case render::MouseEventKind::Release:
      if (!state.tracker.active) break;
      // release resets the tracker and returns the End event, which applies the last position,
      // clears dragging and may snap.
      apply_gesture(state, state.tracker.release(p.x, p.y, mouse->modifiers, DragAxis::Both), ctx);
      file_capture(ctx, false);
      consume(ctx);
      break;
    default: break;
  }
}

void FloatingWindow::handle_key(const render::KeyEvent& key, bool on_title, bool on_status, FloatingWindowState& state,
                                EventCtx& ctx) const {
  using Kind = render::KeyCode::Kind;
  const Kind code = key.code.kind();
  if (code == Kind::Enter && on_title && collapsible_) {
    set_mode_to(state, state.mode == WindowMode::Collapsed ? WindowMode::Expanded : WindowMode::Collapsed, ctx);
    consume(ctx);
    return;
  }
  if (code == Kind::Delete && on_title && on_close_) {
    post(ctx, on_close_());
    consume(ctx);
    return;
  }
  if (code != Kind::Left && code != Kind::Right && code != Kind::Up && code != Kind::Down) return;
  // On the status bar the arrows resize; on the title bar they move the window, or resize it with
  // Shift.
  const bool resize = on_status || key.modifiers.contains(render::KeyModifiers::SHIFT);
  if (resize ? !resizable_ : !draggable_) return;
  // Two columns against one row cover about the same distance on screen where cells are twice as
  // tall as wide.
  const std::int32_t dx = code == Kind::Left ? -2 : code == Kind::Right ? 2 : 0;
  const std::int32_t dy = code == Kind::Up ? -1 : code == Kind::Down ? 1 : 0;
  WindowRect rect = state.rect;
  if (resize) {
    rect = rect.resize(dx, dy, ResizeHandle::BottomRight);
  } else {
    rect.x = sat32(std::int64_t{rect.x} + dx);
    rect.y = sat32(std::int64_t{rect.y} + dy);
  }
  // Keys skip apply_gesture, so they do not snap, and a step blocked by the host's edge still uses
  // up the event.
  apply_rect(state, rect, ctx);
  consume(ctx);
}

void FloatingWindow::handle_press(const render::MouseEvent& mouse, const Event& event, bool on_title, bool on_status,
                                  FloatingWindowState& state, EventCtx& ctx) const {
  const std::optional<Rect> bounds = ctx.bounds_rect();
  // Buttons: the pointer and the title bar both relative to the window.
  if (on_title && actions_->empty() && bounds) {
    const Rect title = title_rect(bounds->width, bounds->height);
    const Offset local = ctx.pointer_in_inner(event).value_or(pointer_of(mouse, ctx));
    if (title.width > 6) {
      const std::int64_t col = std::int64_t{local.x} - title.x;
      const std::int64_t w = title.width;
      // The ranges are open to the right, so they must be tested from right to left. In a title 20
      // wide, columns 17 to 19 close, 15 and 16 hide, and 13 and 14 collapse or expand. A button
      // that is switched off leaves its columns to the next one on the left.
      if (on_close_ && col >= w - 3) {
        post(ctx, on_close_());
        consume(ctx);
        return;
      }
      if (hideable_ && col >= w - 5) {
        set_mode_to(state, WindowMode::Hidden, ctx);
        consume(ctx);
        return;
      }
      if (collapsible_ && col >= w - 7) {
        set_mode_to(state, state.mode == WindowMode::Collapsed ? WindowMode::Expanded : WindowMode::Collapsed, ctx);
        consume(ctx);
        return;
      }
    }
  }
  if (on_title ? !draggable_ : !(on_status && resizable_)) return;
  if (!bounds) return;
  const Rect host = cells_->host_area;
  // Starts from the bounds on screen, not from the stored rectangle, so a window caught in the
  // middle of a slide does not jump. A collapsed window keeps its stored height, because its
  // height on screen would otherwise replace the one to expand to.
  const WindowRect start{diff(bounds->x, host.x), diff(bounds->y, host.y), bounds->width,
                         state.mode == WindowMode::Collapsed ? state.rect.height : bounds->height};
  cells_->dragging = true;
  apply_rect(state, start, ctx);
  state.gesture_start = start;
  state.gesture_host_valid = true;
  state.gesture_host = host;
  state.resizing = on_status;
  // Threshold 0 makes the gesture start with the press. The Start event that press returns is
  // dropped, as apply_gesture does nothing for it.
  const Offset p = pointer_of(mouse, ctx);
  (void)state.tracker.press(p.x, p.y, mouse.modifiers, 0);
  // Asks for the pointer, so that drags and the release still arrive after it has left the bar.
  file_capture(ctx, true);
  consume(ctx);
  request_relayout(*ctx.shared);
}

}  // namespace vantok::tui
