// Grid layout of leaves in a container of definite size, following the CSS
// track sizing algorithm for items that span one track: auto tracks take
// their items' minimum and max-content contributions, free space grows them
// up to those limits, fractional tracks share what is left over, and auto
// tracks stretch over any remaining space. Items are placed row by row.

#include <algorithm>
#include <cmath>

#include "layout/engine/algorithms.hpp"
#include "layout/engine/axes.hpp"

namespace vantok::tui::layout::engine::detail {
namespace {

enum class SelfPlace : std::uint8_t { Start, End, Center, Baseline, Stretch };

// `normal` (no value) behaves as stretch for grid items.
SelfPlace self_place(std::optional<AlignItems> align) {
  if (!align) return SelfPlace::Stretch;
  switch (*align) {
    case AlignItems::Start:
    case AlignItems::FlexStart: return SelfPlace::Start;
    case AlignItems::End:
    case AlignItems::FlexEnd: return SelfPlace::End;
    case AlignItems::Center: return SelfPlace::Center;
    case AlignItems::Baseline: return SelfPlace::Baseline;
    case AlignItems::Stretch: return SelfPlace::Stretch;
  }
  return SelfPlace::Stretch;
}

struct Track {
  TrackSizing::Kind kind = TrackSizing::Kind::Auto;
  float factor = 0;  // of a fractional track
  float base = 0;
  std::optional<float> limit;  // the growth limit; none while still infinite
  float offset = 0;
};

// The template's tracks followed by implicit auto tracks up to `count`.
std::vector<Track> make_tracks(const std::vector<TrackSizing>& sizing, std::size_t count) {
  std::vector<Track> tracks(std::max(count, sizing.size()));
  for (std::size_t k = 0; k < sizing.size(); ++k) {
    Track& track = tracks[k];
    track.kind = sizing[k].kind;
    switch (track.kind) {
      case TrackSizing::Kind::Fixed:
        track.base = non_negative(sizing[k].value);
        track.limit = track.base;
        break;
      case TrackSizing::Kind::Fraction:
        // A fraction that is not a finite positive number takes no share.
        track.factor = std::isfinite(sizing[k].value) ? non_negative(sizing[k].value) : 0;
        track.limit = 0;  // minmax(0, fr): its base stays 0 until the fraction is known
        break;
      case TrackSizing::Kind::Auto: break;
    }
  }
  return tracks;
}

struct GridItem {
  const Leaf* leaf = nullptr;
  std::size_t column = 0;
  std::size_t row = 0;
  Size<float> min;
  Size<float> max;
  float width = 0;
  float height = 0;

