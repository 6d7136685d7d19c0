// The overlay's screen model on any child output: the cursor stays on the
// grid after every piece and after resizes in each terminal's reading, and the cells are the same fed
// whole or in pieces, live and scrolled back.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.hpp"
#include "fuzz_split.hpp"
#include "screen/screen.hpp"

namespace {

using vantok::overlay::screen::Screen;

void check_cursor(const Screen& s) {
  FUZZ_CHECK(s.cursor_row() < s.rows());
  FUZZ_CHECK(s.cursor_col() < s.columns());
}

std::string dump(Screen& s, std::size_t offset) {
  s.set_scroll_offset(offset);
  std::string out;
  s.dump_screen(out);
  s.set_scroll_offset(0);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const auto rows = static_cast<std::uint16_t>(1 + data[0] % 12);
  const auto cols = static_cast<std::uint16_t>(1 + data[1] % 40);
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 4, size - 4);
  Screen whole(rows, cols, 6), split(rows, cols, 6);
  whole.feed(bytes);
  check_cursor(whole);
  for (std::string_view piece : fuzz_pieces(bytes, data[2])) {
    split.feed(piece);
    check_cursor(split);
  }
  FUZZ_CHECK(whole.scrollback_count() == split.scrollback_count());
  for (std::size_t offset : {std::size_t{0}, whole.scrollback_count()}) {
    FUZZ_CHECK(dump(whole, offset) == dump(split, offset));
  }
  const auto new_rows = static_cast<std::uint16_t>(1 + (data[3] & 15) % 12);
  const auto new_cols = static_cast<std::uint16_t>(1 + (data[3] >> 4) * 3);
  // Each terminal's way of laying the screen out again, there and back.
  using vantok::overlay::TerminalKind;
  constexpr unsigned kKinds = static_cast<unsigned>(TerminalKind::Count);
  static_assert(kKinds <= 4, "two bits pick the terminal kind: take another one for more kinds");
  const auto reading = static_cast<TerminalKind>((data[2] >> 6) % kKinds);
  whole.set_resize_rules(vantok::overlay::resize_rules(reading));
  // And its page edits, for what is fed after.
  whole.set_edit_rules(vantok::overlay::edit_rules(reading));
  // The overlay's own prompt mark, which kitty blanks from on a resize.
  if (data[0] & 0x80) whole.mark_top_row();
  whole.resize(new_rows, new_cols, 6);
  check_cursor(whole);
  whole.feed(bytes.substr(0, 64));
  check_cursor(whole);
  whole.resize(rows, cols, 6);
  check_cursor(whole);
  FUZZ_CHECK(whole.scrollback_count() <= 6);
  FUZZ_CHECK(whole.history_owed() <= whole.scrollback_count());
  dump(whole, whole.scrollback_count());
  // The repaint of a blanked screen, owed rows first.
  std::string repaint;
  whole.dump_screen(repaint, whole.history_owed());
  whole.repainted();
  FUZZ_CHECK(whole.history_owed() == 0 || whole.alternate_active());
  return 0;
}
