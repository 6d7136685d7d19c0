/*
 * Builds widget ids one segment at a time and prints paths and ids as readable chains. A key
 * segment restarts the id from the nearest keyed ancestor, so the indexes between them drop out.
 */
#include "vantok/tui/widget_path.hpp"

#include <functional>

#include "vantok/render/text.hpp"

namespace vantok::tui {

std::size_t IdSegment::key_hash() const { return std::hash<std::string_view>{}(as_key()) * 2 + 1; }

// With parent id [a, 0] and keyed id [a], index 2 gives id [a, 0, 2] and leaves the keyed id at
// [a], while key b gives [a, b] for both.
WidgetId::Descended WidgetId::descend(const WidgetId& parent_id, const WidgetId& parent_keyed, IdSegment segment) {
  if (segment.is_index()) {
    return {parent_id.with_segment(std::move(segment)), parent_keyed};
  }
  WidgetId id = parent_keyed.with_segment(std::move(segment));
  WidgetId keyed = id;
  return {std::move(id), std::move(keyed)};
}

std::string to_string(const IdSegment& segment) {
  if (segment.is_index()) return fmt::format("{}", segment.as_index());
  return render::text::escape_debug(segment.as_key(), '"');
}

namespace {

template <class Chain>
std::string chain_to_string(const Chain& chain) {
  std::string out(Chain::kind);
  out += '[';
  bool first = true;
  for (const IdSegment& s : chain.segments()) {
    if (!first) out += " \u2192 ";
    first = false;
    out += to_string(s);
  }
  out += ']';
  return out;
}

}  // namespace

std::string to_string(const WidgetPath& path) { return chain_to_string(path); }
std::string to_string(const WidgetId& id) { return chain_to_string(id); }

}  // namespace vantok::tui
