#pragma once
// The terminal screen model behind a mirror: primary and alternate grids kept
// as rings of rows (a full-screen scroll costs one row), a scrollback ring,
// the cursor, modes and pen, and a parser whose states and strings follow the
// output scanner exactly, so both always agree about what is text.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "screen/cell.hpp"
#include "screen/damage.hpp"
#include "screen/decorations.hpp"
#include "vantok/overlay/bounded_bytes.hpp"
#include "vantok/overlay/child_settings.hpp"
#include "vantok/overlay/csi_params.hpp"
#include "vantok/overlay/edit_rules.hpp"
#include "vantok/overlay/terminal_reader.hpp"
#include "vantok/overlay/output_scanner.hpp"
#include "vantok/overlay/resize_reading.hpp"
#include "vantok/overlay/saved_mouse.hpp"
#include "vantok/overlay/utf8_reading.hpp"
#include "vantok/overlay/vt52_reader.hpp"
#include "vantok/render/cluster_widths.hpp"
#include "vantok/render/text.hpp"

namespace vantok::overlay::screen {

namespace plain_placement {
inline constexpr std::string_view kShiftIn = child_setting_reset("SO");
inline constexpr std::string_view kAsciiG0 = child_setting_reset("ESC ( 0");
inline constexpr std::string_view kAsciiG1ToG3 = render::command::ASCII_G1_TO_G3;
inline constexpr std::string_view kOriginOff = child_setting_reset("?6");
inline constexpr std::string_view kInsertOff = child_setting_reset("CSI 4 h");
// Text wraps at the screen's edge, not a right margin, and IL and DL take
// whole rows; the reset drops the margins too.
inline constexpr std::string_view kMarginsOff = child_setting_reset("?69");
}  // namespace plain_placement

// What a repaint writes before a protected cell, and after it. Either makes
// xterm's selective erases spare protected cells from then on, which only
// a soft or full reset ends: written only where the child's own DECSCA did
// that already.
inline constexpr std::string_view kProtected = "\x1b[1\"q";
inline constexpr std::string_view kUnprotected = "\x1b[0\"q";
// The same where the child's SPA made every erase but the rectangle ones
// spare protected cells: a DECSCA would end that.
inline constexpr std::string_view kAreaProtected = "\x1bV";
inline constexpr std::string_view kAreaUnprotected = "\x1bW";

// What a screen tells its owner while it processes bytes.
class ScreenEvents {
 public:
  virtual ~ScreenEvents() = default;
  // An OSC string (the model handles none itself).
  virtual void on_osc(std::string_view payload) = 0;
  // A line left the top of the screen by scrolling.
  virtual void on_scroll_off(bool alternate) = 0;
};

// A ring of rows: row y of the grid is rows[(top + y) mod size].
struct Grid {
  std::vector<Row> rows;
  std::size_t top = 0;

  Row& at(std::size_t y) {
    std::size_t i = top + y;
    return rows[i < rows.size() ? i : i - rows.size()];
  }
  const Row& at(std::size_t y) const { return const_cast<Grid*>(this)->at(y); }
};

// Rows scrolled off the primary grid, oldest first.
struct Scrollback {
  std::vector<Row> rows;
  std::size_t capacity = 0;
  std::size_t head = 0;  // the oldest row
  std::size_t count = 0;

  // The newest row, k rows back (0 = newest).
  const Row& from_newest(std::size_t k) const { return rows[(head + count - 1 - k) % capacity]; }
  Row& from_newest(std::size_t k) { return rows[(head + count - 1 - k) % capacity]; }
  // Swaps `row` into the ring as the newest; `row` gets the recycled oldest.
  void push(Row& row);
  void clear() { head = count = 0; }
};

// A cursor on a grid being laid out again: its row counts from the oldest
// scrollback row.
struct GridCursor {
  std::size_t row = 0;
  std::uint16_t col = 0;
  bool pending_wrap = false;
};

class Screen {
 public:
  static constexpr std::size_t kOscCapacity = 2048;
  static constexpr std::size_t kClusterCapacity = 64;
  // G0 shifted in and every set ASCII (a single shift the child left then
  // picks ASCII too), origin and insert modes off, no left and right margins:
  // text lands where a CUP on the whole screen puts it, as it is.
  static constexpr std::string_view kPlainPlacement =
      render::mode_sequence::Joined<plain_placement::kShiftIn, plain_placement::kAsciiG0, plain_placement::kAsciiG1ToG3,
                                    plain_placement::kOriginOff, plain_placement::kInsertOff,
                                    plain_placement::kMarginsOff>::view;

