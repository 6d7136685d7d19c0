#pragma once
// Routes: the widgets from the root down along a path, each with its path
// and identities, as event delivery and capture notices walk them.

#include <optional>
#include <vector>

#include "vantok/tui/widget.hpp"
#include "vantok/tui/widget_path.hpp"

namespace vantok::tui::core {

struct RouteFrame {
  const Widget* widget;
  WidgetPath path;
  WidgetId id;
  WidgetId keyed_id;
};

// Never empty: the root's frame, then one frame per segment of `target` as
// far as it resolves (key segments by `Widget::key`, index segments by
// position; retained children only when asked for, after the children).
std::vector<RouteFrame> find_widget_by_path(const Widget& root, const std::optional<WidgetPath>& target,
                                            bool include_retained);
// The same into `route`, whose earlier frames are dropped (its capacity stays).
void find_widget_by_path(const Widget& root, const std::optional<WidgetPath>& target, bool include_retained,
                         std::vector<RouteFrame>& route);
// Keeps the frames at or under `path`, in order.
void retain_under_path(std::vector<RouteFrame>& route, const WidgetPath& path);

}  // namespace vantok::tui::core
