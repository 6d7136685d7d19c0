// The formatted dumps of the screen model: bytes that reproduce what it holds
// on another terminal.

#include <fmt/format.h>

#include "screen/screen.hpp"
#include "screen/style_sgr.hpp"
#include "vantok/render/cell_output.hpp"
#include "vantok/render/mode_sequence.hpp"

namespace vantok::overlay::screen {

void Screen::dump_row(std::size_t y, std::string& out) const { dump_row(y, out, false); }

void Screen::dump_row_single_width(std::size_t y, std::string& out) const {
  const Row* r = view_row(y);
  if (r == nullptr) return;
  Row single = *r;
  single.line_size = 0;
  if (single.cells.size() > cols_ / 2u) single.cells.resize(cols_ / 2u);
  dump_row(single, out, false);
}

bool Screen::wraps_into_next(std::size_t y) const {
  const Row* r = view_row(y);
  const Row* next = view_row(y + 1);
  return r != nullptr && next != nullptr && wraps_on(*r, *next);
}

void Screen::dump_row(std::size_t y, std::string& out, bool to_the_edge) const {
  if (const Row* r = view_row(y)) dump_row(*r, out, to_the_edge);
}

void Screen::dump_row(const Row& row, std::string& out, bool to_the_edge) const {
  const Row* r = &row;
  std::size_t end = std::min<std::size_t>(r->cells.size(), cols_);
  // A double-size line shows half the columns; a cell past them would land
  // on its last one.
  if (r->line_size != 0) {
    render::command::set_line_size(out, static_cast<char>(r->line_size));
    end = std::min<std::size_t>(end, cols_ / 2u);
  }
  while (!to_the_edge && end > 0 && r->cells[end - 1].is_blank()) --end;
  Pen current;
  std::string_view link;
  // Text the child's pen would protect is written unprotected.
  bool shielded = false;
  if (cursor_.protect) out += unprotect_bytes();
  for (std::size_t x = 0; x < end; ++x) {
    const Cell& c = r->cells[x];
    if (c.is_continuation() && x > 0 && r->cells[x - 1].is_wide()) continue;
    if ((c.is_protected() && protection_on()) != shielded) {
      shielded = !shielded;
      out += shielded ? protect_bytes() : unprotect_bytes();
    }
    if (c.pen() != current) {
      current = c.pen();
      const Decoration& d = decoration(current.decoration);
      append_style(out, current, d);
      if (d.link != link) append_link(out, d.link);
      link = d.link;
    }
    if (c.ch == 0) {
      out += ' ';
    } else {
      r->append_sent(c, out);
    }
  }
  if (!current.is_default()) out += render::command::SGR_RESET;
  if (!link.empty()) append_link(out, {});
  if (shielded) out += unprotect_bytes();
}

void Screen::dump_screen(std::string& out, std::size_t pushed) const {
  out += render::mode_sequence::HIDE_CURSOR;
  // Text is placed on absolute rows in the ASCII set; the child's modes come
  // back after it, from the model rather than a DECSC the child may own.
  out += kPlainPlacement;
  out += render::command::SGR_RESET;
  // A blank row inserted above every row of the whole screen: blank rows
  // come in, with none of the old rows' sizes or soft wraps (an erase keeps
  // kitty's), and the old ones leave at the bottom, where no terminal keeps
  // them. An erase of the display would copy the screen into the scrollback
  // (tmux's scroll-on-clear, kitty), and so would deleting the rows from the
  // top in xterm (measured: a whole screen in its saved lines); xterm's
  // erase copies nothing, and there only it takes the pictures off.
  if (resize_rules_.erase_keeps_scrollback) out += render::mode_sequence::CLEAR_SCREEN;
  render::command::set_scroll_region(out, 0, static_cast<std::uint16_t>(rows_ - 1));
  out += render::command::CURSOR_HOME;
  render::command::csi_number(out, rows_, 'L');
  // A soft-wrapped row is written to its edge and wraps into the next, so
  // that the terminal knows the line goes on when it re-wraps it later.
  render::command::set_private_mode(out, 7, true);
  pushed = std::min(pushed, scrollback_.count);
  if (pushed > 0 && offset_ == 0 && !alternate_active()) {
    dump_pushed(pushed, out);
  } else {
    for (std::size_t y = 0; y < rows_; ++y) {
      if (y == 0 || !wraps_into_next(y - 1)) render::command::move_to(out, 0, static_cast<std::uint16_t>(y));
      dump_row(y, out, wraps_into_next(y));
    }
  }
  dump_child_state(out);
}

// The newest `pushed` scrollback rows, then the screen's, one after the
// other from the top: a line feed on the last row scrolls the first ones
// off into the terminal's scrollback, soft wraps and all.
void Screen::dump_pushed(std::size_t pushed, std::string& out) const {
  const auto at = [&](std::size_t i) -> const Row& {
    return i < pushed ? scrollback_.from_newest(pushed - 1 - i) : primary_.at(i - pushed);
  };
  const std::size_t total = pushed + rows_;
  for (std::size_t i = 0; i < total; ++i) {
    const bool wraps = i + 1 < total && wraps_on(at(i), at(i + 1));
    dump_row(at(i), out, wraps);
    if (i + 1 < total && !wraps) out += "\r\n";
  }
}

bool Screen::wraps_on(const Row& r, const Row& next) { return r.wrapped && r.line_size == 0 && next.line_size == 0; }

void Screen::repainted() {
  // A repaint of the alternate screen leaves the primary one as it was.
  if (alternate_active()) return;
  history_owed_ = 0;
  for (std::size_t y = 0; y < rows_; ++y) primary_.at(y).prompt = PromptMark::None;
}

void Screen::dump_child_state(std::string& out) const {
  dump_cursor_state(out);
  dump_attributes(out);
}

std::size_t Screen::tabs_back_to(std::size_t col, std::size_t last) const {
  if (col >= last || (col > 0 && !tab_stops_[col])) return 0;
  // Each lands on the tab stop before, or on the first column.
  std::size_t n = col == 0 ? 1 : 0;
  for (std::size_t x = std::max<std::size_t>(col, 1); x < last; ++x) n += tab_stops_[x];
  return n;
}

void Screen::dump_cursor_state(std::string& out) const {
  // The region and origin mode first: setting either homes the cursor. The
  // region may be gone from the terminal (a resume resets it) or still be
  // there after a resize.
  render::command::set_scroll_region(out, static_cast<std::uint16_t>(region_top_),
                                     static_cast<std::uint16_t>(region_bottom_));
  // Plain placement took the left and right margins off; setting them homes
  // the cursor too.
  if (lr_mode_) {
    render::command::set_private_mode(out, 69, true);
    if (margins_narrow()) fmt::format_to(std::back_inserter(out), "\x1b[{};{}s", margin_left_ + 1, margin_right_ + 1);
  }
  const std::size_t top = cursor_.origin ? region_top_ : 0;
  const std::size_t left = cursor_.origin ? margin_left() : 0;
  if (cursor_.origin) render::command::set_private_mode(out, 6, true);
  std::size_t col = cursor_.col;
  const Row* r = cursor_.pending_wrap ? &active_->at(cursor_.row) : nullptr;
  // One a tab back kept short of the last column (xterm) is made there and
  // taken back by as many tab stops.
  const std::size_t back_tabs = r != nullptr ? tabs_back_to(col, row_width(*r) - 1) : 0;
  if (back_tabs > 0) col = row_width(*r) - 1;
  // A pending wrap is made again by printing the last cell once more, while
  // the character set is still ASCII and insert mode off.
  if (r != nullptr && col > 0 && col < r->cells.size() && r->cells[col].is_continuation()) --col;
  if (cursor_.origin && cursor_.row < top && edit_rules_.margins_home_to_corner) {
    // Above the region under origin mode, where DECSTBM homed it: DECSTBM
    // homes it there again, and relative moves go on from the corner.
    render::command::set_scroll_region(out, static_cast<std::uint16_t>(region_top_),
                                       static_cast<std::uint16_t>(region_bottom_));
    if (cursor_.row > 0) render::command::csi_number(out, cursor_.row, 'B');
    if (col > 0) render::command::csi_number(out, static_cast<std::uint32_t>(col), 'C');
  } else {
    render::command::move_to(out, static_cast<std::uint16_t>(col - std::min(col, left)),
                             static_cast<std::uint16_t>(cursor_.row - top));
  }
  if (r != nullptr && col < r->cells.size()) {
    const Cell& c = r->cells[col];
    const Decoration& d = decoration(c.pen().decoration);
    append_style(out, c.pen(), d);
    if (!d.link.empty()) append_link(out, d.link);
    const bool shielded = c.is_protected() && protection_on();
    if (shielded) out += protect_bytes();
    if (c.ch == 0) {
      out += ' ';
    } else {
      r->append_sent(c, out);
    }
    if (shielded) out += unprotect_bytes();
    if (!d.link.empty()) append_link(out, {});
  }
  if (back_tabs > 0) render::command::csi_number(out, static_cast<std::uint32_t>(back_tabs), 'Z');
  // Plain placement left every set ASCII.
  for (std::size_t g = 0; g < cursor_.charsets.size(); ++g) {
    const Designation& d = cursor_.charsets[g];
    if (d == kAsciiSets[g]) continue;
    render::command::designate_charset(out, static_cast<char>(d.intermediate), static_cast<char>(d.final_byte));
  }
  if (cursor_.gl != 0) render::command::locking_shift(out, cursor_.gl);
  if (cursor_.gr != 2) render::command::locking_shift_right(out, cursor_.gr);
  // Last: the child's next character is the one it picks.
  if (single_shift_ != 0) render::command::single_shift(out, single_shift_);
  if (insert_) render::command::set_mode(out, 4, true);
  if (!autowrap_) render::command::set_private_mode(out, 7, false);
  out += cursor_hidden_ ? render::mode_sequence::HIDE_CURSOR : render::mode_sequence::SHOW_CURSOR;
}

void Screen::dump_attributes(std::string& out) const {
  out += render::command::SGR_RESET_SHORT;
  if (cursor_.protect) out += protect_bytes();
  if (cursor_.pen.is_default()) return;
  const Decoration& d = decoration(cursor_.pen.decoration);
  append_style(out, cursor_.pen, d);
  if (!d.link.empty()) append_link(out, d.link);
}

}  // namespace vantok::overlay::screen