  // A character set designated into one of G0 to G3: the intermediate that
  // names the slot and the set's final byte.
  struct Designation {
    unsigned char intermediate = '(';
    unsigned char final_byte = 'B';
    bool draws_lines() const { return final_byte == '0' && intermediate >= '(' && intermediate <= '+'; }
    friend bool operator==(const Designation&, const Designation&) = default;
  };
  static constexpr std::array<Designation, 4> kAsciiSets = {
      Designation{'(', 'B'}, Designation{')', 'B'}, Designation{'*', 'B'}, Designation{'+', 'B'}};

  // What the cursor carries: put back by DECRC, by the alternate screen's
  // exit and by a caller that feeds bytes without disturbing the child.
  struct CursorRecord {
    std::uint16_t row = 0;
    std::uint16_t col = 0;
    bool pending_wrap = false;
    Pen pen;
    bool origin = false;
    std::array<Designation, 4> charsets = kAsciiSets;  // G0 to G3
    std::uint8_t gl = 0;                                // the set 7-bit text comes from
    std::uint8_t gr = 2;                                // the set 8-bit text comes from
    // Text written is protected from a selective erase (DECSCA), which
    // DECSC saves and SGR leaves alone.
    bool protect = false;
  };

  Screen(std::uint16_t rows, std::uint16_t columns, std::size_t scrollback_capacity);

  void feed(std::string_view bytes, ScreenEvents* events = nullptr);
  // Lays clusters out from now on as the terminal measured them.
  void set_cluster_widths(const render::ClusterWidths& widths) { widths_ = widths; }
  // Follows a resize as the terminal does (`set_resize_rules`): lines
  // re-wrapped or cells past the width kept, the cursor's row kept or its
  // text followed, rows taken back from the scrollback on a taller screen.
  // The scrollback then keeps at most `history_capacity` rows.
  void resize(std::uint16_t rows, std::uint16_t columns, std::size_t history_capacity);
  void set_resize_rules(const ResizeRules& rules) { resize_rules_ = rules; }
  // Follows the page edits the terminal acts on (margins, rectangles,
  // protection), and no others.
  void set_edit_rules(const EditRules& rules) { edit_rules_ = rules; }
  // Left and right margins are on (DECLRMM): CSI s sets them, and the
  // overlay's plain placement takes them off.
  bool left_right_margins() const { return lr_mode_; }
  // A DECSCA came since the last reset: the selective erases spare
  // protected cells. The pen protects what is written.
  bool protection_on() const { return protect_mode_ != Protection::Off; }
  bool pen_protects() const { return cursor_.protect; }
  // What starts and ends writing protected cells, as the child's own
  // sequences left the terminal sparing them.
  std::string_view protect_bytes() const { return protect_mode_ == Protection::Area ? kAreaProtected : kProtected; }
  std::string_view unprotect_bytes() const {
    return protect_mode_ == Protection::Area ? kAreaUnprotected : kUnprotected;
  }

  std::uint16_t rows() const { return rows_; }
  std::uint16_t columns() const { return cols_; }
  std::uint16_t cursor_row() const { return cursor_.row; }
  std::uint16_t cursor_col() const { return cursor_.col; }
  bool cursor_hidden() const { return cursor_hidden_; }
  // The cursor the primary screen shows once the alternate one is left.
  CursorRecord primary_cursor() const;
  bool alternate_active() const { return active_ == &alternate_; }
  ScanState parser_state() const { return state_; }
  // The mouse tracking mode (9, 1000 to 1003) and report encoding (1005,
  // 1006, 1015, 1016) last set, 0 for none; synchronized output.
  std::uint16_t mouse_mode() const { return mouse_mode_; }
  std::uint16_t mouse_encoding() const { return mouse_encoding_; }
  bool synchronized() const { return synchronized_; }
  std::uint8_t utf8_pending() const { return utf8_pending_; }
  // The child saved a cursor on the active screen: the terminal's slot is
  // its own from then on.
  bool child_saved_cursor() const { return saved_by_child_[alternate_active() ? 1 : 0]; }
  // A single shift waits for the next character.
  bool single_shift_pending() const { return single_shift_ != 0; }
  // The terminal is in VT52 mode (CSI ? 2 l where it has one, until ESC <).
  bool vt52() const { return vt52_; }

