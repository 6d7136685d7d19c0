#pragma once
// A table of text rows under named columns: a header, a separator and a
// scrolling body. It filters, sorts by one column, keeps a cursor, an
// optional active cell column and a selection, and lets the user resize
// columns. What survives rebuilds lives in `DataTableState`.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vantok/tui/drawing.hpp"
#include "vantok/tui/message.hpp"
#include "vantok/tui/text.hpp"
#include "vantok/tui/theme_style.hpp"
#include "vantok/tui/widget.hpp"
#include "vantok/tui/widgets/collections/selection.hpp"

namespace vantok::tui {

enum class ColumnAlign : std::uint8_t { Left = 0, Center = 1, Right = 2 };

struct TableColumn {
  std::string name;
  std::string title;
  std::uint16_t width = 8;
  bool filterable = false;
  bool visible = true;
  ColumnAlign align = ColumnAlign::Left;

  // Name: the title lower-cased with white space as "-"; width: the
  // title's, at least 8.
  static TableColumn create(std::string title);
};

struct TableRow {
  std::string key;
  std::vector<std::string> cells;
  bool disabled = false;
};

struct ColumnResize {
  std::string column;
  std::uint16_t start_x = 0;
  std::uint16_t start_width = 0;
};

struct DataTableState {
  static constexpr std::string_view type_name = "vantok_tui::widgets::collections::data_table::DataTableState";
  SelectionSet selected;
  std::vector<std::pair<std::string, std::uint16_t>> column_widths;
  std::optional<ColumnResize> resize;
  std::optional<std::string> active;
  std::optional<std::vector<std::string>> last_selected;
  std::optional<std::optional<std::string>> last_active;
  std::size_t active_column = 0;
  std::size_t scroll = 0;
  bool active_chosen = false;

  // Stores max(width, 3) as the column's override.
  void set_column_width(std::string_view name, std::uint16_t width);
  std::optional<std::uint16_t> column_width(std::string_view name) const;
};

class DataTable final : public WidgetOf<DataTable> {
 public:
  DataTable() = default;
  DataTable(std::vector<TableColumn> columns, std::vector<TableRow> rows)
      : columns(std::move(columns)), rows(std::move(rows)) {}

  void sync_state(SyncCtx& ctx) const override;
  void render(Chunk& chunk, const RenderCtx& ctx) const override;
  void handle_event(const Event& event, EventCtx& ctx) const override;
  SizeSpec size_spec() const override;
  SizeHint size_hint() const override;
  SizeHint size_hint_in(const LayoutCtx& ctx) const override;
  MeasuredSize measure(AvailableSize available, const LayoutCtx& ctx) const override;
  FocusPolicy focus_policy() const override;
  std::optional<std::string_view> key() const override;

  // Positions in `columns` of the shown columns.
  std::vector<std::size_t> visible_columns() const;
  // Positions in `rows` of the rows passing the filter, sorted.
  std::vector<std::size_t> visible_rows() const;
  std::vector<std::uint16_t> column_widths(const std::vector<std::size_t>& visible, std::uint16_t available,
                                           const DataTableState& state) const;
  std::optional<std::size_t> active_position(const DataTableState& state, const std::vector<std::size_t>& visible) const;
  std::uint16_t natural_width(const text::TextMetrics& metrics) const;
  std::string header_label(std::size_t column) const;
  std::string_view cell(std::size_t row, std::size_t column) const;

  std::vector<TableColumn> columns;
  std::vector<TableRow> rows;
  std::string empty_text = "No rows";
  std::vector<std::string> hidden_columns;
  std::vector<std::string> default_selected;
  std::optional<std::string> filter;
  std::optional<std::string> sort_column;
  bool sort_descending = false;
  std::optional<std::vector<std::string>> selected;
  std::optional<std::string> stable_key;
  // Given (the app controls it) with a row key or none.
  std::optional<std::optional<std::string>> active;
  std::optional<std::optional<std::string>> default_active;
  Handler<std::optional<std::string>> on_active_change;
  Handler<std::string> on_highlight;
  Handler<std::string> on_activate;
  Handler<std::string, std::string> on_cell;
  Handler<std::vector<std::string>> on_selection_change;
  std::uint16_t height = 10;
  bool disabled = false;
  bool show_header = true;
  bool cell_navigation = false;
  bool multi_select = false;
  std::optional<BorderKind> border = BorderKind::Plain;
  std::optional<ThemeStyle> style;
  std::optional<ThemeStyle> focus_style;

 private:
  bool handle_mouse(const render::MouseEvent& mouse, const Event& event, EventCtx& ctx, DataTableState& state) const;
  void handle_key(const render::KeyEvent& key, EventCtx& ctx, DataTableState& state) const;
  void select_row(std::size_t t, const std::vector<std::size_t>& visible, std::size_t n, EventCtx& ctx,
                  DataTableState& state) const;
};

}  // namespace vantok::tui
