/*
 * Checks the layout engine's flex and grid arithmetic in terminal cells. Table cases pair a
 * container style and a list of leaves with expected boxes; flex() and grid() pass them to run(),
 * which builds a new tree, lays it out with measure_content() as the measuring callback and reads
 * the boxes back in leaf order. Three single tests then drive the tree directly, for the arguments
 * the callback receives, the rounding of edges and the errors returned for wrong nodes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "vantok/tui/layout/engine.hpp"

namespace vantok::tui::layout::engine {
namespace {

// A leaf's rounded box as whole cells: x, y, width, height.
struct Box {
  int x, y, w, h;
  friend bool operator==(const Box&, const Box&) = default;
  friend std::ostream& operator<<(std::ostream& os, const Box& b) {
    return os << "(" << b.x << ", " << b.y << ", " << b.w << ", " << b.h << ")";
  }
};

// A leaf and the content it answers when measured: a text of `chars` cells
// that wraps at the available (or known) width, or a fixed content size.
struct Leaf {
  ItemStyle style;
  float content_width = 0;
  float content_height = 0;
  int chars = 0;
};

// A side the engine already knows is returned unchanged; the leaf fills in just the missing ones.
// A text of 20 chars under a known width of 8 gives ceil(20 / 8) = 3 lines, and with neither a
// known nor a limited width it gives one line of 20.
Size<float> measure_content(const Leaf& leaf, Size<std::optional<float>> known, Size<AvailableSpace> available) {
  if (leaf.chars == 0) {
    return {known.width.value_or(leaf.content_width), known.height.value_or(leaf.content_height)};
  }
  float width = static_cast<float>(leaf.chars);
  if (known.width) {
    width = *known.width;
  } else if (available.width.cells) {
    width = std::min(width, *available.width.cells);
  }
  // A zero width answers zero lines, which keeps the division from producing infinity.
  const float lines = width > 0 ? std::ceil(static_cast<float>(leaf.chars) / width) : 0;
  return {width, known.height.value_or(lines)};
}

// add_container gets the tree and the leaf ids in order, and returns the new container's id or an
// error.
template <class AddContainer>
std::vector<Box> run(const std::vector<Leaf>& leaves, AddContainer add_container) {
  Tree tree;
  std::vector<NodeId> ids;
  // The index stored with each leaf is its measuring context; the callback below uses it to find
  // the Leaf again.
  for (std::size_t i = 0; i < leaves.size(); ++i) ids.push_back(tree.new_leaf(leaves[i].style, i));
  const Result<NodeId> container = add_container(tree, ids);
  EXPECT_TRUE(container.has_value());
  auto measure = [&](Size<std::optional<float>> known, Size<AvailableSpace> available,
                     std::optional<std::size_t> context) { return measure_content(leaves.at(*context), known, available); };
  EXPECT_TRUE(tree.compute_layout(*container, measure).has_value());
  std::vector<Box> boxes;
  for (NodeId id : ids) {
    const Layout l = *tree.layout(id);
    // The cast drops fractions, so it relies on the engine having rounded already: an edge at -1.5
    // is expected as -2, and a cast alone would give -1.
    boxes.push_back({static_cast<int>(l.location.x), static_cast<int>(l.location.y), static_cast<int>(l.size.width),
                     static_cast<int>(l.size.height)});
  }
  return boxes;
}

std::vector<Box> flex(const FlexStyle& style, const std::vector<Leaf>& leaves) {
  return run(leaves, [&](Tree& tree, const std::vector<NodeId>& ids) { return tree.new_flex(style, ids); });
}

std::vector<Box> grid(const GridStyle& style, const std::vector<Leaf>& leaves) {
  return run(leaves, [&](Tree& tree, const std::vector<NodeId>& ids) { return tree.new_grid(style, ids); });
}

constexpr auto L = Dimension::length;
constexpr auto Auto = Dimension::automatic();
const Dimension Full = Dimension::percent(1.0f);

// The one gap value serves both axes, and the alignments stay unset so that the engine's defaults
// apply.
FlexStyle row(float w, float h, float gap = 0) {
  return FlexStyle{FlexDirection::Row, {w, h}, {gap, gap}, std::nullopt, std::nullopt};
}
FlexStyle column(float w, float h, float gap = 0) {
  return FlexStyle{FlexDirection::Column, {w, h}, {gap, gap}, std::nullopt, std::nullopt};
}
// With SpaceBetween, three items of 2 in 20 cells with gaps of 1 leave 20 - 6 - 2 = 12, so 6 go
// between neighbours on top of the gap and the second item starts at 2 + 6 + 1 = 9. SpaceAround
// gives two items of 2 in 10 cells 1.5 at the ends and 3 between, so they start at 1.5 and 6.5,
// rounded to 2 and 7.
FlexStyle aligned(FlexStyle s, std::optional<AlignItems> a, std::optional<JustifyContent> j = std::nullopt) {
  s.align_items = a;
  s.justify_content = j;
  return s;
}

// An item of a fixed main width, full height (what a row child declaring its
// width gets).
Leaf fixed_width(float w, float shrink = 1) {
  // Minimum and maximum both equal the width, so the item keeps it whatever shrink is; two items
  // of 8 in a row of 10 run past its end.
  return {ItemStyle{{L(w), Full}, {w, 0}, {w, std::nullopt}, 0, shrink}};
}
// Without content the automatic width starts from 0, so the whole row is space to share. Three
// growers in 20 cells would get 6.67 each; with a maximum of 2 the middle one is held there and
// the others split 18 into 9 and 9. When min exceeds max, min wins.
Leaf grower(float grow, std::optional<float> max = std::nullopt, float min = 0) {
  return {ItemStyle{{Auto, Full}, {min, 0}, {max, std::nullopt}, grow, 1}};
}
Leaf sized(Dimension w, Dimension h) { return {ItemStyle{{w, h}, {0, 0}, {}, 0, 1}}; }
// In a column 8 wide, text(3) becomes 8 wide when stretched but stays 3 wide under
// AlignItems::Start.
Leaf text(int chars) {
  Leaf leaf{ItemStyle{{Auto, Auto}, {0, 0}, {}, 0, 1}};
  leaf.chars = chars;
  return leaf;
}
Leaf content(float w, float h) {
  Leaf leaf{ItemStyle{{Auto, Auto}, {0, 0}, {}, 0, 1}};
  leaf.content_width = w;
  leaf.content_height = h;
  return leaf;
}

struct FlexCase {
  // Becomes part of the test's name, so it must be unique in its table and use just letters,
  // digits and underscores.
  const char* name;
  FlexStyle style;
  std::vector<Leaf> leaves;
  std::vector<Box> expected;
};

class FlexTable : public ::testing::TestWithParam<FlexCase> {};

TEST_P(FlexTable, LaysOutLeaves) { EXPECT_EQ(flex(GetParam().style, GetParam().leaves), GetParam().expected); }

// Shrinking is weighted by base size: bases 10 and 20 exceed a row of 15 by 15, and the 1 to 2
// split takes 5 and 10 away, leaving 5 and 10. An item stops at its minimum and the other gives up
// the rest: two items of 8 in 10 cells would reach 5 each, but a minimum of 6 leaves 4. Grow
// factors adding up to less than 1 hand out just that part of the space, so 0.25 of 20 cells is 5.
INSTANTIATE_TEST_SUITE_P(
    Engine, FlexTable,
    ::testing::Values(
        FlexCase{"three_fixed_with_gap",
                 row(20, 3, 1),
                 {fixed_width(5), fixed_width(5), fixed_width(5)},
                 {{0, 0, 5, 3}, {6, 0, 5, 3}, {12, 0, 5, 3}}},
        FlexCase{"thirds_round_edges", row(20, 1), {grower(1), grower(1), grower(1)},
                 {{0, 0, 7, 1}, {7, 0, 6, 1}, {13, 0, 7, 1}}},
        FlexCase{"column_thirds_round_edges", column(1, 20),
                 {{ItemStyle{{Full, Auto}, {}, {}, 1, 1}}, {ItemStyle{{Full, Auto}, {}, {}, 1, 1}},
                  {ItemStyle{{Full, Auto}, {}, {}, 1, 1}}},
                 {{0, 0, 1, 7}, {0, 7, 1, 6}, {0, 13, 1, 7}}},
        FlexCase{"grow_freezes_at_max", row(20, 1), {grower(1), grower(1, 2.0f), grower(1)},
                 {{0, 0, 9, 1}, {9, 0, 2, 1}, {11, 0, 9, 1}}},
        FlexCase{"grow_respects_min_over_max", row(20, 1), {grower(1, 2.0f, 4.0f), grower(1)},
                 {{0, 0, 4, 1}, {4, 0, 16, 1}}},
        FlexCase{"grow_in_proportion", row(12, 1), {grower(1), grower(2)}, {{0, 0, 4, 1}, {4, 0, 8, 1}}},
        FlexCase{"grow_sum_below_one_leaves_space", row(20, 1), {grower(0.25f), grower(0.25f)},
                 {{0, 0, 5, 1}, {5, 0, 5, 1}}},
        FlexCase{"shrink_scaled_by_base", row(15, 1),
                 {{ItemStyle{{L(10), Full}, {}, {}, 0, 1}}, {ItemStyle{{L(20), Full}, {}, {}, 0, 1}}},
                 {{0, 0, 5, 1}, {5, 0, 10, 1}}},
        FlexCase{"shrink_freezes_at_min", row(10, 1),
                 {{ItemStyle{{L(8), Full}, {6, 0}, {}, 0, 1}}, {ItemStyle{{L(8), Full}, {}, {}, 0, 1}}},
                 {{0, 0, 6, 1}, {6, 0, 4, 1}}},
        FlexCase{"no_shrink_overflows", row(10, 1), {fixed_width(8, 0), fixed_width(8, 0)},
                 {{0, 0, 8, 1}, {8, 0, 8, 1}}},
        FlexCase{"content_width_from_measure", row(20, 2), {content(7, 1), grower(1)},
                 {{0, 0, 7, 2}, {7, 0, 13, 2}}},
        FlexCase{"column_measures_height_at_stretched_width", column(8, 10), {text(20), text(3)},
                 {{0, 0, 8, 3}, {0, 3, 8, 1}}},
        FlexCase{"column_start_measures_width_too", aligned(column(8, 10), AlignItems::Start), {text(20), text(3)},
                 {{0, 0, 8, 3}, {0, 3, 3, 1}}},
        FlexCase{"row_center_keeps_content_height", aligned(row(10, 5), AlignItems::Center),
                 {sized(L(2), L(1)), sized(L(2), L(2))}, {{0, 2, 2, 1}, {2, 2, 2, 2}}},
        FlexCase{"row_end", aligned(row(10, 5), AlignItems::FlexEnd), {sized(L(2), L(2))}, {{0, 3, 2, 2}}},
        FlexCase{"row_stretch_fills_height", aligned(row(10, 5), AlignItems::Stretch), {sized(L(2), Auto)},
                 {{0, 0, 2, 5}}},
        FlexCase{"row_baseline_aligns_bottoms", aligned(row(10, 9), AlignItems::Baseline),
                 {sized(L(2), L(2)), sized(L(2), L(4))}, {{0, 2, 2, 2}, {2, 0, 2, 4}}},
        FlexCase{"column_baseline_is_start", aligned(column(10, 9), AlignItems::Baseline), {sized(L(2), L(2))},
                 {{0, 0, 2, 2}}},
        FlexCase{"space_between_with_gaps", aligned(row(20, 1, 1), std::nullopt, JustifyContent::SpaceBetween),
                 {fixed_width(2), fixed_width(2), fixed_width(2)}, {{0, 0, 2, 1}, {9, 0, 2, 1}, {18, 0, 2, 1}}},
        FlexCase{"space_between_single_is_start", aligned(row(20, 1), std::nullopt, JustifyContent::SpaceBetween),
                 {fixed_width(2)}, {{0, 0, 2, 1}}},
        FlexCase{"space_around", aligned(row(10, 1), std::nullopt, JustifyContent::SpaceAround),
                 {fixed_width(2), fixed_width(2)}, {{2, 0, 2, 1}, {7, 0, 2, 1}}},
        FlexCase{"space_evenly", aligned(row(11, 1), std::nullopt, JustifyContent::SpaceEvenly),
                 {fixed_width(2), fixed_width(2)}, {{2, 0, 2, 1}, {7, 0, 2, 1}}},
        FlexCase{"space_evenly_overflow_centres", aligned(row(4, 1), std::nullopt, JustifyContent::SpaceEvenly),
                 {fixed_width(3, 0), fixed_width(3, 0)}, {{-1, 0, 3, 1}, {2, 0, 3, 1}}},
        FlexCase{"center", aligned(row(10, 1, 1), std::nullopt, JustifyContent::Center),
                 {fixed_width(2), fixed_width(2)}, {{3, 0, 2, 1}, {6, 0, 2, 1}}},
        FlexCase{"end", aligned(row(10, 1), std::nullopt, JustifyContent::End), {fixed_width(2)}, {{8, 0, 2, 1}}},
        FlexCase{"stretch_acts_as_start", aligned(row(10, 1), std::nullopt, JustifyContent::Stretch),
                 {fixed_width(2)}, {{0, 0, 2, 1}}},
        FlexCase{"no_items", row(10, 1), {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

GridStyle grid_of(std::vector<TrackSizing> columns, std::vector<TrackSizing> rows, float w, float h, float gap = 0) {
  return GridStyle{{w, h}, std::move(columns), std::move(rows), {gap, gap}, std::nullopt, std::nullopt};
}
constexpr auto F = TrackSizing::fixed;
// Fractions split what fixed tracks and gaps leave: in 20 cells, fixed tracks of 1, 1 and 3 with
// three gaps of 1 leave 12. A negative remainder gives the fraction 0.
constexpr auto Fr = TrackSizing::fraction;
// Beside a fraction, an automatic track keeps its content width; without one it also takes spare
// space, so content 3 beside a fixed 4 in 20 cells becomes 16. Contents 30 and 4 share 20 cells
// until the second is full at 4, leaving 16.
constexpr auto A = TrackSizing::automatic();

struct GridCase {
  const char* name;
  GridStyle style;
  std::vector<Leaf> leaves;
  std::vector<Box> expected;
};

class GridTable : public ::testing::TestWithParam<GridCase> {};

TEST_P(GridTable, LaysOutLeaves) { EXPECT_EQ(grid(GetParam().style, GetParam().leaves), GetParam().expected); }

// align places items vertically in their cells and justify horizontally. Center and End put a 3 by
// 2 item in a 10 by 6 cell at y = (6 - 2) / 2 = 2 and x = 10 - 3 = 7.
GridStyle with_alignment(GridStyle s, std::optional<AlignItems> align, std::optional<AlignItems> justify) {
  s.align_items = align;
  s.justify_items = justify;
  return s;
}

// Leaves fill the grid row by row, and a row the template lacks is added: three leaves in two
// columns make two automatic rows, which share a height of 10 as 5 and 5. Row heights depend on
// column widths, as text(10) in a column of 4 needs ceil(10 / 4) = 3 rows. An item's minimum holds
// even if the tracks overflow: 5 beside a fixed 18 reaches 23 in a grid of 20.
INSTANTIATE_TEST_SUITE_P(
    Engine, GridTable,
    ::testing::Values(
        GridCase{"fixed_columns_with_gap", grid_of({F(4), F(23), F(6)}, {A}, 40, 5, 1),
                 {sized(Auto, Auto), sized(Auto, Auto), sized(Auto, Auto)},
                 {{0, 0, 4, 5}, {5, 0, 23, 5}, {29, 0, 6, 5}}},
        GridCase{"fraction_thirds_round_edges", grid_of({Fr(1), Fr(1), Fr(1)}, {A}, 20, 1),
                 {sized(Auto, Auto), sized(Auto, Auto), sized(Auto, Auto)},
                 {{0, 0, 7, 1}, {7, 0, 6, 1}, {13, 0, 7, 1}}},
        GridCase{"fractions_in_proportion", grid_of({Fr(1.25f), Fr(1)}, {A}, 18, 1),
                 {sized(Auto, Auto), sized(Auto, Auto)}, {{0, 0, 10, 1}, {10, 0, 8, 1}}},
        GridCase{"fraction_sum_below_one", grid_of({Fr(0.25f), Fr(0.25f)}, {A}, 20, 1),
                 {sized(Auto, Auto), sized(Auto, Auto)}, {{0, 0, 5, 1}, {5, 0, 5, 1}}},
        GridCase{"fractions_after_fixed_and_gaps", grid_of({F(1), Fr(1), F(1), F(3)}, {A}, 20, 1, 1),
                 {sized(Auto, Auto), sized(Auto, Auto), sized(Auto, Auto), sized(Auto, Auto)},
                 {{0, 0, 1, 1}, {2, 0, 12, 1}, {15, 0, 1, 1}, {17, 0, 3, 1}}},
        GridCase{"negative_leftover_gives_fraction_nothing", grid_of({F(10), Fr(1)}, {A}, 8, 1),
                 {sized(Auto, Auto), sized(Auto, Auto)}, {{0, 0, 10, 1}, {10, 0, 0, 1}}},
        GridCase{"auto_column_takes_max_content", grid_of({A, Fr(1)}, {A}, 20, 1), {content(6, 1), content(50, 1)},
                 {{0, 0, 6, 1}, {6, 0, 14, 1}}},
        GridCase{"auto_columns_share_space_up_to_limits", grid_of({A, A}, {A}, 20, 1),
                 {content(30, 1), content(4, 1)}, {{0, 0, 16, 1}, {16, 0, 4, 1}}},
        GridCase{"auto_column_keeps_min_contribution", grid_of({A, F(18)}, {A}, 20, 1),
                 {{ItemStyle{{Auto, Auto}, {5, 0}, {}, 0, 1}, 9, 1}, sized(Auto, Auto)}, {{0, 0, 5, 1}, {5, 0, 18, 1}}},
        GridCase{"auto_column_stretches_without_fractions", grid_of({A, F(4)}, {A}, 20, 1),
                 {content(3, 1), sized(Auto, Auto)}, {{0, 0, 16, 1}, {16, 0, 4, 1}}},
        GridCase{"implicit_auto_rows_stretch", grid_of({Fr(1), Fr(1)}, {A}, 10, 10),
                 {content(1, 1), content(1, 1), content(1, 1)}, {{0, 0, 5, 5}, {5, 0, 5, 5}, {0, 5, 5, 5}}},
        GridCase{"auto_row_height_from_wrapped_text", grid_of({F(4)}, {A, Fr(1)}, 4, 10), {text(10), text(1)},
                 {{0, 0, 4, 3}, {0, 3, 4, 7}}},
        GridCase{"fixed_and_fraction_rows", grid_of({Fr(1)}, {F(1), Fr(1), F(1)}, 5, 10),
                 {sized(Auto, Auto), sized(Auto, Auto), sized(Auto, Auto)},
                 {{0, 0, 5, 1}, {0, 1, 5, 8}, {0, 9, 5, 1}}},
        GridCase{"empty_column_template_is_one_column", grid_of({}, {}, 6, 4), {content(2, 1), content(2, 1)},
                 {{0, 0, 6, 2}, {0, 2, 6, 2}}},
        GridCase{"items_aligned_in_cells",
                 with_alignment(grid_of({F(10), F(10)}, {F(6)}, 20, 6), AlignItems::Center, AlignItems::End),
                 {sized(L(3), L(2)), content(4, 1)}, {{7, 2, 3, 2}, {16, 3, 4, 1}}},
        GridCase{"baseline_aligns_bottoms_in_row",
                 with_alignment(grid_of({F(5), F(5)}, {F(6)}, 10, 6), AlignItems::Baseline, std::nullopt),
                 {sized(Auto, L(2)), sized(Auto, L(4))}, {{0, 2, 5, 2}, {5, 0, 5, 4}}},
        GridCase{"definite_size_not_stretched", grid_of({F(10)}, {F(4)}, 10, 4), {sized(L(3), L(1))},
                 {{0, 0, 3, 1}}},
        GridCase{"stretch_respects_max",
                 grid_of({F(10)}, {F(4)}, 10, 4),
                 {{ItemStyle{{Auto, Auto}, {}, {6.0f, 2.0f}, 0, 1}}}, {{0, 0, 6, 2}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The row is 30 by 4 and the child has automatic width and full height. Its width is asked for
// without a limit, while the height is already known as 4, so the answered height of 1 is
// overruled and the leaf ends as 5 by 4.
TEST(Engine, MeasureSeesMaxContentMainAndDefiniteCross) {
  Tree tree;
  const NodeId leaf = tree.new_leaf(ItemStyle{{Auto, Full}, {}, {}, 0, 1}, 0);
  const NodeId root = *tree.new_flex(row(30, 4), std::vector{leaf});
  std::vector<std::pair<Size<std::optional<float>>, Size<AvailableSpace>>> calls;
  auto measure = [&](Size<std::optional<float>> known, Size<AvailableSpace> available, std::optional<std::size_t>) {
    calls.emplace_back(known, available);
    return Size<float>{5, 1};
  };
  ASSERT_TRUE(tree.compute_layout(root, measure).has_value());
  // This has to stop the test on a mismatch, because calls[0] is read next.
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].first, (Size<std::optional<float>>{std::nullopt, 4.0f}));
  EXPECT_EQ(calls[0].second, (Size<AvailableSpace>{AvailableSpace::max_content(), AvailableSpace::definite(4)}));
  EXPECT_EQ(*tree.layout(leaf), (Layout{{0, 0}, {5, 4}}));
  EXPECT_EQ(*tree.layout(root), (Layout{{0, 0}, {30, 4}}));
}

// A box's size is the distance between its rounded edges, not its own rounded size. Two items of
// 2.5 would otherwise both become 3 and exceed the 5 cells, and the item of 5 that runs from -2 to
// 4 after rounding is 6 wide.
TEST(Engine, RoundsEdgesHalfAwayFromZero) {
  // Two halves of 5 cells: the shared edge at 2.5 rounds up.
  EXPECT_EQ(flex(row(5, 1), {grower(1), grower(1)}), (std::vector<Box>{{0, 0, 3, 1}, {3, 0, 2, 1}}));
  // Centred overflow: the edges at -1.5 and 3.5 round away from zero.
  EXPECT_EQ(flex(aligned(row(2, 1), std::nullopt, JustifyContent::Center), {fixed_width(5, 0)}),
            (std::vector<Box>{{-2, 0, 6, 1}}));
}

// A node can have one parent at most, so a child already placed, or listed twice, is refused, and
// the error names that node.
TEST(Engine, ReportsNodeErrors) {
  Tree tree;
  const NodeId a = tree.new_leaf({});
  const NodeId b = tree.new_leaf({});
  const NodeId root = *tree.new_flex(row(1, 1), std::vector{a});
  const NodeId unknown{99};

  EXPECT_EQ(tree.new_flex(row(1, 1), std::vector{a}).error(), LayoutError::invalid_child_node(a));
  // b would be accepted, but root is a container and is refused as a child even though it has no
  // parent.
  EXPECT_EQ(tree.new_grid({}, std::vector{b, root}).error(), LayoutError::invalid_child_node(root));
  EXPECT_EQ(tree.new_flex(row(1, 1), std::vector{b, b}).error(), LayoutError::invalid_child_node(b));
  // A refused list leaves its leaves free.
  EXPECT_TRUE(tree.new_flex(row(1, 1), std::vector{b}).has_value());

  auto measure = [](Size<std::optional<float>>, Size<AvailableSpace>, std::optional<std::size_t>) {
    return Size<float>{};
  };
  // Layout has to start from a container; an existing leaf gets the same kind of error as an
  // unknown id.
  EXPECT_EQ(tree.compute_layout(a, measure).error(), LayoutError::invalid_input_node(a));
  EXPECT_EQ(tree.compute_layout(unknown, measure).error(), LayoutError::invalid_input_node(unknown));
  EXPECT_EQ(tree.layout(unknown).error(), LayoutError::invalid_input_node(unknown));
  EXPECT_EQ(tree.child_count(unknown).error(), LayoutError::invalid_parent_node(unknown));
  EXPECT_EQ(*tree.child_at_index(root, 0), a);
  EXPECT_EQ(tree.child_at_index(root, 3).error(), LayoutError::child_index_out_of_bounds(root, 3, 1));
}

}  // namespace
}  // namespace vantok::tui::layout::engine