  std::size_t scrollback_count() const { return scrollback_.count; }
  std::size_t scroll_offset() const { return offset_; }
  void set_scroll_offset(std::size_t offset) { offset_ = std::min(offset, scrollback_.count); }

  // Row `y` of the view (scrollback rows while scrolled back); null outside.
  const Row* view_row(std::size_t y) const;
  const Cell* view_cell(std::size_t y, std::size_t x) const;
  std::optional<ScreenCell> cell(std::size_t y, std::size_t x) const;
  // What a cell's or pen's decoration id stands for.
  const Decoration& decoration(std::uint16_t id) const { return decorations_.at(id); }
  std::size_t decoration_count() const { return decorations_.size(); }

  // Bytes that redraw view row `y` from its first column, default pen first.
  void dump_row(std::size_t y, std::string& out) const;
  // A double-size row as it shows made single width: the half of its
  // cells it showed, at their own columns.
  void dump_row_single_width(std::size_t y, std::string& out) const;
  // Whether view row `y` goes on, soft-wrapped, in the next.
  bool wraps_into_next(std::size_t y) const;
  // Clear and redraw of the whole view in plain placement, then the child's
  // state. With `pushed`, the newest that many scrollback rows go first and
  // scroll off the top into the terminal's scrollback.
  void dump_screen(std::string& out, std::size_t pushed = 0) const;
  // The overlay marked the top row as a prompt (kitty blanks from it down
  // on a resize, so that nothing under a drawing rewraps into its
  // scrollback).
  void mark_top_row() { primary_.at(0).prompt = PromptMark::Prompt; }
  // Rows a resize moved into the scrollback that a terminal which blanked
  // them holds nowhere: a repaint owes them to its scrollback.
  std::size_t history_owed() const { return std::min(history_owed_, scrollback_.count); }
  // A repaint deleted every row of the primary screen and drew them again:
  // their marks are gone, and so is what it owed.
  void repainted();
  // The child asked kitty for no redraw after a resize: it blanks nothing.
  bool prompt_redraw_off() const { return prompt_redraw_off_; }
  // After bytes written in plain placement: the scrolling region, origin
  // mode, the cursor (its pending wrap too), G0 and the shift, insert mode,
  // autowrap, the cursor's visibility and the pen, as the child left them.
  // Unlike DECRC it leaves the child's saved cursor alone.
  void dump_child_state(std::string& out) const;
  // The tab backs (CBT) from `last` that land on `col`; none when `col` is
  // `last` or no tab stop.
  std::size_t tabs_back_to(std::size_t col, std::size_t last) const;
  void dump_cursor_state(std::string& out) const;
  void dump_attributes(std::string& out) const;

  // The pen's decoration goes by value: its id may be collected meanwhile.
  struct State {
    CursorRecord cursor;
    bool hidden = false;
    Decoration decoration;
  };
  State state() const { return {cursor_, cursor_hidden_, decoration(cursor_.pen.decoration)}; }
  void restore_state(const State& s);

  // What the bytes fed since the last reset may have changed on the terminal.
  const Damage& damage() const { return damage_; }
  void reset_damage() { damage_.reset(rows_); }

