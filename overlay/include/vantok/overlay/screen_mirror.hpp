#pragma once
// A copy of the child's screen, fed with the same bytes as the terminal: the
// scrollback mirror paints scrolled-back views on the host and puts the live
// screen back; the restore mirror is what the overlay repaints from.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "vantok/overlay/edit_rules.hpp"
#include "vantok/overlay/resize_reading.hpp"
#include "vantok/overlay/screen_cell.hpp"
#include "vantok/render/cluster_widths.hpp"
#include "vantok/render/geometry.hpp"

namespace vantok::overlay {

namespace screen {
class Screen;
}

// The last command's output rows of the visible screen, from 0.
struct CommandMarks {
  std::optional<std::uint16_t> output_start;
  std::optional<std::uint16_t> output_end;
  friend bool operator==(const CommandMarks&, const CommandMarks&) = default;
};

class ScreenMirror {
 public:
  // The most cells a screen, and separately its scrollback, may hold.
  static constexpr std::size_t kMaxCells = 262144;
  static constexpr std::size_t kMaxScrollbackRows = 1000;

  // The scrollback mirror; absent for an empty size or one beyond the limit.
  static std::optional<ScreenMirror> create(std::uint16_t rows, std::uint16_t columns, bool alt_session);
  // The restore mirror: no scrollback, command marks kept, the cursor at the
  // given 1-based position.
  static std::optional<ScreenMirror> new_restore(std::uint16_t rows, std::uint16_t columns, std::uint16_t cursor_row,
                                                 std::uint16_t cursor_column);

  ScreenMirror(ScreenMirror&&) noexcept;
  ScreenMirror& operator=(ScreenMirror&&) noexcept;
  ~ScreenMirror();

  void feed(std::string_view bytes);
  // Lays emoji clusters out as the terminal measured them (default: one
  // cell each, as wide as text.hpp says).
  void set_cluster_widths(const render::ClusterWidths& widths);
  // Feeds bytes, then puts back the cursor, its visibility and the pen the
  // child had (the pending wrap survives).
  void feed_preserving_state(std::string_view bytes);
  // Forgets what earlier feeds changed; `damaged` then tells whether the
  // bytes fed since may have changed a cell of `area` on the terminal
  // (written, erased, moved), also with what it held already.
  void reset_damage();
  bool damaged(render::Rect area) const;
  // xterm lays text over a double-size line at other columns. `area` with
  // each such row taken whole (a change anywhere on one reaches a drawing
  // over it); with `narrow`, the bytes that make those rows single width
  // for the drawing, until a repaint puts them back whole.
  render::Rect with_sized_rows(render::Rect area, std::string* narrow = nullptr) const;
  // Whether the shown row `y` is double width or double height.
  bool sized_row(std::uint16_t y) const;
  // While on, a repaint of part of a double-size row writes the row single
  // width, as it shows once a drawing over it made it so: while the overlay
  // draws, it may take itself off rows that its new place covers.
  void set_sized_rows_narrow(bool on) { sized_rows_narrow_ = on; }
  // False, changing nothing, for a size beyond the limits. The screen is
  // laid out again as the terminal of the resize reading does; the restore
  // mirror keeps, unseen, the rows a terminal may bring back from its
  // scrollback.
  bool resize(std::uint16_t rows, std::uint16_t columns);
  // How the terminal lays its screen out on a resize and which edits it
  // reads as it does (default: Unknown, which loses nothing); a session
  // that knows the terminal's level sets the edit rules after it.
  void set_terminal_kind(TerminalKind reading);
  // Which page edits (margins, rectangles, protection) the terminal makes
  // (default: xterm's).
  void set_edit_rules(const EditRules& rules);
  // Left and right margins are on: the overlay's plain placement takes them
  // off, and only a mirror puts them back.
  bool left_right_margins() const;
  // The overlay marked the primary screen's top row as a prompt (kitty
  // blanks from it down on a resize).
  void mark_top_row();
  // The whole screen drawn again from the top (`Screen::dump_screen`), with
  // the rows a resize owes the terminal's scrollback first; its marks are
  // gone then.
  void repaint(std::string& out);
  // Another mirror repainted the screen.
  void repainted();
  // The child turned kitty's blanking on a resize off.
  bool prompt_redraw_off() const;

  void scroll_to_live();
  // Negative: three rows back into older output; otherwise three toward live.
  void wheel_scroll(std::int8_t direction);
  bool is_scrolled_back() const;
  bool view_changed() const;
  // (output start, end): the last command's rows, the end capped by the cursor.
  std::pair<std::optional<std::uint16_t>, std::uint16_t> row_bounds() const;

  // Paints the current scrollback view on the host, or the live screen back.
  void sync_host_view(std::string& out, const ScreenMirror* restore);
  void restore_host_view(std::string& out, const ScreenMirror* restore);

  // Repaints `rect` (clipped to columns x rows) as ANSI text from `mirror`;
  // without a mirror the area is only erased.
  static void repaint_area(render::Rect rect, std::uint16_t columns, std::uint16_t rows, const ScreenMirror* mirror,
                           std::string& out);
  // Repaints `width` cells of one row from 1-based (column, row).
  static void repaint_row(const ScreenMirror* mirror, std::uint16_t column, std::uint16_t row, std::uint16_t width,
                          std::string& out);

  // The cell at 0-based (row, column) of the view; absent outside the grid.
  std::optional<ScreenCell> cell(std::uint16_t row, std::uint16_t column) const;
  std::uint16_t rows() const;
  std::uint16_t columns() const;
  std::uint16_t cursor_row() const;
  std::uint16_t cursor_column() const;
  bool cursor_hidden() const;
  bool alternate_active() const;
  std::uint64_t scroll_offset() const;
  std::uint64_t scrollback_rows() const { return scrollback_rows_; }
  std::uint64_t shown_offset() const { return shown_offset_; }
  const CommandMarks& marks() const { return marks_; }

  // The model itself, for tests and the session's own reading.
  const screen::Screen& model() const { return *screen_; }

 private:
  class MarkKeeper;

  ScreenMirror(std::uint16_t rows, std::uint16_t columns, std::uint64_t scrollback_rows, bool alt_session,
               bool keeps_marks);
  static bool size_allowed(std::uint16_t rows, std::uint16_t columns);
  // The rows kept above a restore mirror's screen for a resize to take back.
  static std::size_t hidden_history(std::uint16_t columns);
  void feed_model(std::string_view bytes);

  std::unique_ptr<screen::Screen> screen_;
  std::uint64_t scrollback_rows_ = 0;
  std::uint64_t shown_offset_ = 0;
  bool alt_session_ = false;
  bool sized_rows_narrow_ = false;
  CommandMarks marks_;
  bool keeps_marks_ = false;
};

}  // namespace vantok::overlay
