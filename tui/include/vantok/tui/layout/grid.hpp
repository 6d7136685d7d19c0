/*
 * Collects a grid's settings through a chain of setters on a temporary, then serves as a widget
 * whose layout, measure and render are const. A setter overwrites its one field and passes the
 * same object on, so setters may come in any order and the last call for a field wins. Adding a
 * child appends instead, so call order becomes child order. Track text is parsed as soon as it is
 * given, and later steps work from the parsed tracks.
 */
#pragma once
// The two-dimensional container: children in the cells of a grid whose
// column and row sizes are track lists ("1fr 1fr", "4 23 6", "auto"), laid
// out by the layout engine, with gaps, padding, an optional border and
// background, and a natural size when measured.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "vantok/tui/drawing.hpp"
#include "vantok/tui/layout/engine.hpp"
#include "vantok/tui/layout/grid_track.hpp"
#include "vantok/tui/theme_style.hpp"
#include "vantok/tui/widget.hpp"
#include "vantok/tui/widgets/container.hpp"

namespace vantok::tui {

// One end of a child's span: a CSS grid line (from 1) or automatic.
struct GridLine {
  std::optional<std::int16_t> line;  // none: auto
  static constexpr GridLine automatic() { return {}; }
  // Lines lie between tracks: with columns "4 23 6" the middle column runs from at(2) to at(3).
  // The number is stored as given, without a range check.
  static constexpr GridLine at(std::int16_t n) { return {n}; }
  friend bool operator==(const GridLine&, const GridLine&) = default;
};

struct GridPlacement {
  GridLine column_start, column_end, row_start, row_end;
  friend bool operator==(const GridPlacement&, const GridPlacement&) = default;
};

class Grid final : public WidgetOf<Grid> {
 public:
  using AlignItems = layout::engine::AlignItems;

  Grid() = default;
  static Grid create() { return Grid(); }

  // Replaces the whole list, the default included. Unusable tokens are dropped, so a text without
  // a single usable token leaves no columns at all.
  Grid&& columns(std::string_view tracks) && { return set(columns_, GridTrack::parse_list(tracks)); }
  Grid&& rows(std::string_view tracks) && { return set(rows_, GridTrack::parse_list(tracks)); }
  Grid&& gap(std::uint16_t cells) && { return set(gap_, cells); }
  Grid&& row_gap(std::uint16_t cells) && { return set(row_gap_, std::optional(cells)); }
  Grid&& column_gap(std::uint16_t cells) && { return set(column_gap_, std::optional(cells)); }
  Grid&& padding(std::uint16_t top, std::uint16_t right, std::uint16_t bottom, std::uint16_t left) && {
    return set(padding_, Padding{top, right, bottom, left});
  }
  Grid&& border(BorderKind kind) && { return set(border_, std::optional(kind)); }
  Grid&& align_items(AlignItems a) && { return set(align_items_, std::optional(a)); }
  Grid&& justify_items(AlignItems a) && { return set(justify_items_, std::optional(a)); }
  Grid&& style(ThemeStyle s) && { return set(style_, s); }
  Grid&& key(std::string k) && { return set(key_, std::optional(std::move(k))); }
  Grid&& focus_scope(FocusScope s) && { return set(focus_scope_, std::optional(std::move(s))); }

  // Appends a child, placed automatically.
  template <class W>
    requires std::is_base_of_v<Widget, W>
  Grid&& child(W widget) && {
    return std::move(*this).append(std::make_unique<W>(std::move(widget)));
  }
  // An already boxed child is boxed once more.
  Grid&& child(WidgetBox widget) && { return std::move(*this).append(BoxedWidget::create(std::move(widget))); }

  void render(Chunk& chunk, const RenderCtx& ctx) const override;
  LayoutNode layout(const Rect& area, const LayoutCtx& ctx) const override;
  // Asks for the available space whatever the children need; a size based on content comes from
  // measure instead.
  SizeSpec size_spec() const override { return SizeSpec::fill(); }
  MeasuredSize measure(AvailableSize available, const LayoutCtx& ctx) const override;
  FocusPolicy focus_policy() const override {
    return focus_scope_ ? FocusPolicy::scope(*focus_scope_) : FocusPolicy::none();
  }
  std::span<const WidgetBox> children() const override { return children_; }
  // The view points into key_, so it must not outlive this grid or be kept across a move of it.
  std::optional<std::string_view> key() const override {
    return key_ ? std::optional<std::string_view>(*key_) : std::nullopt;
  }

 private:
  // Children and placements grow together here, which keeps placements_[i] belonging to
  // children_[i]. The new entry has all four ends automatic.
  Grid&& append(WidgetBox widget) && {
    children_.push_back(std::move(widget));
    placements_.emplace_back();
    return std::move(*this);
  }
  // Returns a reference to this object, not a new grid: a chain begun on a temporary must be moved
  // into a Grid before the full expression ends.
  template <class F, class V>
  Grid&& set(F& field, V value) {
    field = std::move(value);
    return std::move(*this);
  }
  // The axis's own gap wins over the common one, and an explicit 0 counts as set: gap(2) with
  // column_gap(0) gives 0 between columns and 2 between rows, in either call order.
  std::uint16_t column_gap_cells() const { return column_gap_.value_or(gap_); }
  std::uint16_t row_gap_cells() const { return row_gap_.value_or(gap_); }
  std::vector<std::uint16_t> resolve_track_sizes(bool columns, AxisLimit inner_width, AxisLimit inner_height,
                                                 const LayoutCtx& ctx) const;

  std::vector<WidgetBox> children_;
  std::vector<GridPlacement> placements_;
  // Without any track setter the grid is a single column taking the free width, with rows sized by
  // their content.
  std::vector<GridTrack> columns_{GridTrack::fr(1.0F)};
  std::vector<GridTrack> rows_{GridTrack::automatic()};
  std::optional<std::string> key_;
  std::optional<FocusScope> focus_scope_;
  Padding padding_;
  std::optional<std::uint16_t> row_gap_;
  std::optional<std::uint16_t> column_gap_;
  std::uint16_t gap_ = 0;
  std::optional<BorderKind> border_;
  std::optional<AlignItems> align_items_;
  std::optional<AlignItems> justify_items_;
  ThemeStyle style_;
};

}  // namespace vantok::tui
