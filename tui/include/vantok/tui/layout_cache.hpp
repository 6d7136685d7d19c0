#pragma once
// The per-runtime memo of resolved layouts: per widget path, the rectangle a
// widget was last laid out in and the resulting node. A second request for
// the same path and rectangle costs one lookup. Its owner clears it whenever
// layouts may have changed (rebuild, theme change, a relayout request).

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>

#include "vantok/tui/borrow.hpp"
#include "vantok/tui/flat_table.hpp"
#include "vantok/tui/layout_ctx.hpp"
#include "vantok/tui/layout_node.hpp"
#include "vantok/tui/widget.hpp"

namespace vantok::tui {

using SharedLayoutNode = std::shared_ptr<const LayoutNode>;

// `node` shared; every node that places nothing and carries no data is the
// same shared value.
SharedLayoutNode share_layout(LayoutNode node);

class LayoutCache {
 public:
  // The layout of `widget` (whose path `ctx` holds) for `area`. A miss lays
  // the widget out, then resolves its placed children before storing it.
  SharedLayoutNode resolve(const Widget& widget, const Rect& area, const LayoutCtx& ctx);
  // The stored node of `path` for `area` (a hit), or none.
  SharedLayoutNode cached(const WidgetPath& path, const Rect& area);
  void clear();

  std::uint64_t hits() const { return hits_; }
  std::uint64_t misses() const { return misses_; }
  std::size_t size() const { return entries_.borrow()->size(); }
  // The node stored for `path` and `area`, or none; counts neither a hit nor
  // a miss.
  SharedLayoutNode peek(const WidgetPath& path, const Rect& area) const;
  // The rectangle the entry of `path` was computed for.
  std::optional<Rect> area_of(const WidgetPath& path) const;

 private:
  // A miss: `ctx` holds the widget's path and is restored on return.
  SharedLayoutNode lay_out(const Widget& widget, const Rect& area, LayoutCtx& ctx);

  struct Entry {
    Rect area;
    SharedLayoutNode node;
  };

  std::uint64_t misses_ = 0;
  std::uint64_t hits_ = 0;
  BorrowCell<FlatMap<WidgetPath, Entry>> entries_;
};

}  // namespace vantok::tui
