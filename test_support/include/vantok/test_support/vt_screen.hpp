#pragma once
// An independent VT screen model for tests: a terminal of rows × columns fed
// with the bytes a program wrote.

#include <vterm.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vantok/render/text.hpp"

namespace vantok::test_support {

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
  // A terminal reads a character split across two reads as one; the model
  // does not, so the unfinished end of a UTF-8 sequence waits for the rest.
  // A status request (DECRQSS) never reaches libvterm: for a setting it does
  // not know (DECSCL, a window report) its answer reads a format argument it
  // was never given. One not ended yet waits for its end.
  void feed(std::string_view bytes) {
    held_.append(bytes);
    constexpr std::string_view kRequest = "\x1bP$q";
    for (std::size_t at; (at = held_.find(kRequest)) != std::string::npos;) {
      const std::size_t end = held_.find("\x1b\\", at + kRequest.size());
      if (end == std::string::npos) break;
      held_.erase(at, end + 2 - at);
    }
    std::size_t whole = held_.size() - unfinished_utf8_tail(held_);
    if (const std::size_t open = held_.find(kRequest); open != std::string::npos) whole = std::min(whole, open);
    vterm_input_write(vt_.get(), held_.data(), whole);
    held_.erase(0, whole);
  }
  // Keeps the lines that scroll off the top; a window that grows taller
  // takes them back at its top, as some terminals do. The screen must not
  // move afterwards.
  void keep_scrollback() {
    static const VTermScreenCallbacks callbacks = [] {
      VTermScreenCallbacks c{};
      c.sb_pushline = &push_line;
      c.sb_popline = &pop_line;
      return c;
    }();
    vterm_screen_set_callbacks(screen_, &callbacks, this);
  }
  // The text of the kept lines, oldest first, trailing blanks removed.
  std::vector<std::string> scrollback_text() const {
    std::vector<std::string> lines;
    for (const auto& line : scrollback_) {
      std::string s;
      for (const VTermScreenCell& c : line) s += text_of(c);
      lines.push_back(s.substr(0, s.find_last_not_of(' ') + 1));
    }
    return lines;
  }
  // A test's own screen callbacks, in place of keep_scrollback's.
  void set_callbacks(const VTermScreenCallbacks* callbacks, void* user) {
    vterm_screen_set_callbacks(screen_, callbacks, user);
  }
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
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && c.chars[i] != 0; ++i) render::text::append_utf8(s, c.chars[i]);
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
  // How many bytes at the end of `bytes` begin a UTF-8 sequence that is
  // not complete yet.
  static std::size_t unfinished_utf8_tail(std::string_view bytes) {
    for (std::size_t back = 1; back <= 3 && back <= bytes.size(); ++back) {
      const auto byte = static_cast<unsigned char>(bytes[bytes.size() - back]);
      if ((byte & 0xC0) == 0x80) continue;  // a continuation: look further back
      const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
      return length > back ? back : 0;
    }
    return 0;
  }

  static int push_line(int columns, const VTermScreenCell* cells, void* self) {
    static_cast<VtScreen*>(self)->scrollback_.emplace_back(cells, cells + columns);
    return 1;
  }
  static int pop_line(int columns, VTermScreenCell* cells, void* self) {
    auto& lines = static_cast<VtScreen*>(self)->scrollback_;
    if (lines.empty()) return 0;
    const std::vector<VTermScreenCell>& line = lines.back();
    for (int x = 0; x < columns; ++x) {
      VTermScreenCell blank{};
      blank.width = 1;
      cells[x] = x < static_cast<int>(line.size()) ? line[static_cast<std::size_t>(x)] : blank;
    }
    lines.pop_back();
    return 1;
  }

  std::vector<std::vector<VTermScreenCell>> scrollback_;
  std::string held_;
  std::unique_ptr<VTerm, void (*)(VTerm*)> vt_;
  VTermScreen* screen_ = nullptr;
};

}  // namespace vantok::test_support
