// Single-line flexible-box layout of leaves in a container of definite size,
// following the CSS algorithm: flex base sizes from definite sizes or the
// leaves' max-content size, flexible-length resolution with min/max freezing
// and scaled shrinking, then main-axis justification and cross-axis alignment.

#include <algorithm>
#include <cmath>

#include "layout/engine/algorithms.hpp"
#include "layout/engine/axes.hpp"

namespace vantok::tui::layout::engine::detail {
namespace {

enum class CrossPlace : std::uint8_t { Start, End, Center, Baseline, Stretch };

// `normal` (no value) behaves as stretch. In a column the items' inline axis
// runs along the cross axis, where baseline alignment falls back to start.
CrossPlace cross_place(std::optional<AlignItems> align, bool row) {
  if (!align) return CrossPlace::Stretch;
  switch (*align) {
    case AlignItems::Start:
    case AlignItems::FlexStart: return CrossPlace::Start;
    case AlignItems::End:
    case AlignItems::FlexEnd: return CrossPlace::End;
    case AlignItems::Center: return CrossPlace::Center;
    case AlignItems::Baseline: return row ? CrossPlace::Baseline : CrossPlace::Start;
    case AlignItems::Stretch: return CrossPlace::Stretch;
  }
  return CrossPlace::Stretch;
}

struct Item {
  const Leaf* leaf = nullptr;
  std::optional<float> preferred_main;
  std::optional<float> preferred_cross;
  float min_main = 0, max_main = 0, min_cross = 0, max_cross = 0;
  float grow = 0, shrink = 0;
  bool stretched = false;  // an auto cross size that takes the line's cross size
  float base = 0;
  float hypothetical = 0;
  float target = 0;
  float violation = 0;
  bool frozen = false;
  float cross = 0;
};

Item make_item(const Leaf& leaf, const FlexStyle& container, bool row, CrossPlace place) {
  const ItemStyle& s = *leaf.style;
  const Size<std::optional<float>> preferred{resolve(s.size.width, container.size.width),
                                             resolve(s.size.height, container.size.height)};
  const Size<float> min{non_negative(s.min_size.width), non_negative(s.min_size.height)};
  const Size<float> max{max_or_infinity(s.max_size.width), max_or_infinity(s.max_size.height)};
  Item item;
  item.leaf = &leaf;
  item.preferred_main = main_of(preferred, row);
  item.preferred_cross = cross_of(preferred, row);
  item.min_main = main_of(min, row);
  item.max_main = main_of(max, row);
  item.min_cross = cross_of(min, row);
  item.max_cross = cross_of(max, row);
  item.grow = non_negative(s.flex_grow);
  item.shrink = non_negative(s.flex_shrink);
  item.stretched = place == CrossPlace::Stretch && !item.preferred_cross;
  return item;
}

// The flex base size: a definite main size, else the leaf's max-content
// size, measured with its cross size when that is known already.
float flex_base_size(const Item& item, float inner_cross, bool row, MeasureFn measure) {
  if (item.preferred_main) return *item.preferred_main;
  std::optional<float> known_cross;
  if (item.preferred_cross) {
    known_cross = clamp_size(*item.preferred_cross, item.min_cross, item.max_cross);
  } else if (item.stretched) {
    known_cross = clamp_size(inner_cross, item.min_cross, item.max_cross);
  }
  const auto known = from_axes<std::optional<float>>(std::nullopt, known_cross, row);
  const auto available = from_axes(AvailableSpace::max_content(), AvailableSpace::definite(inner_cross), row);
  return main_of(measure_leaf(*item.leaf, known, available, measure), row);
}

float factor_of(const Item& item, bool growing) { return growing ? item.grow : item.shrink; }

float free_space(const std::vector<Item>& items, float inner_main, float gaps) {
  float used = gaps;
  for (const Item& item : items) used += item.frozen ? item.target : item.base;
  return inner_main - used;
}

// Hands the free space to the items in proportion to their grow factors (or
// takes it in proportion to shrink factor × base size); items that hit their
// min or max are frozen there and the others share what remains.
void resolve_flexible_lengths(std::vector<Item>& items, float inner_main, float gaps) {
  float hypothetical_sum = gaps;
  for (const Item& item : items) hypothetical_sum += item.hypothetical;
  const bool growing = hypothetical_sum < inner_main;

  for (Item& item : items) {
    item.frozen = !(factor_of(item, growing) > 0) || (growing && item.base > item.hypothetical) ||
                  (!growing && item.base < item.hypothetical);
    item.target = item.frozen ? item.hypothetical : item.base;
  }
  const float initial_free = free_space(items, inner_main, gaps);

  for (;;) {
    float factors = 0;
    float scaled_shrink = 0;
    bool any_flexible = false;
    for (const Item& item : items) {
      if (item.frozen) continue;
      any_flexible = true;
      factors += factor_of(item, growing);
      scaled_shrink += item.shrink * item.base;
    }
    if (!any_flexible) return;

    float remaining = free_space(items, inner_main, gaps);
    if (factors < 1) {
      const float scaled = initial_free * factors;
      if (std::fabs(scaled) < std::fabs(remaining)) remaining = scaled;
    }

    float total_violation = 0;
    for (Item& item : items) {
      if (item.frozen) continue;
      float ratio = 0;
      if (growing) {
        ratio = item.grow / factors;
      } else if (scaled_shrink > 0) {
        ratio = item.shrink * item.base / scaled_shrink;
      }
      const float unclamped = item.base + remaining * ratio;
      item.target = clamp_size(unclamped, item.min_main, item.max_main);
      item.violation = item.target - unclamped;
      total_violation += item.violation;
    }
    // No violation freezes everything; otherwise only the items clamped in
    // the direction of the total violation are frozen.
    for (Item& item : items) {
      if (item.frozen) continue;
      item.frozen = total_violation == 0 || (total_violation > 0 && item.violation > 0) ||
                    (total_violation < 0 && item.violation < 0);
    }
  }
}

// The offset of the first item and the space between items.
struct Spacing {
  float start;
  float between;
};

Spacing justify(std::optional<JustifyContent> justify, float free, std::size_t n, float gap) {
  const auto count = static_cast<float>(n);
  switch (justify.value_or(JustifyContent::FlexStart)) {
    case JustifyContent::Start:
    case JustifyContent::FlexStart:
    case JustifyContent::Stretch: break;  // stretch acts as flex-start on flex items
    case JustifyContent::End:
    case JustifyContent::FlexEnd: return {free, gap};
    case JustifyContent::Center: return {free / 2, gap};
    case JustifyContent::SpaceBetween:
      if (n > 1 && free > 0) return {0, gap + free / (count - 1)};
      break;
    case JustifyContent::SpaceAround:
      if (free > 0) return {free / (2 * count), gap + free / count};
      return {free / 2, gap};
    case JustifyContent::SpaceEvenly:
      if (free > 0) return {free / (count + 1), gap + free / (count + 1)};
      return {free / 2, gap};
  }
  return {0, gap};
}

float cross_size(const Item& item, float inner_main, float inner_cross, bool row, MeasureFn measure) {
  if (item.preferred_cross) return clamp_size(*item.preferred_cross, item.min_cross, item.max_cross);
  if (item.stretched) return clamp_size(inner_cross, item.min_cross, item.max_cross);
  const auto known = from_axes<std::optional<float>>(item.target, std::nullopt, row);
  const auto available = from_axes(AvailableSpace::definite(inner_main), AvailableSpace::definite(inner_cross), row);
  return clamp_size(cross_of(measure_leaf(*item.leaf, known, available, measure), row), item.min_cross,
                    item.max_cross);
}

}  // namespace

std::vector<Layout> compute_flex(const FlexStyle& container, std::span<const Leaf> leaves, MeasureFn measure) {
  const bool row = container.direction == FlexDirection::Row;
  const float inner_main = non_negative(main_of(container.size, row));
  const float inner_cross = non_negative(cross_of(container.size, row));
  const float gap = non_negative(row ? container.gap.width : container.gap.height);
  const float gaps = leaves.empty() ? 0 : gap * static_cast<float>(leaves.size() - 1);
  const CrossPlace place = cross_place(container.align_items, row);

  std::vector<Item> items;
  items.reserve(leaves.size());
  for (const Leaf& leaf : leaves) {
    Item item = make_item(leaf, container, row, place);
    item.base = flex_base_size(item, inner_cross, row, measure);
    item.hypothetical = clamp_size(item.base, item.min_main, item.max_main);
    items.push_back(item);
  }
  resolve_flexible_lengths(items, inner_main, gaps);

  float used_main = gaps;
  float tallest = 0;  // the shared baseline: items without text align their bottom edges
  for (Item& item : items) {
    item.cross = cross_size(item, inner_main, inner_cross, row, measure);
    used_main += item.target;
    tallest = std::max(tallest, item.cross);
  }

  const Spacing spacing = justify(container.justify_content, inner_main - used_main, items.size(), gap);
  std::vector<Layout> boxes;
  boxes.reserve(items.size());
  float main_position = spacing.start;
  for (const Item& item : items) {
    float cross_position = 0;
    switch (place) {
      case CrossPlace::Start:
      case CrossPlace::Stretch: break;
      case CrossPlace::End: cross_position = inner_cross - item.cross; break;
      case CrossPlace::Center: cross_position = (inner_cross - item.cross) / 2; break;
      case CrossPlace::Baseline: cross_position = tallest - item.cross; break;
    }
    const Size<float> location = from_axes(main_position, cross_position, row);
    boxes.push_back(Layout{{location.width, location.height}, from_axes(item.target, item.cross, row)});
    main_position += item.target + spacing.between;
  }
  return boxes;
}

}  // namespace vantok::tui::layout::engine::detail
