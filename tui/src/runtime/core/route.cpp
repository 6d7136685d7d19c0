/*
 * Turns a path into the chain of widgets from the root down to its target, each frame with its
 * widget, path and ids. A target that is not there in full gives the frames down to the deepest
 * match, so a lookup leaves at least the root in the route.
 */
#include "vantok/tui/runtime/core/route.hpp"

#include <algorithm>

namespace vantok::tui::core {

namespace {

// An index counts the children first and then the retained ones: with three children, index 4 is
// the second retained child. The first test rules out smaller indices, so the subtraction cannot
// wrap.
const Widget* child_at(const Widget& parent, const IdSegment& segment, bool include_retained) {
  std::span<const WidgetBox> children = parent.children();
  std::span<const WidgetBox> retained =
      include_retained ? parent.retained_children() : std::span<const WidgetBox>();
  if (segment.is_index()) {
    const std::size_t i = segment.as_index();
    if (i < children.size()) return children[i].get();
    if (i - children.size() < retained.size()) return retained[i - children.size()].get();
    return nullptr;
  }
  for (auto list : {children, retained}) {
    for (const WidgetBox& child : list) {
      if (child->key() == segment.as_key()) return child.get();
    }
  }
  return nullptr;
}

}  // namespace

std::vector<RouteFrame> find_widget_by_path(const Widget& root, const std::optional<WidgetPath>& target,
                                            bool include_retained) {
  std::vector<RouteFrame> route;
  find_widget_by_path(root, target, include_retained, route);
  return route;
}

void find_widget_by_path(const Widget& root, const std::optional<WidgetPath>& target, bool include_retained,
                         std::vector<RouteFrame>& route) {
  route.clear();
  route.push_back(RouteFrame{&root, {}, {}, {}});
  if (!target) return;
  for (const IdSegment& segment : target->segments()) {
    // This reference holds only until the push below, which may move the frames; what the new
    // frame needs is read from it before that.
    const RouteFrame& last = route.back();
    const Widget* child = child_at(*last.widget, segment, include_retained);
    if (child == nullptr) break;
    WidgetId::Descended ids = WidgetId::descend(last.id, last.keyed_id, segment);
    route.push_back(RouteFrame{child, last.path.with_segment(segment), std::move(ids.id), std::move(ids.keyed_id)});
  }
}

// Keeps the frames at or below the path and drops its ancestors.
void retain_under_path(std::vector<RouteFrame>& route, const WidgetPath& path) {
  std::erase_if(route, [&](const RouteFrame& frame) { return !frame.path.starts_with(path); });
}

}  // namespace vantok::tui::core
