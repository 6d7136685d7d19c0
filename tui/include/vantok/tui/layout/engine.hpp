#pragma once
// The layout engine: CSS flexible-box and grid layout for one container whose
// children are leaves. Containers of the widget tree describe themselves and
// their children in CSS terms, the engine resolves the boxes in floating-point
// cells and rounds their edges to whole cells. A measure callback answers the
// content size of leaves that have no definite size.
//
// Only what the framework's containers hand over is offered: a flex container
// is single-line (no wrapping) and a grid places every item automatically,
// row by row, in one cell. Minimum sizes are always given as lengths, so the
// engine never needs a leaf's min-content size.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace vantok::tui::layout::engine {

template <class T>
struct Size {
  T width{};
  T height{};
  friend bool operator==(const Size&, const Size&) = default;
};

struct Point {
  float x = 0;
  float y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

// A preferred size: auto, a length in cells, or a fraction of the containing
// block (1.0 is 100%).
struct Dimension {
  enum class Kind : std::uint8_t { Auto, Length, Percent };
  Kind kind = Kind::Auto;
  float value = 0;

  static constexpr Dimension automatic() { return {}; }
  static constexpr Dimension length(float cells) { return {Kind::Length, cells}; }
  static constexpr Dimension percent(float fraction) { return {Kind::Percent, fraction}; }
  friend bool operator==(const Dimension&, const Dimension&) = default;
};

// The space a leaf is measured in, per axis: a definite number of cells, or
// unlimited (the leaf answers its max-content size).
struct AvailableSpace {
  std::optional<float> cells;

  static constexpr AvailableSpace definite(float v) { return {v}; }
  static constexpr AvailableSpace max_content() { return {}; }
  friend bool operator==(const AvailableSpace&, const AvailableSpace&) = default;
};

// The values are the framework's one-byte encodings of these properties.
enum class FlexDirection : std::uint8_t { Column = 0, Row = 1 };

enum class AlignItems : std::uint8_t { Start = 0, End, FlexStart, FlexEnd, Center, Baseline, Stretch };

enum class JustifyContent : std::uint8_t {
  Start = 0, End, FlexStart, FlexEnd, Center, Stretch, SpaceBetween, SpaceEvenly, SpaceAround,
};

// One grid track: minmax(n, n), minmax(0, x fr) or auto.
struct TrackSizing {
  enum class Kind : std::uint8_t { Fixed, Fraction, Auto };
  Kind kind = Kind::Auto;
  float value = 0;

  static constexpr TrackSizing fixed(float cells) { return {Kind::Fixed, cells}; }
  static constexpr TrackSizing fraction(float fr) { return {Kind::Fraction, fr}; }
  static constexpr TrackSizing automatic() { return {}; }
  friend bool operator==(const TrackSizing&, const TrackSizing&) = default;
};

// A leaf: a flex item or a grid item. Margins, padding and borders are zero,
// the flex basis is auto.
struct ItemStyle {
  Size<Dimension> size;
  Size<float> min_size;                        // min-width, min-height
  Size<std::optional<float>> max_size;         // none is auto
  float flex_grow = 0;
  float flex_shrink = 1;
};

// A single-line flex container of a definite size.
struct FlexStyle {
  FlexDirection direction = FlexDirection::Row;
  Size<float> size;
  Size<float> gap;  // column gap, row gap
  std::optional<AlignItems> align_items;
  std::optional<JustifyContent> justify_content;
};

// A grid container of a definite size. Rows beyond the template are implicit
// auto rows; an empty column template gives one implicit auto column.
struct GridStyle {
  Size<float> size;
  std::vector<TrackSizing> columns;
  std::vector<TrackSizing> rows;
  Size<float> gap;  // column gap, row gap
  std::optional<AlignItems> align_items;    // vertical, within the cell
  std::optional<AlignItems> justify_items;  // horizontal, within the cell
};

struct NodeId {
  std::uint32_t index = 0;
  friend bool operator==(const NodeId&, const NodeId&) = default;
};

// A node's box relative to its container's content box, rounded to cells
// after `Tree::compute_layout`.
struct Layout {
  Point location;
  Size<float> size;
  friend bool operator==(const Layout&, const Layout&) = default;
};

class LayoutError {
 public:
  enum class Kind : std::uint8_t { ChildIndexOutOfBounds, InvalidParentNode, InvalidChildNode, InvalidInputNode };

