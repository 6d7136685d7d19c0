/*
 * Keeps a model of a terminal's screen by feeding it output bytes, and writes that model back to
 * the host as escape sequences. Bytes go in through feed_model, which in a restore mirror also
 * tracks the row range of the last command's output from OSC 133 marks. Output leaves as a full
 * repaint, as single rows under a rectangle, or as a scrolled-back view drawn over the live
 * screen. For the scrolled view, the model's scroll offset is compared with shown_offset_, the
 * offset last drawn, so a scroll reaches the host only at the next sync_host_view or
 * restore_host_view.
 */
#include "vantok/overlay/screen_mirror.hpp"

#include <algorithm>
#include <limits>


#include "screen/screen.hpp"
#include "vantok/render/cell_math.hpp"
#include "screen/style_sgr.hpp"
#include "vantok/overlay/overlay_frame.hpp"
#include "vantok/render/cell_output.hpp"
#include "vantok/render/mode_sequence.hpp"

namespace vantok::overlay {
namespace {


}  // namespace

// The restore mirror's hooks: OSC 133 command marks and lines scrolled off.
class ScreenMirror::MarkKeeper final : public screen::ScreenEvents {
 public:
  explicit MarkKeeper(ScreenMirror& mirror) : m_(mirror) {}

  // Splits the payload at semicolons: "133;D;0" gives the field "D". Second fields that are not a
  // single letter are ignored, and so are marks that arrive while the alternate screen is active.
  void on_osc(std::string_view payload) override {
    auto semi = payload.find(';');
    if (semi == std::string_view::npos || payload.substr(0, semi) != "133") return;
    auto second = payload.substr(semi + 1);
    second = second.substr(0, second.find(';'));
    if (second.size() != 1 || m_.screen_->alternate_active()) return;
    const auto& s = *m_.screen_;
    if (second[0] == 'C') {
      // Output that starts mid-line counts from the next row: with the cursor on row 5, column 3,
      // it starts at row 6; at column 0 it starts at row 5.
      m_.marks_.output_start = render::cells::cap(s.cursor_row() + std::size_t{s.cursor_col() != 0});
      m_.marks_.output_end.reset();
    } else if (second[0] == 'D' && !m_.marks_.output_end) {
      // Only the first D sets the end; later ones leave it alone until a C or a resize clears it.
      m_.marks_.output_end = s.cursor_row();
    }
  }

  // Marks are screen rows, so each line that scrolls off the main screen moves them up by one.
  // They stop at 0: a start on row 3 is at row 0 after five lines, and the output still on screen
  // counts from the top.
  void on_scroll_off(bool alternate) override {
    if (alternate) return;
    for (auto* mark : {&m_.marks_.output_start, &m_.marks_.output_end}) {
      if (*mark && **mark > 0) --**mark;
    }
  }

