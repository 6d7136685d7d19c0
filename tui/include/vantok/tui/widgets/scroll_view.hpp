#pragma once
// A container that shows one child larger than itself through a viewport,
// with optional scroll bars on the right and bottom edges; it scrolls by
// keys, the wheel, and pressing or dragging the bars. The position lives in
// the widget's `ScrollState`, so it survives rebuilds.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "vantok/tui/drawing.hpp"
#include "vantok/tui/theme_style.hpp"
#include "vantok/tui/layout/scroll.hpp"
#include "vantok/tui/widget.hpp"

namespace vantok::tui {

struct Theme;

enum class ScrollAxis : std::uint8_t { Horizontal = 0, Vertical = 1, Both = 2 };
enum class ScrollbarMode : std::uint8_t { Never = 0, Auto = 1, Always = 2 };

// Where the visible part of the content goes and which bars are shown.
struct ScrollLayout {
  Rect viewport;
  std::uint64_t content_width = 0;   // at least the viewport's width
  std::uint64_t content_height = 0;  // at least the viewport's height
  bool show_hbar = false;            // the row just below the viewport
  bool show_vbar = false;            // the column just right of the viewport
  friend bool operator==(const ScrollLayout&, const ScrollLayout&) = default;
};

struct Inset {
  std::uint16_t top = 0, right = 0, bottom = 0, left = 0;
};

class ScrollView final : public WidgetOf<ScrollView> {
 public:
  explicit ScrollView(WidgetBox child) { child_.push_back(std::move(child)); }
  template <std::derived_from<Widget> W>
  explicit ScrollView(W child) : ScrollView(std::make_unique<W>(std::move(child))) {}

  ScrollView&& key(std::string k) && { return set([&] { stable_key = std::move(k); }); }
  ScrollView&& insets(Inset i) && { return set([&] { inset = i; }); }
  ScrollView&& content_size(std::optional<std::uint16_t> w, std::optional<std::uint16_t> h) && {
    return set([&] { content_width = w, content_height = h; });
  }
  ScrollView&& step_by(std::uint16_t s) && { return set([&] { step = s; }); }
  ScrollView&& focusable_view(bool f) && { return set([&] { focusable = f; }); }
  ScrollView&& scroll_axis(ScrollAxis a) && { return set([&] { axis = a; }); }
  ScrollView&& bars(ScrollbarMode m) && { return set([&] { scrollbars = m; }); }
  ScrollView&& bordered(BorderKind b) && { return set([&] { border = b; }); }
  ScrollView&& styled(ThemeStyle s) && { return set([&] { style = s; }); }

  // The viewport for `rect`, measuring the child through `ctx` when given;
  // none when the area is too small.
  std::optional<ScrollLayout> layout_viewport(const Rect& rect, const LayoutCtx* ctx) const;
  // The content extent for a trial viewport.
  std::pair<std::uint64_t, std::uint64_t> measure_content(const Rect& viewport, const LayoutCtx* ctx) const;

  void render(Chunk& chunk, const RenderCtx& ctx) const override;
  LayoutNode layout(const Rect& area, const LayoutCtx& ctx) const override;
  void handle_event(const Event& event, EventCtx& ctx) const override;
  void capture_lost(CaptureLostReason, EventCtx& ctx) const override;
  SizeSpec size_spec() const override;
  MeasuredSize measure(AvailableSize available, const LayoutCtx& ctx) const override;
  FocusPolicy focus_policy() const override;
  std::span<const WidgetBox> children() const override { return child_; }
  std::optional<std::string_view> key() const override {
    return stable_key ? std::optional<std::string_view>(*stable_key) : std::nullopt;
  }

  std::optional<std::string> stable_key;
  Inset inset;
  std::optional<std::uint16_t> content_width;
  std::optional<std::uint16_t> content_height;
  std::uint16_t step = 1;
  bool focusable = false;
  ScrollAxis axis = ScrollAxis::Vertical;
  ScrollbarMode scrollbars = ScrollbarMode::Auto;
  std::optional<BorderKind> border;  // none: no border
  ThemeStyle style;                  // laid over the theme's styles

 private:
  const Widget& content() const { return *child_.front(); }
  std::uint16_t border_cells() const { return border ? 2 : 0; }
  bool handle_bar_mouse(const render::MouseEvent& mouse, const ScrollLayout& layout, EventCtx& ctx) const;
  template <class F>
  ScrollView&& set(F&& f) {
    f();
    return std::move(*this);
  }
  std::vector<WidgetBox> child_;
};

// One bar into a one-cell-wide (vertical) or one-cell-high chunk: the track,
// then the thumb for `viewport` of `content` at `offset`.
void draw_scrollbar(Chunk& chunk, std::uint64_t content, std::uint64_t viewport, std::uint64_t offset,
                    const Theme& theme, const std::optional<ThemeStyle>& track, const std::optional<ThemeStyle>& thumb,
                    bool vertical);

}  // namespace vantok::tui
