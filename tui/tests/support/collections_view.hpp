/*
 * Builds a widget tree from a Model and folds the messages it sends back into that Model. The view
 * picks one page by the current tab, and nearly every handler turns what happened into a string,
 * which update splits at its first colon and applies. The next view then shows the change, so
 * state the app must remember belongs in Model and not in the widgets built here. A caller fills
 * in root, wraps the Model in a builder and passes that to build, which adds the key commands and
 * joins view to update.
 */
#pragma once
// The collections toy app: tabs switch between a data table with a filter
// field, an explorer over a directory on disk, two text fields and a toggle;
// Ctrl+P opens a command palette. The headless scripts step it and the tmux
// test runs it, so both see one app. Messages are "name:argument" strings.

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "vantok/tui/layout/grid.hpp"
#include "vantok/tui/layout/portal.hpp"
#include "vantok/tui/runtime/runtime.hpp"
#include "vantok/tui/widgets/collections/data_table.hpp"
#include "vantok/tui/widgets/collections/file_explorer.hpp"
#include "vantok/tui/widgets/controls/text_input.hpp"
#include "vantok/tui/widgets/controls/toggle.hpp"
#include "vantok/tui/widgets/label.hpp"
#include "vantok/tui/widgets/navigation/command_palette.hpp"
#include "vantok/tui/widgets/navigation/tabs.hpp"

