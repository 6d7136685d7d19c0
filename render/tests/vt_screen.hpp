#pragma once
// An independent VT screen model for tests: a terminal of rows × columns fed
// with the bytes a program wrote.

#include <vterm.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "vantok/render/text.hpp"

namespace vantok::render {

class VtScreen {
 public:
  VtScreen(int rows, int columns) : vt_(vterm_new(rows, columns), vterm_free) {
    vterm_set_utf8(vt_.get(), 1);
    screen_ = vterm_obtain_screen(vt_.get());
    vterm_screen_reset(screen_, 1);
  }
  // Keeps a separate alternate screen (off by default, as the renderer's
  // tests expect).
  void enable_alternate_screen() { vterm_screen_enable_altscreen(screen_, 1); }
  void feed(std::string_view bytes) { vterm_input_write(vt_.get(), bytes.data(), bytes.size()); }
  void resize(int rows, int columns) { vterm_set_size(vt_.get(), rows, columns); }

  VTermScreenCell cell(int row, int column) const {
    VTermScreenCell c{};
    vterm_screen_get_cell(screen_, VTermPos{row, column}, &c);
    return c;
  }
  // (row, column) of the cursor.
  std::pair<int, int> cursor() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_.get()), &pos);
    return {pos.row, pos.col};
  }
  // The text of one cell; a blank cell is a space.
  static std::string text_of(const VTermScreenCell& c) {
    if (c.chars[0] == 0) return " ";
    std::string s;
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && c.chars[i] != 0; ++i) text::append_utf8(s, c.chars[i]);
    return s;
  }
  // The text of a row, trailing blanks removed.
  std::string row_text(int row) const {
    int rows = 0, columns = 0;
    vterm_get_size(vt_.get(), &rows, &columns);
    std::string s;
    for (int x = 0; x < columns; ++x) s += text_of(cell(row, x));
    return s.substr(0, s.find_last_not_of(' ') + 1);
  }

 private:
  std::unique_ptr<VTerm, void (*)(VTerm*)> vt_;
  VTermScreen* screen_ = nullptr;
};

}  // namespace vantok::render
