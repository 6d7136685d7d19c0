/*
 * Holds the tree as plain owned values and shows it through a flat list: `visible_rows` walks the
 * entries with the set of expanded ids and yields the lines. The widget's methods are const, so
 * folding changes the stored set of ids and leaves the entries alone. User actions go out to the
 * app through the handlers.
 */
#pragma once
// A tree list of entries indented by depth, with folders that expand and
// collapse, and lazy folders whose children the app loads on request. The
// explorer never touches a file system: the app hands it the tree.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "vantok/tui/drawing.hpp"
#include "vantok/tui/message.hpp"
#include "vantok/tui/text.hpp"
#include "vantok/tui/theme_style.hpp"
#include "vantok/tui/widget.hpp"
#include "vantok/tui/widgets/collections/selection.hpp"

namespace vantok::tui {

// `LazyFolder` is a kind of its own because an empty `children` list cannot tell a folder with
// nothing in it from one whose children have yet to be supplied.
enum class EntryKind : std::uint8_t { Leaf = 0, Folder = 1, LazyFolder = 2 };

// The three factories fill this aggregate by position (id, label, children, disabled, kind), so a
// field added or moved here needs the same change in each of them.
struct ExplorerEntry {
  std::string id;
  std::string label;
  std::vector<ExplorerEntry> children;
  bool disabled = false;
  EntryKind kind = EntryKind::Leaf;

  static ExplorerEntry leaf(std::string id, std::string label) {
    return ExplorerEntry{std::move(id), std::move(label), {}, false, EntryKind::Leaf};
  }
  static ExplorerEntry folder(std::string id, std::string label, std::vector<ExplorerEntry> children) {
    return ExplorerEntry{std::move(id), std::move(label), std::move(children), false, EntryKind::Folder};
  }
  static ExplorerEntry lazy_folder(std::string id, std::string label) {
    return ExplorerEntry{std::move(id), std::move(label), {}, false, EntryKind::LazyFolder};
  }
};

struct FileExplorerState {
  static constexpr std::string_view type_name =
      "vantok_tui::widgets::collections::file_explorer::FileExplorerState";
  SelectionSet selected;
  std::optional<std::string> active;
  // One flat set serves the whole tree, so ids must be unique across all levels: two folders with
  // the same id would open and close together.
  std::unordered_set<std::string> expanded;
  // The only position among these fields; the others hold ids. Collapsing a folder shortens the
  // list, so a stored offset can lie past the new end.
  std::size_t scroll = 0;
};

// One line of the flattened tree.
struct ExplorerRow {
  // The views borrow from the entries given to `visible_rows`, so a row must not outlive them or
  // be used after they change. With only `a` expanded in a tree a > b > c, the rows are `a` and
  // `b`; `c` appears once `b` is expanded too.
  std::string_view id;
  std::string_view label;
  std::optional<std::string_view> parent;
  std::size_t depth = 0;
  bool expanded = false;
  bool disabled = false;
  EntryKind kind = EntryKind::Leaf;
};

class FileExplorer final : public WidgetOf<FileExplorer> {
 public:
  FileExplorer() = default;
  explicit FileExplorer(std::vector<ExplorerEntry> entries) : entries(std::move(entries)) {}

  void render(Chunk& chunk, const RenderCtx& ctx) const override;
  void handle_event(const Event& event, EventCtx& ctx) const override;
  SizeSpec size_spec() const override;
  MeasuredSize measure(AvailableSize available, const LayoutCtx&) const override;
  FocusPolicy focus_policy() const override;
  std::optional<std::string_view> key() const override;

  // Depth first, pre-order; the children of expanded ids follow their entry.
  static std::vector<ExplorerRow> visible_rows(const std::vector<ExplorerEntry>& entries,
                                               const std::unordered_set<std::string>& expanded);

  std::vector<ExplorerEntry> entries;
  std::optional<std::string> stable_key;
  Handler<std::string> on_highlight;
  Handler<std::string> on_open;
  Handler<std::string> on_expand;
  Handler<std::vector<std::string>> on_selection_change;
  std::uint16_t height = 12;
  bool disabled = false;
  bool multi_select = false;
  std::optional<BorderKind> border = BorderKind::Plain;
  std::optional<ThemeStyle> style;
  std::optional<ThemeStyle> focus_style;

 private:
  void handle_key(const render::KeyEvent& key, EventCtx& ctx, std::size_t page) const;
};

}  // namespace vantok::tui