namespace vantok::testing::collections {

namespace fs = std::filesystem;
using namespace vantok::tui;

// The fields that widgets edit are handed back to them on each view, so a handler's change shows
// up only once update has stored it.
struct Model {
  fs::path root;
  std::string tab = "table";
  std::string filter;
  // Empty means no sort is asked for; the "sort" message fills and clears it.
  std::optional<std::string> sort_column;
  bool descending = false;
  std::string name;
  std::string secret;
  bool dark = false;
  bool palette = false;
  // Children of the folders the explorer asked for, by id (the path
  // relative to `root`).
  std::map<std::string, std::vector<ExplorerEntry>> loaded;
  // Every message update has handled, oldest first and in full; the status line shows the last
  // one.
  std::vector<std::string> seen;
};
using Rt = Runtime<Model, std::string>;

// The first cell doubles as the first field of the row. "Beta" and "beta" differ only in case, so
// a comparison that ignores case would confuse them. Sizes are text, not numbers.
inline std::vector<TableRow> table_rows() {
  const std::vector<std::vector<std::string>> cells{
      {"alpha", "12", "file"}, {"Beta", "3", "dir"},  {"gamma", "7", "file"},
      {"beta", "5", "file"},   {"delta", "40", "dir"}, {"epsilon", "1", "file"}};
  std::vector<TableRow> rows;
  for (const auto& row : cells) rows.push_back(TableRow{row[0], row, false});
  return rows;
}

// One level of a directory, folders first, each part sorted by name;
// folders stay lazy until loaded.
inline std::vector<ExplorerEntry> list_directory(const Model& m, const std::string& id) {
  std::vector<std::pair<bool, fs::path>> names;
  std::error_code error;
  // An empty id stands for the root itself. With the error code overload a directory that can't be
  // opened gives an end iterator, so the loop is skipped and the listing comes back empty.
  for (const auto& item : fs::directory_iterator(id.empty() ? m.root : m.root / id, error)) {
    names.emplace_back(!item.is_directory(), item.path().filename());
  }
  // The flag is true for anything but a directory, and false sorts before true, which puts folders
  // first; the name decides within each part.
  std::ranges::sort(names);
  std::vector<ExplorerEntry> out;
  for (const auto& [file, name] : names) {
    // Ids are built without a leading slash: "src" at the root, then "src/main.c" below it. They
    // must match the keys update uses in `loaded`.
    const std::string child = id.empty() ? name.string() : id + "/" + name.string();
    if (file) {
      out.push_back(ExplorerEntry::leaf(child, name.string()));
    } else if (const auto it = m.loaded.find(child); it != m.loaded.end()) {
      // These children are the listing stored when the folder was last expanded, while the level
      // being listed here is read from disk anew.
      out.push_back(ExplorerEntry::folder(child, name.string(), it->second));
    } else {
      out.push_back(ExplorerEntry::lazy_folder(child, name.string()));
    }
  }
  return out;
}

// Makes a handler that joins the name, a colon and its arguments: say<std::string>("tab") called
// with "files" returns "tab:files". The name is captured by value because the handler outlives
// this call. The arguments must convert to std::string.
template <class... Args>
Handler<Args...> say(std::string name) {
  return handler<Args...>([name](const Args&... args) { return name + ":" + (std::string(args) + ... + ""); });
}

// The same filter text goes to the field and to the table, so typing narrows the rows only after
// "filter:" has gone through update. Only the first column is marked filterable.
inline Grid table_page(const Model& m) {
  TextInput filter(m.filter);
  filter.stable_key = "filter";
  filter.placeholder = "Filter rows";
  filter.on_change = say<std::string>("filter");
  DataTable table({TableColumn::create("Name"), TableColumn::create("Size"), TableColumn::create("Kind")}, table_rows());
  table.columns[0].filterable = true;
  table.stable_key = "table";
  table.filter = m.filter;
  table.sort_column = m.sort_column;
  table.sort_descending = m.descending;
  table.cell_navigation = true;
  table.on_highlight = say<std::string>("row");
  table.on_activate = say<std::string>("activate");
  return Grid::create().rows("3 10").child(std::move(filter)).child(std::move(table));
}

// Lists the root on every call, so this page touches the disk each time it is built. Deeper levels
// come from `loaded`, filled by the "expand" message.
inline Grid files_page(const Model& m) {
  FileExplorer explorer(list_directory(m, ""));
  explorer.stable_key = "files";
  explorer.height = 8;
  explorer.on_highlight = say<std::string>("entry");
  explorer.on_open = say<std::string>("open");
  explorer.on_expand = say<std::string>("expand");
  return Grid::create().rows("8").child(std::move(explorer));
}

inline Grid input_page(const Model& m) {
  TextInput name(m.name);
  name.stable_key = "name";
  name.placeholder = "Your name";
  name.on_change = say<std::string>("name");
  TextInput secret(m.secret);
  secret.stable_key = "secret";
  secret.placeholder = "Password";
  secret.variant = TextInputVariant::Masked;
  secret.on_change = say<std::string>("secret");
  return Grid::create().columns("20").rows("3 3").child(std::move(name)).child(std::move(secret));
}

inline Grid toggle_page(const Model& m) {
  Toggle dark;
  dark.stable_key = "dark";
  dark.label = "Dark mode";
  dark.on = m.dark;
  // Written out because say can't turn a bool into a string; update compares the argument with
  // "on".
  dark.on_toggle = handler<bool>([](bool on) { return std::string(on ? "dark:on" : "dark:off"); });
  return Grid::create().rows("1").child(std::move(dark));
}

// Any tab id not named here, not just "table", falls through to the table page.
inline WidgetBox page(const Model& m) {
  if (m.tab == "files") return std::make_unique<Grid>(files_page(m));
  if (m.tab == "input") return std::make_unique<Grid>(input_page(m));
  if (m.tab == "toggle") return std::make_unique<Grid>(toggle_page(m));
  return std::make_unique<Grid>(table_page(m));
}

// The first four entry ids equal the tab ids, since update takes any "run" argument other than
// "dark" and "quit" as the tab to show.
inline CommandPalette palette() {
  CommandPalette p({PaletteEntry::create("table", "Show table"), PaletteEntry::create("files", "Show files"),
                    PaletteEntry::create("input", "Show input"), PaletteEntry::create("toggle", "Show toggle"),
                    PaletteEntry::create("dark", "Switch dark mode"), PaletteEntry::create("quit", "Quit")});
  p.stable_key = "palette";
  p.on_select = say<std::string>("run");
  p.on_close = handler<>([] { return std::string("close:"); });
  return p;
}

inline WidgetBox view(const Model& m) {
  Tabs tabs({{"table", "Table", false}, {"files", "Files", false}, {"input", "Input", false}, {"toggle", "Toggle", false}});
  tabs.stable_key = "tabs";
  tabs.selected = m.tab;
  tabs.on_select = say<std::string>("tab");
  const std::string last = m.seen.empty() ? std::string("ready") : m.seen.back();
  Grid screen = Grid::create()
                    .rows("1 1fr 1")
                    .child(std::move(tabs))
                    .child(page(m))
                    .child(Label("status " + last + " | dark " + (m.dark ? "on" : "off")).key("status"));
  PortalHost host(std::move(screen));
  // The palette exists only while the flag is set. Closing it from inside and dismissing the
  // portal both send "close:", which may safely arrive twice because it just clears the flag.
  if (m.palette) {
    return std::make_unique<PortalHost>(std::move(host).portal(
        Portal(palette()).key("palette-portal").modal(true).size(40, 10).on_dismiss([] { return std::string("close:"); })));
  }
  return std::make_unique<PortalHost>(std::move(host));
}

inline void update(Model& m, std::string message, UpdateContext& ctx) {
  // Only the first colon splits, so "filter:a:b" gives the name "filter" and the argument "a:b".
  // Without a colon the whole message is the name and the argument is empty.
  const std::size_t colon = message.find(':');
  const std::string name = message.substr(0, colon);
  const std::string arg = colon == std::string::npos ? std::string() : message.substr(colon + 1);
  if (name == "tab") m.tab = arg;
  if (name == "filter") m.filter = arg;
  if (name == "name") m.name = arg;
  if (name == "secret") m.secret = arg;
  if (name == "dark") m.dark = arg == "on";
  if (name == "expand") m.loaded[arg] = list_directory(m, arg);
  if (name == "palette") m.palette = true;
  if (name == "close") m.palette = false;
  if (name == "sort") {
    // None, ascending, descending, none again.
    if (!m.sort_column) {
      // Resets the direction too, because the step back to no sort leaves it descending.
      m.sort_column = "name";
      m.descending = false;
    } else if (!m.descending) {
      m.descending = true;
    } else {
      m.sort_column.reset();
    }
  }
  if (name == "run") {
    // Every choice closes the palette, whichever entry it was.
    m.palette = false;
    if (arg == "quit") ctx.command(RuntimeCommand::quit());
    if (arg == "dark") m.dark = !m.dark;
    if (arg != "quit" && arg != "dark") m.tab = arg;
  }
  // Comes last because it moves the message away; name and arg are copies. Messages with no branch
  // above, such as "row" or "open", still leave their trace here.
  m.seen.push_back(std::move(message));
}

// Ctrl+P opens the palette; "s" (unhandled by the focused widget) cycles
// the table's sort.
inline RuntimeBuilder<Model, std::string> with_keys(RuntimeBuilder<Model, std::string> builder) {
  return std::move(builder)
      .command("palette", "Command palette", render::key_press(render::KeyCode::character(U'p'), {render::KeyModifiers::CONTROL}),
               [](const render::KeyEvent&) { return std::optional<std::string>("palette:"); })
      .command("sort", "Sort by name", render::key_press(render::KeyCode::character(U's')),
               [](const render::KeyEvent&) { return std::optional<std::string>("sort:"); });
}

// Takes the builder by value, so a caller can set it up further before handing it over.
inline Rt build(RuntimeBuilder<Model, std::string> builder) {
  return with_keys(std::move(builder)).build([](const Model& m) { return view(m); }, update);
}

}  // namespace vantok::testing::collections