  static LayoutError child_index_out_of_bounds(NodeId parent, std::size_t index, std::size_t count) {
    return {Kind::ChildIndexOutOfBounds, parent, index, count};
  }
  static LayoutError invalid_parent_node(NodeId node) { return {Kind::InvalidParentNode, node, 0, 0}; }
  static LayoutError invalid_child_node(NodeId node) { return {Kind::InvalidChildNode, node, 0, 0}; }
  static LayoutError invalid_input_node(NodeId node) { return {Kind::InvalidInputNode, node, 0, 0}; }

  Kind kind() const { return kind_; }
  NodeId node() const { return node_; }
  std::size_t child_index() const { return child_index_; }
  std::size_t child_count() const { return child_count_; }
  friend bool operator==(const LayoutError&, const LayoutError&) = default;

 private:
  LayoutError(Kind kind, NodeId node, std::size_t index, std::size_t count)
      : kind_(kind), node_(node), child_index_(index), child_count_(count) {}

  Kind kind_;
  NodeId node_;
  std::size_t child_index_;
  std::size_t child_count_;
};

template <class T>
using Result = std::expected<T, LayoutError>;

// A non-owning reference to a callable object (not a plain function), so that
// measuring costs no allocation.
template <class>
class FunctionRef;

template <class R, class... Args>
class FunctionRef<R(Args...)> {
 public:
  template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, FunctionRef> && !std::is_function_v<std::remove_reference_t<F>> &&
             std::is_invocable_r_v<R, F&, Args...>)
  FunctionRef(F&& f) noexcept  // NOLINT: implicit on purpose, like a function pointer
      : object_(const_cast<void*>(static_cast<const void*>(std::addressof(f)))),
        call_([](void* object, Args... args) -> R {
          return std::invoke(*static_cast<std::remove_reference_t<F>*>(object), std::forward<Args>(args)...);
        }) {}

  R operator()(Args... args) const { return call_(object_, std::forward<Args>(args)...); }

 private:
  void* object_;
  R (*call_)(void*, Args...);
};

// The measure callback: the sizes already fixed by the engine (known), the
// space available per axis and the leaf's context. Answers the content size.
using MeasureFn = FunctionRef<Size<float>(Size<std::optional<float>> known, Size<AvailableSpace> available,
                                          std::optional<std::size_t> context)>;

// The nodes of one layout computation: leaves and the containers over them.
class Tree {
 public:
  explicit Tree(std::size_t capacity = 16);

  NodeId new_leaf(const ItemStyle& style, std::optional<std::size_t> context = std::nullopt);
  // Each child must be a leaf of this tree without a container yet.
  Result<NodeId> new_flex(const FlexStyle& style, std::span<const NodeId> children);
  Result<NodeId> new_grid(GridStyle style, std::span<const NodeId> children);

  // Lays out a container and its leaves; the boxes are rounded to cells.
  Result<void> compute_layout(NodeId container, MeasureFn measure);

  Result<Layout> layout(NodeId node) const;
  Result<std::size_t> child_count(NodeId parent) const;
  Result<NodeId> child_at_index(NodeId parent, std::size_t index) const;

 private:
  struct Node {
    std::variant<ItemStyle, FlexStyle, GridStyle> style;
    std::optional<std::size_t> context;
    std::vector<NodeId> children;
    bool has_parent = false;
    Layout layout;
  };

  bool contains(NodeId id) const { return id.index < nodes_.size(); }
  Result<NodeId> new_container(std::variant<ItemStyle, FlexStyle, GridStyle> style, std::span<const NodeId> children);

  std::vector<Node> nodes_;
};

}  // namespace vantok::tui::layout::engine
