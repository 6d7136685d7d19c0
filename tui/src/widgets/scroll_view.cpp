// The scroll view: viewport and bar decision, drawing through a surface of
// the viewport's size, bars, keys, wheel and bar dragging.

#include "vantok/tui/widgets/scroll_view.hpp"

#include <algorithm>

#include "vantok/tui/cell_math.hpp"
#include "vantok/tui/child_render.hpp"
#include "vantok/tui/event_ctx.hpp"
#include "vantok/tui/layout_ctx.hpp"
#include "vantok/tui/offscreen.hpp"
#include "vantok/tui/render_ctx.hpp"
#include "vantok/tui/style_convert.hpp"
#include "vantok/tui/theme.hpp"

namespace vantok::tui {
namespace {

using render::KeyCode;
using render::MouseEventKind;

// Offsets into the content are 64-bit, wider than cells::sub's 16-bit cells.
std::uint64_t sub0(std::uint64_t a, std::uint64_t b) { return a > b ? a - b : 0; }

// Position and size in cells along the bar.
struct Thumb {
  std::uint64_t start = 0, length = 0;
};

// The thumb of a bar `length` cells long for `viewport` of `content` at `offset`.
Thumb thumb_of(std::uint64_t length, std::uint64_t content, std::uint64_t viewport, std::uint64_t offset) {
  // The thumb takes the viewport's share of the bar, at least one cell. A bar of 10 with content
  // 100 and viewport 20 gives a length of 2, and offset 40 gives a start of 8 * 40 / 80 = 4.
  // Content must not be zero; callers return early when the content fits.
  Thumb t{0, std::max<std::uint64_t>(length * viewport / content, 1)};
  if (t.length < length) {
    const std::uint64_t range = content - viewport;
    t.start = (length - t.length) * std::min(offset, range) / range;
  } else {
    t.length = length;
  }
  return t;
}

// Repeats count as presses, so holding a key keeps scrolling.
bool key_pressed(const render::KeyEvent& key) { return key.kind != render::KeyEventKind::Release; }

}  // namespace

void draw_scrollbar(Chunk& chunk, std::uint64_t content, std::uint64_t viewport, std::uint64_t offset,
                    const Theme& theme, const std::optional<ThemeStyle>& track, const std::optional<ThemeStyle>& thumb,
                    bool vertical) {
  const Rect a = chunk.area();
  const render::Style track_style = convert_style(track.value_or(theme.style(PaletteStyle::gauge_track)));
  chunk.fill(0, 0, a.width, a.height, vertical ? U'\u2502' : U'\u2500', track_style);
  // Content that fits shows a bare track. This also keeps zero content away from the division in
  // `thumb_of`.
  if (viewport == 0 || viewport >= content) return;
  const std::uint64_t length = vertical ? a.height : a.width;
  const Thumb t = thumb_of(length, content, viewport, offset);
  const render::Style thumb_style = convert_style(thumb.value_or(theme.style(PaletteStyle::gauge_fill)));
  for (std::uint64_t i = t.start; i < t.start + t.length; ++i) {
    const auto c = static_cast<std::uint16_t>(i);
    (void)chunk.set_char(vertical ? 0 : c, vertical ? c : 0, U'\u2588', thumb_style);
  }
}

// Sizes set on the widget win over measured ones. Without a layout context the child's spec is the
// source, and the viewport has no influence.
std::pair<std::uint64_t, std::uint64_t> ScrollView::measure_content(const Rect& viewport, const LayoutCtx* ctx) const {
  if (ctx == nullptr) {
    const SizeSpec spec = content().size_spec();
    return {content_width.value_or(spec.content_width), content_height.value_or(spec.content_height)};
  }
  AvailableSize available;
  // The axis that does not scroll is tied to the viewport, so the content adapts to it, for
  // example by wrapping. With both axes scrolling neither is tied.
  if (content_width) available.width = AxisLimit::exactly(*content_width);
  else if (axis == ScrollAxis::Vertical) available.width = AxisLimit::exactly(viewport.width);
  if (content_height) available.height = AxisLimit::exactly(*content_height);
  else if (axis == ScrollAxis::Horizontal) available.height = AxisLimit::exactly(viewport.height);
  const MeasuredSize m = content().measure(available, ctx->child(child_segment(content(), 0)));
  return {content_width.value_or(m.width), content_height.value_or(m.height)};
}

// Takes off border and inset, then measures the content in trial viewports to decide which bars to
// show. A bar takes a cell from the viewport, which can change the content's size, hence the
// repeated trials. `layout`, `measure` and `handle_event` share this, so they agree on the
// geometry. Empty when no cell is left inside.
std::optional<ScrollLayout> ScrollView::layout_viewport(const Rect& rect, const LayoutCtx* ctx) const {
  Rect r = rect;
  if (border) {
    if (r.width < 2 || r.height < 2) return std::nullopt;
    r = {static_cast<std::uint16_t>(r.x + 1), static_cast<std::uint16_t>(r.y + 1),
         static_cast<std::uint16_t>(r.width - 2), static_cast<std::uint16_t>(r.height - 2)};
  }
  if (std::uint32_t{inset.top} + inset.bottom >= r.height || std::uint32_t{inset.left} + inset.right >= r.width) {
    return std::nullopt;
  }
  const Rect inner{static_cast<std::uint16_t>(r.x + inset.left), static_cast<std::uint16_t>(r.y + inset.top),
                   static_cast<std::uint16_t>(r.width - inset.left - inset.right),
                   static_cast<std::uint16_t>(r.height - inset.top - inset.bottom)};
  const std::uint16_t W = inner.width, H = inner.height;
  // The check above leaves at least 1 each way, so these do not wrap, but they can be 0. The
  // viewport can therefore be empty once a bar is taken, and users of the result have to allow for
  // that.
  const std::uint16_t W1 = W - 1, H1 = H - 1;
  // A viewport size that was tried, and the content size measured in it.
  struct Trial {
    std::uint16_t w, h;
    std::uint64_t cw, ch;
  };
  auto at = [&](std::uint16_t w, std::uint16_t h) {
    const auto [cw, ch] = measure_content({inner.x, inner.y, w, h}, ctx);
    return Trial{w, h, cw, ch};
  };

  Trial t = at(W, H);
  bool vbar = false, hbar = false;
  switch (axis) {
    case ScrollAxis::Vertical:
    case ScrollAxis::Horizontal: {
      // One bar, taking a column (vertical) or a row across the scrolled axis.
      const bool vertical = axis == ScrollAxis::Vertical;
      auto fits = [&](const Trial& m) { return vertical ? m.ch <= H : m.cw <= W; };
      bool& bar = vertical ? vbar : hbar;
      if (scrollbars == ScrollbarMode::Never || (scrollbars == ScrollbarMode::Auto && fits(t))) break;
      t = vertical ? at(W1, H) : at(W, H1);
      bar = true;
      if (scrollbars == ScrollbarMode::Auto && fits(t)) {
        if (Trial full = at(W, H); fits(full)) t = full, bar = false;
      }
      break;
    }
    case ScrollAxis::Both:
      if (scrollbars == ScrollbarMode::Always) {
        t = at(W1, H1);
        vbar = hbar = true;
      } else if (scrollbars == ScrollbarMode::Auto) {
        vbar = t.ch > H;
        hbar = t.cw > W;
        // Each bar taken may call for the other; settle in at most three steps.
        for (int round = 0; round < 3 && (round > 0 || vbar || hbar); ++round) {
          t = at(vbar ? W1 : W, hbar ? H1 : H);
          if (round == 2) break;
          const bool v = t.ch > t.h, h = t.cw > t.w;
          if (v == vbar && h == hbar) break;
          vbar = v;
          hbar = h;
        }
        t.w = vbar ? W1 : W;
        t.h = hbar ? H1 : H;
      }
      break;
  }
  const Rect viewport{inner.x, inner.y, t.w, t.h};
  // Content is reported at least as large as the viewport, so `content - viewport` cannot wrap
  // elsewhere and is zero when there is nothing to scroll.
  return ScrollLayout{viewport, std::max<std::uint64_t>(t.w, t.cw), std::max<std::uint64_t>(t.h, t.ch), hbar, vbar};
}

SizeSpec ScrollView::size_spec() const {
  const SizeSpec child = content().size_spec();
  // A spec has no viewport to test against, so room is reserved for each bar that the axis and
  // mode might show.
  const bool vbar_possible = axis != ScrollAxis::Horizontal && scrollbars != ScrollbarMode::Never;
  const bool hbar_possible = axis != ScrollAxis::Vertical && scrollbars != ScrollbarMode::Never;
  SizeSpec spec{1.0F, std::nullopt, std::nullopt, 0, 0};
  spec.content_width = cells::add(
      cells::add(cells::add(content_width.value_or(child.content_width), inset.left + inset.right), border_cells()),
      vbar_possible ? 1 : 0);
  spec.content_height = cells::add(
      cells::add(cells::add(content_height.value_or(child.content_height), inset.top + inset.bottom), border_cells()),
      hbar_possible ? 1 : 0);
  return spec;
}

// The child is placed at 0,0 of its own canvas, not in the parent's coordinates; `render` does the
// shifting. The geometry travels in the node's data, so drawing uses the very bars and viewport
// decided here.
LayoutNode ScrollView::layout(const Rect& area, const LayoutCtx& ctx) const {
  const auto layout = layout_viewport(area, &ctx);
  if (!layout) return {};
  const Rect canvas{0, 0, cells::cap(layout->content_width), cells::cap(layout->content_height)};
  return LayoutNode{{ChildPlacement{0, canvas}}, SharedAny::of(*layout)};
}

// Builds a trial box from the limits, runs the normal bar decision on it, and adds the frame and
// the chosen bars to the content size. An axis without a limit uses the content's own size
// instead.
MeasuredSize ScrollView::measure(AvailableSize available, const LayoutCtx& ctx) const {
  const std::uint16_t chrome_w = cells::add(inset.left + inset.right, border_cells());
  const std::uint16_t chrome_h = cells::add(inset.top + inset.bottom, border_cells());
  std::optional<MeasuredSize> natural;
  auto natural_size = [&] {
    // Measured at most once, and skipped when both axes have a limit or a fixed size.
    if (!natural) natural = content().measure({}, ctx.child(child_segment(content(), 0)));
    return *natural;
  };
  auto probe = [&](AxisLimit limit, std::optional<std::uint16_t> fixed, bool width, std::uint16_t chrome) {
    if (limit.kind() != AxisLimit::Kind::Unbounded) return limit.value();
    const std::uint16_t content = fixed ? *fixed : (width ? natural_size().width : natural_size().height);
    // The frame is added because `layout_viewport` takes it off again: content 30 high with a
    // frame of 2 tries a height of 32 and gets its full 30 rows back.
    return cells::add(content, chrome);
  };
  const Rect trial{0, 0, probe(available.width, content_width, true, chrome_w),
                   probe(available.height, content_height, false, chrome_h)};
  const auto layout = layout_viewport(trial, &ctx);
  if (!layout) return measure_hint(size_hint(), available);
  const std::uint16_t wanted_w =
      cells::add(cells::add(cells::cap(layout->content_width), chrome_w), layout->show_vbar ? 1 : 0);
  const std::uint16_t wanted_h =
      cells::add(cells::add(cells::cap(layout->content_height), chrome_h), layout->show_hbar ? 1 : 0);
  const SizeSpec spec = size_spec();
  return MeasuredSize{std::max(available.width.resolve(wanted_w), spec.content_width),
                      std::max(available.height.resolve(wanted_h), spec.content_height)};
}

FocusPolicy ScrollView::focus_policy() const {
  return focusable ? FocusPolicy::focusable_list() : FocusPolicy::none();
}

void ScrollView::render(Chunk& chunk, const RenderCtx& ctx) const {
  const Rect area = chunk.area();
  if (area.is_empty()) return;
  const Theme& theme = *ctx.theme;
  const ThemeStyle base = theme.style(PaletteStyle::base);
  const ThemeStyle frame_theme = merge_style(base, theme.style(PaletteStyle::border));
  const render::Style text = convert_style(merge_style(base, style));
  const render::Style frame = convert_style(merge_style(frame_theme, style));
  // Without a background of its own, a nested view leaves the cells beneath it as they are.
  if (style.bg || ctx.id.is_root()) fill_background(chunk, text);
  if (border) draw_border(chunk, *border, frame);

  const SharedLayoutNode node = layout_child(ctx, *this, area);
  const ScrollLayout* layout = node->data.get<ScrollLayout>();
  // The data is missing when the area was too small for a viewport. The border is already drawn by
  // then, and the content is skipped.
  if (layout == nullptr || layout->viewport.is_empty()) return;
  const Rect v = layout->viewport;
  const ScrollState& state = ctx.state<ScrollState>();
  // The stored offset can be too large after the content shrank or the view grew, so it is clamped
  // for this frame: content 50 wide in a view of 20 turns 45 into 30. The state itself is not
  // changed here.
  const std::uint64_t x = std::min(state.scroll_x, layout->content_width - v.width);
  const std::uint64_t y = std::min(state.scroll_y, layout->content_height - v.height);

  // The child sees its whole canvas, but only the viewport's window of it
  // is kept: a long document costs what the viewport shows.
  RenderCtx cc = ctx.child(child_segment(content(), 0));
  cc.register_area(v);
  // Limits pointer hits to the viewport, so parts of the child that are scrolled out of sight
  // cannot be hit over other widgets.
  cc = cc.with_hit_clip(v);
  cc.register_hit(cc.path, v);
  cc = cc.with_clip(v);
  // Shifts the child so that its scrolled position falls in the viewport: with the viewport at row
  // 3 and an offset of 10, child row 12 lands on row 5. The origin is signed because it goes
  // negative for larger offsets.
  cc.origin.x += static_cast<std::int32_t>(v.x) - static_cast<std::int32_t>(x);
  cc.origin.y += static_cast<std::int32_t>(v.y) - static_cast<std::int32_t>(y);
  // Paired with `release_surface` below; an early return added in between would skip handing the
  // surface back.
  render::Buffer surface = acquire_surface(std::nullopt, v.width, v.height);
  surface.set_text_metrics(theme.tab_width, theme.cjk);
  {
    // The chunk has the size of the whole canvas but is backed by the surface, starting at the
    // scroll offset. The inner block ends its life before the surface is moved away.
    Chunk canvas = Chunk::windowed(surface, {cells::cap(layout->content_width), cells::cap(layout->content_height)},
                                   {cells::cap(x), cells::cap(y)});
    content().render(canvas, cc);
  }
  if (auto dest = chunk.from_area(v)) blit_surface(*dest, surface, {0, 0, v.width, v.height}, {0, 0}, false);
  release_surface(std::nullopt, std::move(surface));

  // The bars sit in the column just right of the viewport and the row just below it, which the
  // viewport gave up for them.
  const std::uint16_t right = v.right(), below = v.bottom();
  if (layout->show_vbar) {
    if (auto bar = chunk.from_area({right, v.y, 1, v.height})) {
      draw_scrollbar(*bar, layout->content_height, v.height, y, theme, std::nullopt, std::nullopt, true);
    }
  }
  if (layout->show_hbar) {
    if (auto bar = chunk.from_area({v.x, below, v.width, 1})) {
      draw_scrollbar(*bar, layout->content_width, v.width, x, theme, std::nullopt, std::nullopt, false);
    }
  }
  // With both bars shown, one cell belongs to neither and is filled here.
  if (layout->show_vbar && layout->show_hbar) {
    if (auto corner = chunk.from_area({right, below, 1, 1})) {
      (void)corner->set_char(0, 0, U'\u2518', convert_style(frame_theme));
    }
  }
}

// Losing the pointer capture ends a drag the same way as losing focus.
void ScrollView::capture_lost(CaptureLostReason, EventCtx& ctx) const { handle_event(render::FocusLost{}, ctx); }

// True means the event belonged to a bar and `handle_event` stops there; false lets it go on to
// the ordinary scrolling code.
bool ScrollView::handle_bar_mouse(const render::MouseEvent& mouse, const ScrollLayout& layout, EventCtx& ctx) const {
  if (mouse.button != render::MouseButton::Left) return false;
  const Rect v = layout.viewport;
  const auto p = ctx.pointer_from_origin(mouse);
  switch (mouse.kind) {
    case MouseEventKind::Release: {
      // Looks at the state read-only first and asks for write access when there is a drag to end.
      const ScrollState& now = ctx.shared->store.state<ScrollState>(ctx.id);
      if (now.drag == ScrollState::kDragNone) return false;
      ScrollState& s = ctx.state_mut<ScrollState>();
      s.drag = ScrollState::kDragNone;
      s.grab = 0;
      return true;
    }
    case MouseEventKind::Press: {
      ScrollState& s = ctx.state_mut<ScrollState>();
      // Any earlier drag is dropped before the hit test, so one whose release did not arrive
      // cannot carry on.
      s.drag = ScrollState::kDragNone;
      s.grab = 0;
      if (!p) return false;
      bool vertical;
      // The row test leaves out the corner cell, which belongs to neither bar.
      if (layout.show_vbar && p->column == v.right() && p->row >= v.y && p->row < v.bottom()) {
        vertical = true;
      } else if (layout.show_hbar && p->row == v.bottom() && p->column >= v.x && p->column < v.right()) {
        vertical = false;
      } else {
        return false;
      }
      const std::uint64_t L = vertical ? v.height : v.width;
      const std::uint64_t C = vertical ? layout.content_height : layout.content_width;
      std::uint64_t& o = vertical ? s.scroll_y : s.scroll_x;
      const std::uint64_t d = vertical ? p->row - v.y : p->column - v.x;
      // A bar can be shown with nothing to scroll. The press is still taken, and `thumb_of` is not
      // called.
      if (C <= L || L == 0) return true;
      const Thumb t = thumb_of(L, C, L, o);
      if (d >= t.start && d < t.start + t.length) {
        s.drag = vertical ? ScrollState::kDragVertical : ScrollState::kDragHorizontal;
        // Remembers which cell of the thumb was pressed, so it does not jump under the pointer: a
        // press at 5 on a thumb starting at 4 stores 1.
        s.grab = d - t.start;
      } else if (d < t.start) {
        o = sub0(o, L);
      } else {
        // A press beside the thumb scrolls one viewport towards it and stops at the end: with a
        // viewport of 10, content 35 and offset 20, the result is 25, not 30.
        o = std::min(o + L, C - L);
      }
      return true;
    }
    case MouseEventKind::Drag: {
      const ScrollState& now = ctx.shared->store.state<ScrollState>(ctx.id);
      // Drags count only while a thumb is held. The position across the bar is not tested, so the
      // pointer may stray from it sideways.
      if (now.drag == ScrollState::kDragNone || !p) return false;
      ScrollState& s = ctx.state_mut<ScrollState>();
      const bool vertical = s.drag == ScrollState::kDragVertical;
      const std::uint64_t L = vertical ? v.height : v.width;
      const std::uint64_t C = vertical ? layout.content_height : layout.content_width;
      std::uint64_t& o = vertical ? s.scroll_y : s.scroll_x;
      if (C <= L || L == 0) return true;
      const Thumb t = thumb_of(L, C, L, o);
      const std::uint64_t pos = vertical ? p->row : p->column, start = vertical ? v.y : v.x;
      // Signed, because the pointer can be above or left of where the bar starts.
      const std::int64_t d = static_cast<std::int64_t>(pos) - static_cast<std::int64_t>(start);
      const std::uint64_t free = L - t.length;
      // The thumb fills the bar while content is left to scroll just when the bar is one cell
      // long. The division below would then be by zero.
      if (free == 0) {
        o = 0;
      } else {
        const std::int64_t moved = std::clamp<std::int64_t>(d - static_cast<std::int64_t>(s.grab), 0,
                                                            static_cast<std::int64_t>(free));
        // Reverses `thumb_of`: the free cells stand for the whole scroll range. A viewport of 10
        // over content of 100 has a thumb of 1 and 9 free cells, so moving 3 gives 90 * 3 / 9 =
        // 30, and moving 9 reaches the end at 90.
        o = (C - L) * static_cast<std::uint64_t>(moved) / free;
      }
      return true;
    }
    default: return false;
  }
}

// Tries the bars first, then applies keys or the wheel to a copy of the state, and stores the copy
// if it differs.
void ScrollView::handle_event(const Event& event, EventCtx& ctx) const {
  if (const auto* key = std::get_if<render::KeyEvent>(&event); key && !key_pressed(*key)) return;
  // While bubbling, the view acts on events the child left unhandled, so a list or input inside it
  // gets its own keys first.
  const bool acts = ctx.phase == EventPhase::Target || (ctx.phase == EventPhase::Bubbling && !ctx.already_handled);
  if (!acts) return;
  // Comes before the bounds and layout lookups, so a drag ends even when those yield nothing.
  if (std::holds_alternative<render::FocusLost>(event)) {
    const ScrollState& now = ctx.shared->store.state<ScrollState>(ctx.id);
    if (now.drag != ScrollState::kDragNone || now.grab != 0) {
      ScrollState& s = ctx.state_mut<ScrollState>();
      s.drag = ScrollState::kDragNone;
      s.grab = 0;
    }
    return;
  }
  const auto rect = ctx.bounds_rect();
  if (!rect) return;
  const auto lctx = ctx.layout_ctx();
  const auto layout = layout_viewport(*rect, lctx ? &*lctx : nullptr);
  if (!layout) return;
  const auto* mouse = std::get_if<render::MouseEvent>(&event);
  if (mouse && handle_bar_mouse(*mouse, *layout, ctx)) {
    ctx.handled = true;
    return;
  }

  const std::uint64_t cw = layout->content_width, ch = layout->content_height;
  const std::uint64_t vw = layout->viewport.width, vh = layout->viewport.height;
  const ScrollState before = ctx.shared->store.state<ScrollState>(ctx.id);
  ScrollState next = before;
  // Pulls a stale offset back into range before moving. Otherwise an offset of 45 with a limit of
  // 30 would need several steps back before anything moved on screen.
  next.scroll_x = std::min(next.scroll_x, cw - vw);
  next.scroll_y = std::min(next.scroll_y, ch - vh);
  const auto step_by = static_cast<std::int64_t>(step);
  bool handled = false;
  if (const auto* key = std::get_if<render::KeyEvent>(&event)) {
    const bool vertical_ok = axis != ScrollAxis::Horizontal, horizontal_ok = axis != ScrollAxis::Vertical;
    // The viewport can be empty, so a page is at least one row.
    const auto page = static_cast<std::int64_t>(std::max<std::uint64_t>(vh, 1));
    auto move = [&](std::int64_t dx, std::int64_t dy) {
      next.scroll_by(dx, dy, cw, ch, vw, vh);
      // A key for a scrolling axis counts as handled even at the end of the range, unlike the
      // wheel below.
      handled = true;
    };
    switch (key->code.kind()) {
      case KeyCode::Kind::Left: if (horizontal_ok) move(-step_by, 0); break;
      case KeyCode::Kind::Right: if (horizontal_ok) move(step_by, 0); break;
      case KeyCode::Kind::Up: if (vertical_ok) move(0, -step_by); break;
      case KeyCode::Kind::Down: if (vertical_ok) move(0, step_by); break;
      case KeyCode::Kind::PageUp: if (vertical_ok) move(0, -page); break;
      case KeyCode::Kind::PageDown: if (vertical_ok) move(0, page); break;
      case KeyCode::Kind::Home:
        next.scroll_x = next.scroll_y = 0;
        handled = true;
        break;
      case KeyCode::Kind::End:
        // Each axis is tested so that End leaves the one that does not scroll where it is.
        if (axis != ScrollAxis::Vertical) next.scroll_x = cw - vw;
        if (axis != ScrollAxis::Horizontal) next.scroll_y = ch - vh;
        handled = true;
        break;
      default: break;
    }
  } else if (mouse) {
    // Taken after the clamping, so a correction of a stale offset does not pass for wheel
    // movement.
    const std::uint64_t x0 = next.scroll_x, y0 = next.scroll_y;
    switch (mouse->kind) {
      case MouseEventKind::ScrollDown: if (axis != ScrollAxis::Horizontal) next.scroll_by(0, step_by, cw, ch, vw, vh); break;
      case MouseEventKind::ScrollUp: if (axis != ScrollAxis::Horizontal) next.scroll_by(0, -step_by, cw, ch, vw, vh); break;
      case MouseEventKind::ScrollRight: if (axis != ScrollAxis::Vertical) next.scroll_by(step_by, 0, cw, ch, vw, vh); break;
      case MouseEventKind::ScrollLeft: if (axis != ScrollAxis::Vertical) next.scroll_by(-step_by, 0, cw, ch, vw, vh); break;
      default: break;
    }
    // The wheel counts as handled when the offset moved. A nested view that has reached its end
    // thus lets an outer one scroll on.
    handled = next.scroll_x != x0 || next.scroll_y != y0;
  }
  // Also stores an offset that was merely clamped; when nothing differs, write access is not
  // requested.
  if (!(next == before)) ctx.state_mut<ScrollState>() = next;
  if (handled) ctx.handled = true;
}

}  // namespace vantok::tui