 private:
  // Parsing.
  // One byte: the model's own reading of it, then every terminal's.
  void step(unsigned char b);
  void read_byte(unsigned char b);
  void step_ground(unsigned char b);
  void step_sequence(unsigned char b);
  bool step_c1(unsigned char b);
  // As the scanner reads a C1 string introducer raw, or where some reading
  // is inside a CSI: true when `b` was one, read as opening none.
  bool drop_c1_string(unsigned char b, bool encoded);
  void end_osc_read_on(unsigned char b);
  bool ctl_ends_sequence();
  void enter(ScanState s);
  void execute_c0(unsigned char b);
  void esc_dispatch(unsigned char final_byte);
  void csi_dispatch(unsigned char final_byte);
  // Its handlers by group of final bytes; `n` is the first parameter, 1 by default.
  void csi_marked(unsigned char final_byte);
  void csi_move(unsigned char final_byte, int n);
  void csi_erase(unsigned char final_byte, int n);
  void csi_edit(unsigned char final_byte, int n);
  void csi_settings(unsigned char final_byte);
  // The rectangle edits (DECFRA, DECERA, DECSERA, DECCRA), the selective
  // erases and the protection attribute.
  void csi_page_edit(unsigned char final_byte);
  void selective_erase(unsigned char final_byte);
  // ED or EL of `kind` (0 to 2), protected cells spared with `spare`.
  void erase_sparing(unsigned char final_byte, unsigned kind, bool spare);
  void set_left_right_margins();
  // DECIC, DECDC, SL and SR; DECBI and DECFI.
  void csi_column_edit(unsigned char final_byte);
  void back_index();
  void forward_index();
  // Columns [at, end) of the scrolling region's rows move `n` to the right
  // (blanks come in at `at`, what passes `end` is lost) or to the left
  // (blanks come in before `end`).
  void shift_columns(std::size_t at, std::size_t end, std::size_t n, bool right);
  // A rectangle of the screen, inclusive, as the rectangle edits give it
  // from parameter `first` on: relative to the margins under origin mode
  // and cut to them, else to the screen; none when empty.
  struct Area {
    std::size_t top, left, bottom, right;
  };
  std::optional<Area> area_arg(std::size_t first) const;
  void copy_area(const Area& from);
  // DECCARA (or, `reverse`, DECRARA): the renditions from parameter 4 on
  // set, cleared or reversed in the area, or along the text from its first
  // corner to its last (DECSACE).
  void change_renditions(const Area& area, bool reverse);
  void osc_dispatch();
  void prompt_mark(std::string_view mark);
  // VT52 mode as xterm has it: ESC and one byte, ESC Y and two, the C0
  // controls and text, on a line of 80 columns whatever the screen's width.
  void enter_vt52();
  void vt52_step(unsigned char b);
  // A control below 0x20 but ESC: acts, inside an escape too.
  void vt52_control(unsigned char b);
  void vt52_escape(unsigned char f);
  void vt52_print(char32_t c);
  // The cursor on the grid at the VT52 column, the last one past the edge.
  void vt52_place();
  // With `to_the_edge` its trailing blanks too.
  void dump_row(std::size_t y, std::string& out, bool to_the_edge) const;
  void dump_row(const Row& r, std::string& out, bool to_the_edge) const;
  void dump_pushed(std::size_t pushed, std::string& out) const;
  static bool wraps_on(const Row& r, const Row& next);
  void set_modes(bool private_modes, bool set);
  void set_private_mode(unsigned mode, bool set);
  void apply_sgr();
  void set_link(std::string_view payload, bool overflow);
  // The id of `d`, collecting unused ids when the table is full; without the
  // link, or none at all, when it still does not fit.
  std::uint16_t intern(Decoration d);
  // With `with_history` false the scrollback's rows lose their ids first.
  void collect_decorations(bool with_history);

  // Printing.
  void print_ascii(const unsigned char* p, std::size_t n);
  void print(char32_t c);
  // A 7-bit character through G0 to G3.
  void print_in(std::uint8_t set, unsigned char b);
  void put(char32_t c, unsigned width);
  void join(char32_t c);
  void narrow(Row& row, Cell& cell);
  void clear_overlap(Row& row, std::size_t x, unsigned width);

  // Cursor and grid.
  Row& row(std::size_t y) { return active_->at(y); }
  // The columns text and the cursor take on a row: half on a double-size line.
  std::size_t row_width(const Row& r) const { return r.line_size != 0 ? std::max(cols_ / 2u, 1u) : cols_; }
  const Pen& pen() const { return cursor_.pen; }
  void wrap();
  void line_feed();
  void reverse_index();
  void scroll_up(std::size_t top, std::size_t bottom, std::size_t n, bool off_top);
  void scroll_down(std::size_t top, std::size_t bottom, std::size_t n);
  // IL (`insert`) or DL outside the scrolling region, where the terminal
  // acts on them (`EditRules::line_edits_outside_region`).
  void edit_lines_outside_region(bool insert, std::size_t n);
  // REP: `c`, the character printed right before, `n` more times.
  void repeat(char32_t c, int n);
  // Rows move within the left and right margins only: what scrolls off
  // leaves no line in the scrollback.
  void scroll_span(std::size_t top, std::size_t bottom, std::size_t n, bool up);
  // The columns the margins leave to text and edits, inclusive; the whole
  // row without them.
  std::size_t margin_left() const { return lr_mode_ ? margin_left_ : 0; }
  std::size_t margin_right() const { return lr_mode_ ? margin_right_ : cols_ - 1u; }
  bool margins_narrow() const { return lr_mode_ && (margin_left_ != 0 || margin_right_ + 1u != cols_); }
  bool within_margins(std::size_t col) const { return col >= margin_left() && col <= margin_right(); }
  // Past the last column text takes from the cursor on: the right margin
  // from inside it, else the row's edge.
  std::size_t line_end(const Row& r) const {
    const std::size_t width = row_width(r);
    return lr_mode_ && cursor_.col <= margin_right_ ? std::min<std::size_t>(margin_right_ + 1u, width) : width;
  }
  // Where a carriage return goes: the left margin, from left of it the
  // row's start.
  std::size_t line_start() const { return lr_mode_ && cursor_.col >= margin_left_ ? margin_left_ : 0; }
  void reset_left_right_margins() {
    margin_left_ = 0;
    margin_right_ = static_cast<std::uint16_t>(cols_ - 1);
  }

