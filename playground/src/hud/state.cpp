#include "hud/state.hpp"

#include <utility>

#include <fmt/format.h>

#include "common/outside_text.hpp"
#include "hud/directory.hpp"
#include "vantok/render/text.hpp"

namespace vantok::playground::hud {
namespace {

bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

std::vector<HudTask> tasks_from(const std::vector<std::string>& labels) {
  std::vector<HudTask> tasks;
  tasks.reserve(labels.size());
  for (const std::string& label : labels) tasks.push_back({label, false});
  return tasks;
}

// The last component, or the whole path when it has none ("/", "..").
std::string_view last_component(std::string_view path) {
  std::string_view trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.remove_suffix(1);
  const std::size_t slash = trimmed.rfind('/');
  const std::string_view leaf = slash == std::string_view::npos ? trimmed : trimmed.substr(slash + 1);
  if (leaf.empty() || leaf == "..") return path;
  return leaf;
}

// An invisible control of text (a zero-width space, a byte order mark, a
// direction override): no grapheme joins it, not even a combining mark after
// it, and a cell cannot show it.
bool is_format_control(char32_t c) {
  render::text::GraphemeBreaker breaker;
  breaker.starts_cluster(c);
  return breaker.starts_cluster(0x0301);
}

// A label as the checklist shows it: a control character in it is shown
// escaped, never drawn, dropped or sent to the terminal.
std::string shown_label(std::string_view label) {
  const std::string escaped = outside_text(label, kUnquoted);
  std::string shown;
  shown.reserve(escaped.size());
  for (std::string_view rest = escaped; !rest.empty();) {
    const auto [c, length] = render::text::decode(rest);
    if (is_format_control(c)) {
      shown += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(c));
    } else {
      shown += rest.substr(0, length);
    }
    rest.remove_prefix(length);
  }
  return shown;
}

std::vector<std::string> shown_labels(const std::vector<std::string>& labels) {
  std::vector<std::string> shown;
  shown.reserve(labels.size());
  for (const std::string& label : labels) shown.push_back(shown_label(label));
  return shown;
}

}  // namespace

HudState::HudState(std::string root, HudTab tab, std::vector<std::string> labels)
    : task_labels(labels.empty() ? default_task_labels() : shown_labels(labels)), tab(tab) {
  tasks = tasks_from(task_labels);
  nodes.push_back({std::nullopt, std::move(root), true});
  // Left unloaded on failure: expanding the root in the tree retries and
  // reports the error.
  (void)expand(0);
}

std::expected<void, IoError> HudState::expand(std::size_t index) {
  if (index >= nodes.size() || nodes[index].children || !nodes[index].is_dir) return {};
  std::expected<std::vector<DirectoryEntry>, IoError> entries = list_directory(nodes[index].path);
  if (!entries) return std::unexpected(std::move(entries.error()));
  const std::size_t start = nodes.size();
  for (DirectoryEntry& entry : *entries) nodes.push_back({std::nullopt, std::move(entry.path), entry.is_dir});
  nodes[index].children = HudNode::Range{start, nodes.size()};
  return {};
}

tui::ExplorerEntry HudState::tree_item(std::size_t index) const {
  const HudNode& node = nodes[index];
  tui::ExplorerEntry item{std::to_string(index), node_label(node), {}, false, tui::EntryKind::Leaf};
  if (node.children) {
    item.kind = tui::EntryKind::Folder;
    item.children.reserve(node.children->end - node.children->start);
    for (std::size_t i = node.children->start; i < node.children->end; ++i) item.children.push_back(tree_item(i));
  } else if (node.is_dir) {
    item.kind = tui::EntryKind::LazyFolder;
  }
  return item;
}

std::string node_label(const HudNode& node) {
  std::string_view rest = last_component(node.path);
  std::string label;
  label.reserve(rest.size());
  while (!rest.empty()) {
    const auto [c, length] = render::text::decode(rest);
    if (!is_control(c)) render::text::append_utf8(label, c);
    rest.remove_prefix(length);
  }
  return label;
}

std::string truncate_chars(std::string_view text, std::size_t max) {
  // Byte offset after `n` scalars, or npos when the text has no more than n.
  const auto offset_after = [text](std::size_t n) {
    std::string_view rest = text;
    for (std::size_t i = 0; i < n; ++i) {
      if (rest.empty()) return std::string_view::npos;
      rest.remove_prefix(render::text::decode(rest).second);
    }
    return rest.empty() ? std::string_view::npos : text.size() - rest.size();
  };
  if (offset_after(max) == std::string_view::npos) return std::string(text);
  if (max == 0) return {};
  std::string out(text.substr(0, offset_after(max - 1)));
  out += "…";
  return out;
}

bool is_printable_utf8(std::string_view text) {
  if (!render::text::is_valid_utf8(text)) return false;
  while (!text.empty()) {
    const auto [c, length] = render::text::decode(text);
    if (is_control(c)) return false;
    text.remove_prefix(length);
  }
  return true;
}

}  // namespace vantok::playground::hud