 private:
  ScreenMirror& m_;
};

// A scrollback_rows of 0 asks for a history sized from the width, worked out again at each resize;
// another value stays fixed. Columns must not be 0, since hidden_history divides by it, so both
// factories call size_allowed first.
ScreenMirror::ScreenMirror(std::uint16_t rows, std::uint16_t columns, std::uint64_t scrollback_rows, bool alt_session,
                           bool keeps_marks)
    : screen_(std::make_unique<screen::Screen>(rows, columns, scrollback_rows != 0 ? scrollback_rows
                                                                                    : hidden_history(columns))),
      scrollback_rows_(scrollback_rows),
      alt_session_(alt_session),
      keeps_marks_(keeps_marks) {}

ScreenMirror::ScreenMirror(ScreenMirror&&) noexcept = default;
ScreenMirror& ScreenMirror::operator=(ScreenMirror&&) noexcept = default;
ScreenMirror::~ScreenMirror() = default;

std::size_t ScreenMirror::hidden_history(std::uint16_t columns) {
  return std::min<std::size_t>(kMaxCells / columns, kMaxScrollbackRows);
}

// The product is taken in std::size_t, so two large 16-bit sizes cannot overflow it.
bool ScreenMirror::size_allowed(std::uint16_t rows, std::uint16_t columns) {
  return rows > 0 && columns > 0 && std::size_t{rows} * columns <= kMaxCells;
}

std::optional<ScreenMirror> ScreenMirror::create(std::uint16_t rows, std::uint16_t columns, bool alt_session) {
  if (!size_allowed(rows, columns)) return std::nullopt;
  const std::uint64_t capacity = std::min<std::size_t>(kMaxCells / columns, kMaxScrollbackRows);
  return ScreenMirror(rows, columns, capacity, alt_session, false);
}

// The cursor position is 1-based and move_to takes 0-based columns and rows, so row 5, column 10
// is fed as 4 and 9. Feeding the move puts the model's cursor where the terminal's already is.
std::optional<ScreenMirror> ScreenMirror::new_restore(std::uint16_t rows, std::uint16_t columns,
                                                      std::uint16_t cursor_row, std::uint16_t cursor_column) {
  if (!size_allowed(rows, columns)) return std::nullopt;
  ScreenMirror m(rows, columns, 0, false, true);
  std::string at;
  render::command::move_to(at, static_cast<std::uint16_t>(cursor_column - 1), static_cast<std::uint16_t>(cursor_row - 1));
  m.feed(at);
  return m;
}

// The keeper is built anew for each call because it holds a reference to this mirror, which a move
// would leave pointing at the old object.
void ScreenMirror::feed_model(std::string_view bytes) {
  if (keeps_marks_) {
    MarkKeeper keeper(*this);
    screen_->feed(bytes, &keeper);
  } else {
    screen_->feed(bytes);
  }
}

void ScreenMirror::feed(std::string_view bytes) { feed_model(bytes); }

void ScreenMirror::set_cluster_widths(const render::ClusterWidths& widths) { screen_->set_cluster_widths(widths); }

void ScreenMirror::set_terminal_kind(TerminalKind reading) {
  screen_->set_resize_rules(resize_rules(reading));
  screen_->set_edit_rules(edit_rules(reading));
}

void ScreenMirror::set_edit_rules(const EditRules& rules) { screen_->set_edit_rules(rules); }

void ScreenMirror::mark_top_row() { screen_->mark_top_row(); }

// The order matters: on the main screen repainted() zeroes the owed history, so the dump has to
// read it first or those rows would not be pushed into the host's scrollback.
void ScreenMirror::repaint(std::string& out) {
  screen_->dump_screen(out, screen_->history_owed());
  screen_->repainted();
}

void ScreenMirror::repainted() { screen_->repainted(); }

bool ScreenMirror::prompt_redraw_off() const { return screen_->prompt_redraw_off(); }

// Only the screen's own state is put back. The marks live in the mirror, so an OSC 133 among these
// bytes still moves them.
void ScreenMirror::feed_preserving_state(std::string_view bytes) {
  const auto before = screen_->state();
  feed_model(bytes);
  screen_->restore_state(before);
}

// Returns false with nothing changed when the new size, or the fixed scrollback at the new width,
// exceeds kMaxCells. A derived scrollback counts as 0 in that product, so only the screen size
// limits it.
bool ScreenMirror::resize(std::uint16_t rows, std::uint16_t columns) {
  if (!size_allowed(rows, columns) || std::uint64_t{columns} * scrollback_rows_ > kMaxCells) return false;
  screen_->set_scroll_offset(0);
  screen_->resize(rows, columns, scrollback_rows_ != 0 ? scrollback_rows_ : hidden_history(columns));
  if (keeps_marks_) {
    // A running command keeps an output region from the top; a finished
    // command's region is forgotten.
    marks_.output_start = marks_.output_start && !marks_.output_end ? std::optional<std::uint16_t>(0) : std::nullopt;
    // Cleared last, because the line above reads it to tell a running command from a finished one.
    marks_.output_end.reset();
  }
  return true;
}

void ScreenMirror::scroll_to_live() { screen_->set_scroll_offset(0); }

// A negative direction goes three rows back into history, others three towards the live screen.
// Both ends saturate: from offset 2, forward gives 0 and not a wrapped huge number.
void ScreenMirror::wheel_scroll(std::int8_t direction) {
  const std::uint64_t offset = screen_->scroll_offset();
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  const std::uint64_t next = direction < 0 ? (offset > kMax - 3 ? kMax : offset + 3) : (offset < 3 ? 0 : offset - 3);
  screen_->set_scroll_offset(next);
}

bool ScreenMirror::is_scrolled_back() const { return screen_->scroll_offset() != 0; }
bool ScreenMirror::view_changed() const { return screen_->scroll_offset() != shown_offset_; }

// The second value is the row just past the output. With the cursor on row 7, a running command
// gives 8, so the cursor's row is included; one that ended on row 5 gives 5.
std::pair<std::optional<std::uint16_t>, std::uint16_t> ScreenMirror::row_bounds() const {
  const std::uint16_t cursor = screen_->cursor_row();
  const std::uint16_t end = marks_.output_end ? std::min(*marks_.output_end, cursor) : render::cells::cap(cursor + 1u);
  return {marks_.output_start, end};
}

void ScreenMirror::sync_host_view(std::string& out, const ScreenMirror* restore) {
  const std::uint64_t d = screen_->scroll_offset();
  if (d == shown_offset_) return;
  if (d == 0) return restore_host_view(out, restore);
  // Drawn on the host's alternate screen, so its main screen stays intact.
  if (shown_offset_ == 0 && !alt_session_) out += render::mode_sequence::ENTER_ALT_SCREEN;
  // Recorded as non-zero from here on, so further scrolling redraws without entering the alternate
  // screen again.
  shown_offset_ = d;
  out += render::mode_sequence::HIDE_CURSOR;
  // The child's character sets and origin mode hold on either screen.
  out += screen::Screen::kPlainPlacement;
  // Reset before the clear, as many terminals fill erased cells with the current background
  // colour.
  out += render::command::SGR_RESET;
  out += render::mode_sequence::CLEAR_SCREEN;
  for (std::size_t i = 0; i < screen_->rows(); ++i) {
    render::command::move_to(out, 0, static_cast<std::uint16_t>(i));
    out += render::command::SGR_RESET;
    screen_->dump_row(i, out);
  }
}

// Does nothing unless a scrolled view is on the host. Given a restore mirror, its screen or state
// is written instead of this one's.
void ScreenMirror::restore_host_view(std::string& out, const ScreenMirror* restore) {
  if (shown_offset_ == 0) return;
  if (alt_session_) {
    // This session has no separate main screen to return to, so everything is redrawn. The offset
    // goes to 0 just for the dump, which would otherwise draw the scrolled rows, and is then put
    // back.
    const std::size_t back = screen_->scroll_offset();
    screen_->set_scroll_offset(0);
    (restore != nullptr ? *restore->screen_ : *screen_).dump_screen(out);
    screen_->set_scroll_offset(back);
  } else {
    out += render::mode_sequence::LEAVE_ALT_SCREEN;
    // Leaving restores the cursor saved on entering, not insert mode.
    (restore != nullptr ? *restore->screen_ : *screen_).dump_child_state(out);
  }
  shown_offset_ = 0;
}

void ScreenMirror::repaint_area(render::Rect rect, std::uint16_t columns, std::uint16_t rows,
                                const ScreenMirror* mirror, std::string& out) {
  const auto clipped = rect.intersection(render::Rect{0, 0, columns, rows});
  if (!clipped) return;
  out += render::command::SGR_RESET;
  for (std::uint16_t y = clipped->y; y < clipped->bottom(); ++y) {
    // The rectangle is 0-based and repaint_row 1-based: x 4, y 2 becomes column 5, row 3.
    repaint_row(mirror, static_cast<std::uint16_t>(clipped->x + 1), static_cast<std::uint16_t>(y + 1), clipped->width,
                out);
  }
}

void ScreenMirror::repaint_row(const ScreenMirror* mirror, std::uint16_t column, std::uint16_t row,
                               std::uint16_t width, std::string& out) {
  // On a double-size line a column lands elsewhere: the line goes back whole.
  if (const screen::Row* sized = mirror != nullptr && row != 0 ? mirror->screen_->view_row(row - 1u) : nullptr;
      sized != nullptr && sized->line_size != 0) {
    render::command::move_to(out, 0, static_cast<std::uint16_t>(row - 1));
    if (mirror->sized_rows_narrow_) render::command::set_line_size(out, '5');
    render::command::erase_line(out);
    if (mirror->sized_rows_narrow_) {
      mirror->screen_->dump_row_single_width(row - 1u, out);
    } else {
      mirror->screen_->dump_row(row - 1u, out);
    }
    return;
  }
  render::command::move_to(out, static_cast<std::uint16_t>(column - 1), static_cast<std::uint16_t>(row - 1));
  // Erasing first lets the loop skip blank cells. Without a mirror the area simply stays erased.
  render::command::erase_characters(out, width);
  if (mirror == nullptr || row == 0 || column == 0) return;
  const auto& s = *mirror->screen_;
  const std::size_t y = row - 1u;
  std::size_t c = column - 1u;
  // Exclusive: column 5 with width 10 covers cells 4 to 13. A wide character starting in cell 13
  // is still written whole.
  const std::size_t end = render::cells::cap(std::size_t{column} - 1 + width);
  // A wide character is redrawn from its leading cell.
  if (const auto* first = s.view_cell(y, c); first && first->is_continuation() && c > 0) --c;
  std::optional<screen::Pen> last;
  std::string_view link;
  // The column where the last write left the host's cursor. Adjacent cells need no move; after a
  // skipped blank the columns differ and one is sent.
  std::optional<std::size_t> expected;
  // Text the child's pen would protect is written unprotected.
  bool shielded = false;
  if (s.pen_protects()) out += s.unprotect_bytes();
  const screen::Row* r = s.view_row(y);
  while (c < end) {
    const screen::Cell* cell = s.view_cell(y, c);
    if (cell == nullptr) break;
    const std::size_t next = render::cells::cap(c + (cell->is_wide() ? 2 : 1));
    if (!cell->is_blank()) {
      if (expected != c) render::command::move_to(out, static_cast<std::uint16_t>(c), static_cast<std::uint16_t>(row - 1));
      // A protected cell stays protected from the child's selective erases.
      if ((cell->is_protected() && s.protection_on()) != shielded) {
        shielded = !shielded;
        out += shielded ? s.protect_bytes() : s.unprotect_bytes();
      }
      if (last != cell->pen()) {
        last = cell->pen();
        const screen::Decoration& d = s.decoration(last->decoration);
        screen::append_style(out, *last, d);
        if (d.link != link) screen::append_link(out, d.link);
        link = d.link;
      }
      // A cell can hold no character and still not be blank, so a space is written to show its
      // style.
      if (cell->ch == 0) {
        out += ' ';
      } else {
        r->append_sent(*cell, out);
      }
      expected = next;
    }
    c = next;
  }
  // Style, link and protection end switched off; the cursor position and the child's pen are not
  // put back here.
  if (last && !last->is_default()) out += render::command::SGR_RESET;
  if (!link.empty()) screen::append_link(out, {});
  if (shielded) out += s.unprotect_bytes();
}

std::optional<ScreenCell> ScreenMirror::cell(std::uint16_t row, std::uint16_t column) const {
  return screen_->cell(row, column);
}
std::uint16_t ScreenMirror::rows() const { return screen_->rows(); }
std::uint16_t ScreenMirror::columns() const { return screen_->columns(); }
std::uint16_t ScreenMirror::cursor_row() const { return screen_->cursor_row(); }
std::uint16_t ScreenMirror::cursor_column() const { return screen_->cursor_col(); }
bool ScreenMirror::cursor_hidden() const { return screen_->cursor_hidden(); }
bool ScreenMirror::alternate_active() const { return screen_->alternate_active(); }
bool ScreenMirror::left_right_margins() const { return screen_->left_right_margins(); }
std::uint64_t ScreenMirror::scroll_offset() const { return screen_->scroll_offset(); }

void ScreenMirror::reset_damage() { screen_->reset_damage(); }

// Widens the area to full width if it touches a double-size row, where columns do not line up: x
// 10, width 20 becomes x 0, width 80 on an 80-column screen. With narrow given, it also collects
// commands that turn those rows single-width, which move the host's cursor.
render::Rect ScreenMirror::with_sized_rows(render::Rect area, std::string* narrow) const {
  bool sized = false;
  for (std::uint16_t y = area.y; y < area.bottom() && y < screen_->rows(); ++y) {
    const screen::Row* r = screen_->view_row(y);
    if (r == nullptr || r->line_size == 0) continue;
    sized = true;
    if (narrow == nullptr) continue;
    render::command::move_to(*narrow, 0, y);
    render::command::set_line_size(*narrow, '5');
  }
  return sized ? render::Rect{0, area.y, screen_->columns(), area.height} : area;
}

bool ScreenMirror::sized_row(std::uint16_t y) const {
  const screen::Row* r = screen_->view_row(y);
  return r != nullptr && r->line_size != 0;
}

bool ScreenMirror::damaged(render::Rect area) const { return screen_->damage().touches(area); }

void OverlayFrame::repaint_area(render::Rect rect, std::string& out) const {
  ScreenMirror::repaint_area(rect, cols, rows, restore, out);
}

}  // namespace vantok::overlay