  void erase_cells(Row& row, std::size_t from, std::size_t to);
  // Columns [from, to) of row y become `fill`, protected cells kept with
  // `spare_protected`; a wide character cut at either end loses its other
  // half.
  void fill_span(std::size_t y, std::size_t from, std::size_t to, const Cell& fill, bool spare_protected);
  // A wide character across the line between columns x - 1 and x, or a
  // half of one left there, becomes blank.
  static void cut_wide(Row& row, std::size_t x);
  void erase_rows(std::size_t from, std::size_t to);
  void insert_cells(std::size_t n);
  void delete_cells(std::size_t n);
  void move_to(int row, int col);
  // The cursor stands on a double-size line past the half it shows, where
  // xterm keeps it (a vertical move, a CUP, a DECRC) but prints nothing.
  bool past_shown_half();
  void move_rows(int delta);
  void tab(int count);
  // `by_child`: the child's own save (DECSC, SCOSC, ?1048), which it may
  // restore at any later point; the alternate screen's entry is not.
  void save_cursor(std::size_t slot, bool by_child = true);
  void restore_cursor(std::size_t slot);
  CursorRecord restored_cursor(std::size_t slot) const;
  void switch_screen(bool alternate, bool clear);
  void reset_modes();
  void full_reset();
  // CSI ? 3 where it changes the width: 132 columns or 80.
  void set_column_mode(bool wide);
  // CSI ? 3 where it changes no width (`EditRules::column_mode_clears`).
  void clear_for_column_mode();
  // ED 2 where the terminal scrolls the screen into its scrollback first:
  // the rows down to the last one written.
  void scroll_into_history();
  void alignment_fill();
  bool in_region() const;
  // Lines the region scrolls off its top go to the scrollback.
  bool region_scrolls_off() const { return region_top_ == 0 || resize_rules_.region_scrolls_into_history; }
  // The wrap pends where the terminal keeps it through edits: its cursor
  // stands past the last column, and edits from it reach no cell.
  bool past_last_column() const { return cursor_.pending_wrap && edit_rules_.wrap_outlives_edits; }
  std::size_t edit_column() const { return past_last_column() ? cols_ : cursor_.col; }
  std::size_t top_limit() const;
  std::size_t bottom_limit() const;
  void default_tab_stops(std::size_t from);
  // One grid's rows, its scrollback's first, laid out at the new size; the
  // cursor given is moved with its text. With `blank_from`, the terminal
  // blanked the grid from that row (or, with rows owed, the whole grid)
  // before it laid the rest out: the rows owed to its scrollback then.
  std::size_t resize_grid(Grid& grid, Scrollback* history, bool rewrap, GridCursor& cursor, std::uint16_t rows,
                          std::uint16_t columns, std::optional<std::size_t> blank_from = std::nullopt);
  // The primary row a resize blanks from: the first prompt mark above the
  // cursor, with no output mark met before it.
  std::optional<std::size_t> blanked_on_resize() const;