  const Size<Dimension>& preferred() const { return leaf->style->size; }
};

GridItem make_item(const Leaf& leaf, std::size_t index, std::size_t columns) {
  const ItemStyle& s = *leaf.style;
  GridItem item;
  item.leaf = &leaf;
  item.column = index % columns;
  item.row = index / columns;
  item.min = {non_negative(s.min_size.width), non_negative(s.min_size.height)};
  item.max = {max_or_infinity(s.max_size.width), max_or_infinity(s.max_size.height)};
  return item;
}

std::optional<float> length_of(Dimension d) {
  if (d.kind != Dimension::Kind::Length) return std::nullopt;
  return non_negative(d.value);
}

// Contributions of an item to its track. A preferred size that is auto or a
// percentage (of a grid area not sized yet) contributes the minimum size as
// its minimum and the measured max-content size as its maximum.
struct Contribution {
  float minimum;
  float maximum;
};

Contribution width_contribution(const GridItem& item, MeasureFn measure) {
  if (auto width = length_of(item.preferred().width)) {
    const float w = clamp_size(*width, item.min.width, item.max.width);
    return {w, w};
  }
  std::optional<float> known_height;
  if (auto height = length_of(item.preferred().height)) known_height = clamp_size(*height, item.min.height, item.max.height);
  const Size<float> measured = measure_leaf(*item.leaf, {std::nullopt, known_height},
                                            {AvailableSpace::max_content(), AvailableSpace::max_content()}, measure);
  return {item.min.width, clamp_size(measured.width, item.min.width, item.max.width)};
}

Contribution height_contribution(const GridItem& item, float area_width, MeasureFn measure) {
  if (auto height = length_of(item.preferred().height)) {
    const float h = clamp_size(*height, item.min.height, item.max.height);
    return {h, h};
  }
  const Size<float> measured = measure_leaf(*item.leaf, {item.width, std::nullopt},
                                            {AvailableSpace::definite(area_width), AvailableSpace::max_content()}, measure);
  return {item.min.height, clamp_size(measured.height, item.min.height, item.max.height)};
}

float used_space(const std::vector<Track>& tracks, float gap) {
  float used = tracks.empty() ? 0 : gap * static_cast<float>(tracks.size() - 1);
  for (const Track& track : tracks) used += track.base;
  return used;
}

// Hands positive free space out equally to the tracks below their growth
// limits, freezing each one when it reaches its limit.
void maximize_tracks(std::vector<Track>& tracks, float inner, float gap) {
  float free = inner - used_space(tracks, gap);
  for (std::size_t round = 0; round <= tracks.size() && free > 0; ++round) {
    std::size_t growing = 0;
    for (const Track& track : tracks) growing += *track.limit > track.base ? 1 : 0;
    if (growing == 0) return;
    const float share = free / static_cast<float>(growing);
    for (Track& track : tracks) {
      if (!(*track.limit > track.base)) continue;
      const float add = std::min(share, *track.limit - track.base);
      track.base += add;
      free -= add;
    }
  }
}

// Fractional tracks are minmax(0, x fr): their base is 0, so the size of one
// fr is the leftover space over the sum of fractions (at least 1), and a
// negative leftover gives them nothing.
void expand_fractional_tracks(std::vector<Track>& tracks, float inner, float gap) {
  float leftover = inner - (tracks.empty() ? 0 : gap * static_cast<float>(tracks.size() - 1));
  float factors = 0;
  bool any = false;
  for (const Track& track : tracks) {
    if (track.kind == TrackSizing::Kind::Fraction) {
      any = true;
      factors += track.factor;
    } else {
      leftover -= track.base;
    }
  }
  if (!any) return;
  const float fr = non_negative(leftover) / std::max(factors, 1.0f);
  for (Track& track : tracks) {
    if (track.kind == TrackSizing::Kind::Fraction) track.base = track.factor * fr;
  }
}

void stretch_auto_tracks(std::vector<Track>& tracks, float inner, float gap) {
  const float free = inner - used_space(tracks, gap);
  if (!(free > 0)) return;
  const auto count = std::count_if(tracks.begin(), tracks.end(),
                                   [](const Track& t) { return t.kind == TrackSizing::Kind::Auto; });
  if (count == 0) return;
  const float share = free / static_cast<float>(count);
  for (Track& track : tracks) {
    if (track.kind == TrackSizing::Kind::Auto) track.base += share;
  }
}

// Sizes the tracks of one axis; `contribution(item)` is asked only for the
// items of auto tracks, `track_of(item)` names the item's track.
template <class TrackOf, class ContributionOf>
void size_tracks(std::vector<Track>& tracks, const std::vector<GridItem>& items, float inner, float gap,
                 TrackOf track_of, ContributionOf contribution) {
  for (const GridItem& item : items) {
    Track& track = tracks[track_of(item)];
    if (track.kind != TrackSizing::Kind::Auto) continue;
    const Contribution c = contribution(item);
    track.base = std::max(track.base, c.minimum);
    track.limit = std::max(track.limit.value_or(0.0f), c.maximum);
  }
  for (Track& track : tracks) track.limit = std::max(track.limit.value_or(track.base), track.base);
  maximize_tracks(tracks, inner, gap);
  expand_fractional_tracks(tracks, inner, gap);
  stretch_auto_tracks(tracks, inner, gap);
  float offset = 0;
  for (Track& track : tracks) {
    track.offset = offset;
    offset += track.base + gap;
  }
}

float used_width(const GridItem& item, float area, SelfPlace place, MeasureFn measure) {
  if (auto width = resolve(item.preferred().width, area)) return clamp_size(*width, item.min.width, item.max.width);
  if (place == SelfPlace::Stretch) return clamp_size(area, item.min.width, item.max.width);
  std::optional<float> known_height;
  if (auto height = length_of(item.preferred().height)) known_height = clamp_size(*height, item.min.height, item.max.height);
  const Size<float> measured = measure_leaf(*item.leaf, {std::nullopt, known_height},
                                            {AvailableSpace::definite(area), AvailableSpace::max_content()}, measure);
  return clamp_size(measured.width, item.min.width, item.max.width);
}

float used_height(const GridItem& item, Size<float> area, SelfPlace place, MeasureFn measure) {
  if (auto height = resolve(item.preferred().height, area.height)) {
    return clamp_size(*height, item.min.height, item.max.height);
  }
  if (place == SelfPlace::Stretch) return clamp_size(area.height, item.min.height, item.max.height);
  const Size<float> measured =
      measure_leaf(*item.leaf, {item.width, std::nullopt},
                   {AvailableSpace::definite(area.width), AvailableSpace::definite(area.height)}, measure);
  return clamp_size(measured.height, item.min.height, item.max.height);
}

float align_offset(SelfPlace place, float area, float size, float baseline) {
  switch (place) {
    case SelfPlace::Start:
    case SelfPlace::Stretch: return 0;
    case SelfPlace::End: return area - size;
    case SelfPlace::Center: return (area - size) / 2;
    case SelfPlace::Baseline: return baseline - size;
  }
  return 0;
}

}  // namespace

std::vector<Layout> compute_grid(const GridStyle& container, std::span<const Leaf> leaves, MeasureFn measure) {
  if (leaves.empty()) return {};
  const std::size_t column_count = std::max<std::size_t>(container.columns.size(), 1);
  const std::size_t row_count = (leaves.size() + column_count - 1) / column_count;
  const Size<float> inner{non_negative(container.size.width), non_negative(container.size.height)};
  const Size<float> gap{non_negative(container.gap.width), non_negative(container.gap.height)};
  const SelfPlace justify = self_place(container.justify_items);
  const SelfPlace align = self_place(container.align_items);

  std::vector<GridItem> items;
  items.reserve(leaves.size());
  for (std::size_t i = 0; i < leaves.size(); ++i) items.push_back(make_item(leaves[i], i, column_count));

  std::vector<Track> columns = make_tracks(container.columns, column_count);
  size_tracks(columns, items, inner.width, gap.width, [](const GridItem& item) { return item.column; },
              [&](const GridItem& item) { return width_contribution(item, measure); });
  for (GridItem& item : items) item.width = used_width(item, columns[item.column].base, justify, measure);

  std::vector<Track> rows = make_tracks(container.rows, row_count);
  size_tracks(rows, items, inner.height, gap.height, [](const GridItem& item) { return item.row; },
              [&](const GridItem& item) { return height_contribution(item, columns[item.column].base, measure); });

  // Items without text share a baseline at the bottom edge of the row's tallest.
  std::vector<float> row_baseline(rows.size(), 0.0f);
  for (GridItem& item : items) {
    item.height = used_height(item, {columns[item.column].base, rows[item.row].base}, align, measure);
    row_baseline[item.row] = std::max(row_baseline[item.row], item.height);
  }

  std::vector<Layout> boxes;
  boxes.reserve(items.size());
  for (const GridItem& item : items) {
    const Track& column = columns[item.column];
    const Track& row = rows[item.row];
    const float x = column.offset + align_offset(justify == SelfPlace::Baseline ? SelfPlace::Start : justify,
                                                 column.base, item.width, 0);
    const float y = row.offset + align_offset(align, row.base, item.height, row_baseline[item.row]);
    boxes.push_back(Layout{{x, y}, {item.width, item.height}});
  }
  return boxes;
}

}  // namespace vantok::tui::layout::engine::detail