  std::uint16_t rows_;
  std::uint16_t cols_;
  Grid primary_;
  Grid alternate_;
  Grid* active_ = &primary_;
  Scrollback scrollback_;
  // Rows a lower window pushed off the alternate screen's top, where the
  // terminal keeps them for a taller one (`alternate_keeps_pushed`).
  Scrollback alternate_pushed_;
  // The newest scrollback rows a taller screen may take back: all of them,
  // but where an erase of the display scrolled the screen there
  // (`erase_scrolls_into_history`), those scrolled off since.
  std::size_t pullable_ = SIZE_MAX;
  std::size_t offset_ = 0;
  std::size_t history_owed_ = 0;
  bool prompt_redraw_off_ = false;
  ResizeRules resize_rules_ = resize_rules(TerminalKind::Unknown);
  EditRules edit_rules_ = edit_rules(TerminalKind::Unknown);

  CursorRecord cursor_;
  bool cursor_hidden_ = false;
  std::uint16_t mouse_mode_ = 0;
  std::uint16_t mouse_encoding_ = 0;
  SavedMouse saved_mouse_;
  bool synchronized_ = false;
  bool autowrap_ = true;
  bool insert_ = false;
  std::uint16_t region_top_ = 0;
  std::uint16_t region_bottom_ = 0;  // inclusive
  bool lr_mode_ = false;
  // Which erases spare protected cells, as xterm has it: none; from a DECSCA
  // on, the selective ones (DECSED, DECSEL, DECSERA); from an SPA on, those
  // and ED, EL and ECH, but not DECSERA.
  enum class Protection : std::uint8_t { Off, Selective, Area };
  Protection protect_mode_ = Protection::Off;
  // DECSACE: DECCARA and DECRARA take the rectangle rather than the text
  // stream between its corners.
  bool attributes_by_rectangle_ = false;
  // CSI ? 40: CSI ? 3 may change the width (`EditRules::column_mode`).
  bool column_mode_allowed_ = false;
  std::uint16_t margin_left_ = 0;
  std::uint16_t margin_right_ = 0;  // inclusive
  std::array<std::optional<CursorRecord>, 2> saved_;
  std::array<bool, 2> saved_by_child_{};
  std::vector<bool> tab_stops_;
  Decorations decorations_;

  // The last printed cell, while a following code point may still join it.
  struct JoinTarget {
    bool valid = false;
    bool ascii = false;
    std::uint16_t row = 0;
    std::uint16_t col = 0;
  } join_;
  render::text::GraphemeBreaker breaker_;
  render::ClusterWidths widths_;
  // The last code point printed, cluster member or not.
  char32_t previous_ = 0;
  // The character printed last, while nothing came after it: what REP
  // repeats.
  char32_t last_char_ = 0;
  // The last character printed, whatever came after it (`EditRules::repeat_outlives_sequences`).
  char32_t last_printed_ = 0;
  // The set a single shift picked for the next character (2 or 3), 0 for none.
  std::uint8_t single_shift_ = 0;
  // Flags the next cell put gets besides its width.
  std::uint8_t put_flags_ = 0;

  // VT52 mode: the bytes its escape still takes (ESC Y's two), its graphics
  // set (ESC F), the cursor's column, which may pass the screen's edge
  // where it is narrower than a VT52's line (text there shows nowhere).
  static constexpr std::uint16_t kVt52Columns = 80;
  bool vt52_ = false;
  bool vt52_graphics_ = false;
  Vt52Reader vt52_reader_;
  unsigned char vt52_row_ = 0;
  std::uint16_t vt52_col_ = 0;

  ScanState state_ = ScanState::Ground;
  std::uint8_t utf8_pending_ = 0;
  // Whether the last byte was the lead 0xC2, as the scanner reads it.
  Utf8Reading utf8_reading_;
  // Every terminal's reading, as the scanner keeps it: a string opened
  // where some terminal opens none is read as nothing.
  TerminalReaders readers_;
  std::uint8_t utf8_length_ = 0;
  std::array<unsigned char, 4> utf8_{};
  unsigned char intermediate_ = 0;
  CsiParams params_;
  BoundedBytes<kOscCapacity> osc_;
  bool osc_overflow_ = false;
  ScreenEvents* events_ = nullptr;
  Damage damage_;

  unsigned arg(std::size_t i, unsigned fallback) const { return params_.arg(i, fallback); }
  unsigned arg_or_zero(std::size_t i) const { return params_.arg_or_zero(i); }
  // The first parameter is a 0 written out.
  bool zero_given() const {
    return !params_.params().empty() && params_.params()[0].present && arg_or_zero(0) == 0;
  }
};

}  // namespace vantok::overlay::screen
