// The VT420's page edits and VT52 mode in the screen model, checked against what xterm 379
// (at its default level, VT420) showed for the same bytes on a 20x8 screen
// filled with one row per letter: left and right margins, the rectangle
// edits, the protection attribute with the selective erases. tmux and kitty
// make none of them, and the model following either makes none either. A
// repaint from the model gives the terminal the same cells, protection and
// margins.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>

#include "screen/screen.hpp"
#include "vantok/overlay/edit_rules.hpp"
#include "vantok/overlay/screen_mirror.hpp"
#include "vantok/render/text.hpp"

namespace vantok::overlay::screen {
namespace {

using render::text::escape_debug;

// The case tables are tied to this size. Their byte strings name rows and columns by number, and
// their expected rows are arrays of eight. The rectangle 1;1;8;20 covers the whole screen only at
// 8 by 20, and r08_clamp counts on 100;100 lying past the edge. Changing either constant makes the
// expected rows and cursors wrong, so the cases would have to be measured again.
constexpr std::uint16_t kRows = 8;
// The fill writes 19 characters, so the twentieth column starts blank. A digit stands at its own
// 0-based column: the 7 is at column 7, which CUP counts as 8. The letters a to i are at columns
// 10 to 18. With left and right margins 5 and 15, the usual pair in the tables, the cells inside
// run from the 4 to the e.
constexpr std::uint16_t kCols = 20;

// Row y holds its letter, then 1 to 9 and a to i.
std::string filled() {
  // The fill is one string, so a test can join a case's bytes to it and send both in a single
  // feed. It ends with the cursor at 0-based row 7, column 19, and with no wrap pending, since the
  // last column has not been written. Cases that never move the cursor, such as r01_DECFRA,
  // therefore expect 7, 19.
  std::string out;
  for (int y = 0; y < kRows; ++y) {
    // Each row is addressed by CUP and not reached by a line feed, so the fill never scrolls and
    // does not depend on where the row before ended. CUP counts from 1, hence y + 1: the first
    // pass sends row 1, column 1, and the last sends row 8.
    out += "\x1b[" + std::to_string(y + 1) + ";1H";
    // The letter tells the rows apart after they move. In v10_I_top the row that starts with A is
    // expected second, and the H row is gone, which shows a scroll down by one line and not a
    // plain erase of the top row.
    out += static_cast<char>('A' + y);
    // No character occurs twice in a row, so a shift within the row can be read off the result.
    // Deleting three characters at column 7 inside the margins (m07_DCH) gives C123459abcde, three
    // blanks and fghi: 6, 7 and 8 are gone, 9 to e moved left, and the part past the right margin
    // stayed.
    out += "123456789abcdefghi";
  }
  return out;
}

// A row's text, a blank cell as a space, trailing blanks dropped.
std::string text(const Screen& s, std::size_t y) {
  // The result is UTF-8 and not one byte for each column, so it is meant to be compared whole and
  // not indexed by column. It carries no attributes, protection or margins. Tests see those by
  // feeding further bytes that depend on them, or through rendered() for the renditions.
  std::string out;
  // The width comes from the screen and not from kCols, because the resize test reads rows of a
  // screen that has become 30 columns wide. There margins_30x10 expects twelve X from column 10 to
  // 21, past the end of a 20-column row.
  for (std::size_t x = 0; x < s.columns(); ++x) {
    // The result of cell() is used without a check, so y must be a row of the screen and x a
    // column of it. Callers keep to that: they read rows 0 to 7 of an 8-row screen, or the first
    // three rows after a resize to 8 or 10.
    const auto c = s.cell(y, x);
    // A wide character takes two cells, and the second holds no character of its own. Without this
    // skip it would add a stray space. The second row of m27_wide covers 19 columns with 18
    // characters, because the wide one fills columns 14 and 15.
    if (c->continuation) continue;
    // A cell that was never written or was erased comes out the same as one holding a written
    // space. An erased rectangle (r02_DECERA) and one filled with character 32 (r22_DECFRA_space)
    // thus read alike, and no row here can tell the two apart.
    out += c->has_text() ? c->text : " ";
  }
  // On a row of blanks alone find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
  // string is erased and the row compares equal to "". When the last character is not a space, the
  // position is the string's size and nothing goes. Only the plain space is trimmed: a no-break
  // space, as in r09_badchar, would stay.
  out.erase(out.find_last_not_of(' ') + 1);
  return out;
}

// One case: the bytes to send after the fill, and the whole screen and cursor expected from them.
// Every row is given, even the untouched ones, so an edit that reaches beyond its region or
// margins fails too. Some cases expect nothing but the plain fill, such as m04b_IL_out, where
// lines are inserted with the cursor outside the margins and nothing may move.
struct Case {
  // Printed with each failure, since one test runs through the whole table and its own name would
  // not tell which case broke. The same name may stand in both tables: c09_DECBI_mid is the same
  // bytes at two levels with different results.
  const char* name;
  // Sent as a C string, so a zero byte would end it early. Some literals are split, as in "\x1b"
  // "7", because a hex escape in C++ takes in every hex digit that follows: written together, the
  // 7 would become part of the escape. This concerns 0 to 9, a to f and A to F; an escape followed
  // by M or H needs no split.
  const char* bytes;  // after the fill
  // Top to bottom, in the form text() gives: trailing blanks left out, a blank row as "". Blanks
  // before the last character have to be written. The views refer to string literals, so they stay
  // valid for the whole run.
  std::array<std::string_view, kRows> rows;
  int cursor_row;  // 0-based, on the screen
  // Also 0-based, while the bytes count from 1, so a cursor left at CUP 3;7 is expected as 2, 6.
  // Column 19 stands for two states: the cursor resting on the last column, and the cursor held
  // there with a wrap pending after that column was written, as in c12_DECFI_edge. Margins hold it
  // likewise: eleven X from 5 to 15 end at column 14 in m32_pendwrap.
  int cursor_col;
};

// Measured in xterm: the screen printed through its printer command (MC),
// the cursor by CPR.
const Case kXterm[] = {
    {"m01_home", "\x1b[4;9H\x1b[?69h\x1b[5;15s",
     {"A123456789abcdefghi", "B123456789abcdefghi", "C123456789abcdefghi", "D123456789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 0, 0},
    {"m02_wrap_in", "\x1b[?69h\x1b[5;15s\x1b[2;10HXXXXXXXXXX",
     {"A123456789abcdefghi", "B12345678XXXXXXfghi", "C123XXXX89abcdefghi", "D123456789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 2, 8},
    {"m03_wrap_out", "\x1b[?69h\x1b[5;15s\x1b[2;17HXXXXXXX",
     {"A123456789abcdefghi", "B123456789abcdefXXXX", "C123XXX789abcdefghi", "D123456789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 2, 7},
    {"m04_IL", "\x1b[?69h\x1b[5;15s\x1b[3;7H\x1b[2L",
     {"A123456789abcdefghi", "B123456789abcdefghi", "C123           fghi", "D123           fghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 2, 4},
    {"m04b_IL_out", "\x1b[?69h\x1b[5;15s\x1b[3;2H\x1b[2L",
     {"A123456789abcdefghi", "B123456789abcdefghi", "C123456789abcdefghi", "D123456789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 2, 1},
    {"m05_DL", "\x1b[?69h\x1b[5;15s\x1b[3;7H\x1b[2M",
     {"A123456789abcdefghi", "B123456789abcdefghi", "C123456789abcdefghi", "D123456789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123           fghi", "H123           fghi"}, 2, 4},
    {"m06_ICH", "\x1b[?69h\x1b[5;15s\x1b[3;7H\x1b[3@",
     {"A123456789abcdefghi", "B123456789abcdefghi", "C12345   6789abfghi", "D123456789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 2, 6},
    {"m06b_ICH_out", "\x1b[?69h\x1b[5;15s\x1b[3;17H\x1b[2@",
     {"A123456789abcdefghi", "B123456789abcdefghi", "C123456789abcdefghi", "D123456789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 2, 16},
    {"m07_DCH", "\x1b[?69h\x1b[5;15s\x1b[3;7H\x1b[3P",
     {"A123456789abcdefghi", "B123456789abcdefghi", "C123459abcde   fghi", "D123456789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 2, 6},
    {"m07b_DCH_out", "\x1b[?69h\x1b[5;15s\x1b[3;2H\x1b[2P",
     {"A123456789abcdefghi", "B123456789abcdefghi", "C123456789abcdefghi", "D123456789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 2, 1},
    {"m08_ECH", "\x1b[?69h\x1b[5;15s\x1b[3;13H\x1b[6X",
     {"A123456789abcdefghi", "B123456789abcdefghi", "C123456789ab      i", "D123456789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 2, 12},
    {"m09_SU", "\x1b[?69h\x1b[5;15s\x1b[3;6r\x1b[2S",
     {"A123456789abcdefghi", "B123456789abcdefghi", "C123456789abcdefghi", "D123456789abcdefghi", "E123           fghi", "F123           fghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 0, 0},
    {"m09b_SD", "\x1b[?69h\x1b[5;15s\x1b[3;6r\x1b[2T",
     {"A123456789abcdefghi", "B123456789abcdefghi", "C123           fghi", "D123           fghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 0, 0},
    {"m10_LF", "\x1b[?69h\x1b[5;15s\x1b[3;6r\x1b[6;7H\x0a\x0aZ",
     {"A123456789abcdefghi", "B123456789abcdefghi", "C123456789abcdefghi", "D123456789abcdefghi", "E123           fghi", "F123  Z        fghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 5, 7},
    {"m11_LF_out", "\x1b[?69h\x1b[5;15s\x1b[3;6r\x1b[6;2H\x0a\x0aZ",
     {"A123456789abcdefghi", "B123456789abcdefghi", "C123456789abcdefghi", "D123456789abcdefghi", "E123456789abcdefghi", "FZ23456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 5, 2},
    {"m12_CR_in", "\x1b[?69h\x1b[5;15s\x1b[3;9H\x0dZ",
     {"A123456789abcdefghi", "B123456789abcdefghi", "C123Z56789abcdefghi", "D123456789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 2, 5},
    {"m12b_CR_out", "\x1b[?69h\x1b[5;15s\x1b[3;3H\x0dZ",
     {"A123456789abcdefghi", "B123456789abcdefghi", "Z123456789abcdefghi", "D123456789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 2, 1},
    {"m13_DECOM", "\x1b[?69h\x1b[5;15s\x1b[3;6r\x1b[?6h\x1b[1;1HZ\x1b[9;30HY",
     {"A123456789abcdefghi", "B123456789abcdefghi", "C123Z56789abcdefghi", "D123456789abcdefghi", "E123456789abcdefghi", "F123456789abcdYfghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 5, 14},
    {"m14_EL", "\x1b[?69h\x1b[5;15s\x1b[3;7H\x1b[K\x1b[4;7H\x1b[1K\x1b[5;7H\x1b[2K",
     {"A123456789abcdefghi", "B123456789abcdefghi", "C12345", "       789abcdefghi", "", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 4, 6},
    {"m14b_ED", "\x1b[?69h\x1b[5;15s\x1b[6;7H\x1b[J",
     {"A123456789abcdefghi", "B123456789abcdefghi", "C123456789abcdefghi", "D123456789abcdefghi", "E123456789abcdefghi", "F12345", "", ""}, 5, 6},
    {"m15_CUF", "\x1b[?69h\x1b[5;15s\x1b[3;7H\x1b[20CZ\x1b[4;7H\x1b[20DY",
     {"A123456789abcdefghi", "B123456789abcdefghi", "C123456789abcdZfghi", "D123Y56789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 3, 5},
    {"m15b_CUF_out", "\x1b[?69h\x1b[5;15s\x1b[3;17H\x1b[20CZ\x1b[4;3H\x1b[20DY",
     {"A123456789abcdefghi", "B123456789abcdefghi", "C123456789abcdefghiZ", "Y123456789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 3, 1},
    {"m16_BS", "\x1b[?69h\x1b[5;15s\x1b[3;5H\x08Z",
     {"A123456789abcdefghi", "B123456789abcdefghi", "C123Z56789abcdefghi", "D123456789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 2, 5},
    {"m17_TAB", "\x1b[?69h\x1b[5;15s\x1b[3;7H\x09\x09\x09Z",
     {"A123456789abcdefghi", "B123456789abcdefghi", "C123456789abcdZfghi", "D123456789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 2, 14},
    {"m18_RI", "\x1b[?69h\x1b[5;15s\x1b[3;6r\x1b[3;7H\x1bMZ",
     {"A123456789abcdefghi", "B123456789abcdefghi", "C123  Z        fghi", "D123456789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 2, 7},
    {"m19_reset69", "\x1b[?69h\x1b[5;15s\x1b[?69l\x1b[?69h\x1b[2;10HXXXXXXXXXX",
     {"A123456789abcdefghi", "B12345678XXXXXXXXXX", "C123456789abcdefghi", "D123456789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 1, 19},
    {"m20_CSIs", "\x1b[?69h\x1b[5;15s\x1b[s\x1b[2;10HXXXXXXXXXX",
     {"A123456789abcdefghi", "B12345678XXXXXXXXXX", "C123456789abcdefghi", "D123456789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 1, 19},
    {"m21_DECSTR", "\x1b[?69h\x1b[5;15s\x1b[!p\x1b[2;10HXXXXXXXXXX",
     {"A123456789abcdefghi", "B12345678XXXXXXXXXX", "C123456789abcdefghi", "D123456789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 1, 19},
    {"m23_NEL", "\x1b[?69h\x1b[5;15s\x1b[3;9H\x1b" "EZ",
     {"A123456789abcdefghi", "B123456789abcdefghi", "C123456789abcdefghi", "D123Z56789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 3, 5},
    {"m25_bad", "\x1b[?69h\x1b[15;5s\x1b[2;10HXXXXXXXXXX",
     {"A123456789abcdefghi", "B12345678XXXXXXXXXX", "C123456789abcdefghi", "D123456789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 1, 19},
    {"m26_no69", "\x1b[5;15s\x1b[2;10HXXXXXXXXXX\x1b[u",
     {"A123456789abcdefghi", "B12345678XXXXXXXXXX", "C123456789abcdefghi", "D123456789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 7, 19},
    {"m27_wide", "\x1b[?69h\x1b[5;15s\x1b[2;14H\u4e2d\u4e2d",
     {"A123456789abcdefghi", "B123456789abc\u4e2dfghi", "C123\u4e2d6789abcdefghi", "D123456789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 2, 6},
    {"m28_nowrap", "\x1b[?69h\x1b[5;15s\x1b[?7l\x1b[2;10HXXXXXXXXXX",
     {"A123456789abcdefghi", "B12345678XXXXXXfghi", "C123456789abcdefghi", "D123456789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 1, 14},
    {"m29_IRM", "\x1b[?69h\x1b[5;15s\x1b[4h\x1b[3;7HZZ",
     {"A123456789abcdefghi", "B123456789abcdefghi", "C12345ZZ6789abcfghi", "D123456789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 2, 8},
    {"m30_DECSC", "\x1b[?69h\x1b[5;15s\x1b[3;9H\x1b" "7\x1b[?69l\x1b[?69h\x1b" "8Z",
     {"A123456789abcdefghi", "B123456789abcdefghi", "C1234567Z9abcdefghi", "D123456789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 2, 9},
    {"m31_IND", "\x1b[?69h\x1b[5;15s\x1b[3;6r\x1b[6;7H\x1b" "D\x1b" "DZ",
     {"A123456789abcdefghi", "B123456789abcdefghi", "C123456789abcdefghi", "D123456789abcdefghi", "E123           fghi", "F123  Z        fghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 5, 7},
    {"m32_pendwrap", "\x1b[?69h\x1b[5;15s\x1b[2;5HXXXXXXXXXXX",
     {"A123456789abcdefghi", "B123XXXXXXXXXXXfghi", "C123456789abcdefghi", "D123456789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 1, 14},
    {"m33_slrm_only_left", "\x1b[?69h\x1b[5s\x1b[2;10HXXXXXXXXXXXXXXX",
     {"A123456789abcdefghi", "B12345678XXXXXXXXXXX", "C123XXXX89abcdefghi", "D123456789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 2, 8},
    {"m34_wrapscroll", "\x1b[?69h\x1b[5;15s\x1b[3;6r\x1b[6;10HXXXXXXXXXXXX",
     {"A123456789abcdefghi", "B123456789abcdefghi", "C123456789abcdefghi", "D123456789abcdefghi", "E12345678XXXXXXfghi", "F123XXXXXX     fghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 5, 10},
    {"m35_DL_out", "\x1b[?69h\x1b[5;15s\x1b[3;2H\x1b[2M",
     {"A123456789abcdefghi", "B123456789abcdefghi", "C123456789abcdefghi", "D123456789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 2, 1},
    {"m36_CUP_outside", "\x1b[?69h\x1b[5;15s\x1b[3;18HXXXX",
     {"A123456789abcdefghi", "B123456789abcdefghi", "C123456789abcdefgXXX", "D123X56789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 3, 5},
    {"m38_decaln", "\x1b[?69h\x1b[5;15s\x1b#8\x1b[2;10HXXXXXXXXXX",
     {"EEEEEEEEEEEEEEEEEEEE", "EEEEEEEEEXXXXXXXXXXE", "EEEEEEEEEEEEEEEEEEEE", "EEEEEEEEEEEEEEEEEEEE", "EEEEEEEEEEEEEEEEEEEE", "EEEEEEEEEEEEEEEEEEEE", "EEEEEEEEEEEEEEEEEEEE", "EEEEEEEEEEEEEEEEEEEE"}, 1, 19},
    {"p01_DECSEL2", "\x1b[2;5H\x1b[1\"qPPP\x1b[0\"qUUU\x1b[3;1H\x1b[1\"qpp\x1b[0\"q\x1b[3;18H\x1b[1\"qpp\x1b[0\"q\x1b[2;1H\x1b[?2K\x1b[3;1H\x1b[?2K",
     {"A123456789abcdefghi", "    PPP", "pp               pp", "D123456789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 2, 0},
    {"p01b_DECSEL0", "\x1b[2;5H\x1b[1\"qPPP\x1b[0\"qUUU\x1b[3;1H\x1b[1\"qpp\x1b[0\"q\x1b[3;18H\x1b[1\"qpp\x1b[0\"q\x1b[2;6H\x1b[?K",
     {"A123456789abcdefghi", "B123PPP", "pp23456789abcdefgpp", "D123456789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 1, 5},
    {"p01c_DECSEL1", "\x1b[2;5H\x1b[1\"qPPP\x1b[0\"qUUU\x1b[3;1H\x1b[1\"qpp\x1b[0\"q\x1b[3;18H\x1b[1\"qpp\x1b[0\"q\x1b[2;10H\x1b[?1K",
     {"A123456789abcdefghi", "    PPP   abcdefghi", "pp23456789abcdefgpp", "D123456789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 1, 9},
    {"p02_EL2", "\x1b[2;5H\x1b[1\"qPPP\x1b[0\"qUUU\x1b[3;1H\x1b[1\"qpp\x1b[0\"q\x1b[3;18H\x1b[1\"qpp\x1b[0\"q\x1b[2;1H\x1b[2K",
     {"A123456789abcdefghi", "", "pp23456789abcdefgpp", "D123456789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 1, 0},
    {"p03_DECSED2", "\x1b[2;5H\x1b[1\"qPPP\x1b[0\"qUUU\x1b[3;1H\x1b[1\"qpp\x1b[0\"q\x1b[3;18H\x1b[1\"qpp\x1b[0\"q\x1b[?2J",
     {"", "    PPP", "pp               pp", "", "", "", "", ""}, 2, 19},
    {"p03b_DECSED0", "\x1b[2;5H\x1b[1\"qPPP\x1b[0\"qUUU\x1b[3;1H\x1b[1\"qpp\x1b[0\"q\x1b[3;18H\x1b[1\"qpp\x1b[0\"q\x1b[2;6H\x1b[?J",
     {"A123456789abcdefghi", "B123PPP", "pp               pp", "", "", "", "", ""}, 1, 5},
    {"p04_ED2", "\x1b[2;5H\x1b[1\"qPPP\x1b[0\"qUUU\x1b[3;1H\x1b[1\"qpp\x1b[0\"q\x1b[3;18H\x1b[1\"qpp\x1b[0\"q\x1b[2J",
     {"", "", "", "", "", "", "", ""}, 2, 19},
    {"p05_ECH", "\x1b[2;5H\x1b[1\"qPPP\x1b[0\"qUUU\x1b[3;1H\x1b[1\"qpp\x1b[0\"q\x1b[3;18H\x1b[1\"qpp\x1b[0\"q\x1b[2;1H\x1b[12X",
     {"A123456789abcdefghi", "            cdefghi", "pp23456789abcdefgpp", "D123456789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 1, 0},
    {"p06_DECSERA", "\x1b[2;5H\x1b[1\"qPPP\x1b[0\"qUUU\x1b[3;1H\x1b[1\"qpp\x1b[0\"q\x1b[3;18H\x1b[1\"qpp\x1b[0\"q\x1b[1;1;4;20${",
     {"", "    PPP", "pp               pp", "", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 2, 19},
    {"p07_DECERA", "\x1b[2;5H\x1b[1\"qPPP\x1b[0\"qUUU\x1b[3;1H\x1b[1\"qpp\x1b[0\"q\x1b[3;18H\x1b[1\"qpp\x1b[0\"q\x1b[1;1;4;20$z",
     {"", "", "", "", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 2, 19},
    {"p08_DECFRA", "\x1b[2;5H\x1b[1\"qPPP\x1b[0\"qUUU\x1b[3;1H\x1b[1\"qpp\x1b[0\"q\x1b[3;18H\x1b[1\"qpp\x1b[0\"q\x1b[90;1;1;4;20$x",
     {"ZZZZZZZZZZZZZZZZZZZZ", "ZZZZZZZZZZZZZZZZZZZZ", "ZZZZZZZZZZZZZZZZZZZZ", "ZZZZZZZZZZZZZZZZZZZZ", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 2, 19},
    {"p09_ICH", "\x1b[2;5H\x1b[1\"qPPP\x1b[0\"qUUU\x1b[3;1H\x1b[1\"qpp\x1b[0\"q\x1b[3;18H\x1b[1\"qpp\x1b[0\"q\x1b[2;2H\x1b[2@\x1b[?2K",
     {"A123456789abcdefghi", "      PPP", "pp23456789abcdefgpp", "D123456789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 1, 1},
    {"p10_overwrite", "\x1b[2;5H\x1b[1\"qPPP\x1b[0\"qUUU\x1b[3;1H\x1b[1\"qpp\x1b[0\"q\x1b[3;18H\x1b[1\"qpp\x1b[0\"q\x1b[2;5Hq\x1b[?2K",
     {"A123456789abcdefghi", "     PP", "pp23456789abcdefgpp", "D123456789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 1, 5},
    {"p11_SGR0", "\x1b[2;5H\x1b[1\"q\x1b[0mPPP\x1b[?2K",
     {"A123456789abcdefghi", "    PPP", "C123456789abcdefghi", "D123456789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 1, 7},
    {"p12_DECSC", "\x1b[2;5H\x1b[1\"q\x1b" "7\x1b[0\"q\x1b" "8PPP\x1b[?2K",
     {"A123456789abcdefghi", "    PPP", "C123456789abcdefghi", "D123456789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 1, 7},
    {"p13_DECSTR", "\x1b[2;5H\x1b[1\"q\x1b[!pPPP\x1b[?2K",
     {"A123456789abcdefghi", "", "C123456789abcdefghi", "D123456789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 1, 7},
    {"p16_scroll", "\x1b[2;5H\x1b[1\"qPPP\x1b[0\"qUUU\x1b[3;1H\x1b[1\"qpp\x1b[0\"q\x1b[3;18H\x1b[1\"qpp\x1b[0\"q\x1b[1;1H\x1b[L\x1b[?2J",
     {"", "", "    PPP", "pp               pp", "", "", "", ""}, 0, 0},
    {"p17_DECSCA2", "\x1b[2;5H\x1b[1\"q\x1b[2\"qPPP\x1b[?2K",
     {"A123456789abcdefghi", "", "C123456789abcdefghi", "D123456789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 1, 7},
    {"p18_DECSCAempty", "\x1b[2;5H\x1b[1\"q\x1b[\"qPPP\x1b[?2K",
     {"A123456789abcdefghi", "", "C123456789abcdefghi", "D123456789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 1, 7},
    {"p19_wide", "\x1b[2;5H\x1b[1\"q\u4e2d\x1b[0\"q\x1b[2;6H\x1b[?1K",
     {"A123456789abcdefghi", "    \u4e2d6789abcdefghi", "C123456789abcdefghi", "D123456789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 1, 5},
    {"p20_REP", "\x1b[2;5H\x1b[1\"qP\x1b[3b\x1b[0\"q\x1b[?2K",
     {"A123456789abcdefghi", "    PPPP", "C123456789abcdefghi", "D123456789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 1, 8},
    {"p21_DL", "\x1b[2;5H\x1b[1\"qPPP\x1b[0\"qUUU\x1b[3;1H\x1b[1\"qpp\x1b[0\"q\x1b[3;18H\x1b[1\"qpp\x1b[0\"q\x1b[1;1H\x1b[M\x1b[?2J",
     {"    PPP", "pp               pp", "", "", "", "", "", ""}, 0, 0},
    {"p22_1049", "\x1b[2;5H\x1b[1\"q\x1b[?1049hPP\x1b[?2K\x1b[?1049l\x1b[2;5HQQ\x1b[?2K",
     {"A123456789abcdefghi", "    QQ", "C123456789abcdefghi", "D123456789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 1, 6},
    {"r01_DECFRA", "\x1b[1;31m\x1b[90;2;3;4;8$x",
     {"A123456789abcdefghi", "B1ZZZZZZ89abcdefghi", "C1ZZZZZZ89abcdefghi", "D1ZZZZZZ89abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 7, 19},
    {"r02_DECERA", "\x1b[44m\x1b[2;3;4;8$z",
     {"A123456789abcdefghi", "B1      89abcdefghi", "C1      89abcdefghi", "D1      89abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 7, 19},
    {"r04_DECCRA", "\x1b[1;1;2;5;1;5;10;1$v",
     {"A123456789abcdefghi", "B123456789abcdefghi", "C123456789abcdefghi", "D123456789abcdefghi", "E12345678A1234efghi", "F12345678B1234efghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 7, 19},
    {"r05_DECCRA_ovl", "\x1b[1;1;4;10;1;2;3;1$v",
     {"A123456789abcdefghi", "B1A123456789cdefghi", "C1B123456789cdefghi", "D1C123456789cdefghi", "E1D123456789cdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 7, 19},
    {"r05b_DECCRA_ovl_up", "\x1b[3;3;6;10;1;1;1;1$v",
     {"2345678989abcdefghi", "2345678989abcdefghi", "2345678989abcdefghi", "2345678989abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 7, 19},
    {"r06_DECOM", "\x1b[?69h\x1b[5;15s\x1b[3;6r\x1b[?6h\x1b[90;1;1;20;20$x",
     {"A123456789abcdefghi", "B123456789abcdefghi", "C123ZZZZZZZZZZZfghi", "D123ZZZZZZZZZZZfghi", "E123ZZZZZZZZZZZfghi", "F123ZZZZZZZZZZZfghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 2, 4},
    {"r06b_nOM_margins", "\x1b[?69h\x1b[5;15s\x1b[3;6r\x1b[90;1;1;20;20$x",
     {"ZZZZZZZZZZZZZZZZZZZZ", "ZZZZZZZZZZZZZZZZZZZZ", "ZZZZZZZZZZZZZZZZZZZZ", "ZZZZZZZZZZZZZZZZZZZZ", "ZZZZZZZZZZZZZZZZZZZZ", "ZZZZZZZZZZZZZZZZZZZZ", "ZZZZZZZZZZZZZZZZZZZZ", "ZZZZZZZZZZZZZZZZZZZZ"}, 0, 0},
    {"r07_DECERA_noparam", "\x1b[$z",
     {"", "", "", "", "", "", "", ""}, 7, 19},
    {"r08_clamp", "\x1b[90;6;6;100;100$x",
     {"A123456789abcdefghi", "B123456789abcdefghi", "C123456789abcdefghi", "D123456789abcdefghi", "E123456789abcdefghi", "F1234ZZZZZZZZZZZZZZZ", "G1234ZZZZZZZZZZZZZZZ", "H1234ZZZZZZZZZZZZZZZ"}, 7, 19},
    {"r09_badchar", "\x1b[300;1;1;2;2$x\x1b[31;3;3;4;4$x\x1b[127;5;5;6;6$x\x1b[160;7;7;8;8$x",
     {"\u012c\u012c23456789abcdefghi", "\u012c\u012c23456789abcdefghi", "C123456789abcdefghi", "D123456789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G12345\u00a0\u00a089abcdefghi", "H12345\u00a0\u00a089abcdefghi"}, 7, 19},
    {"r10_wide", "\x1b[2;5H\u4e2d\u4e2d\x1b[90;1;6;3;7$x",
     {"A1234ZZ789abcdefghi", "B123 ZZ 89abcdefghi", "C1234ZZ789abcdefghi", "D123456789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 1, 8},
    {"r11_pages", "\x1b[1;1;2;5;2;5;10;1$v\x1b[1;1;2;5;1;7;10;2$v",
     {"A123456789abcdefghi", "B123456789abcdefghi", "C123456789abcdefghi", "D123456789abcdefghi", "E12345678A1234efghi", "F12345678B1234efghi", "G12345678A1234efghi", "H12345678B1234efghi"}, 7, 19},
    {"r12_DECFRA_prot", "\x1b[1\"q\x1b[90;2;3;4;8$x\x1b[0\"q\x1b[?2J",
     {"", "  ZZZZZZ", "  ZZZZZZ", "  ZZZZZZ", "", "", "", ""}, 7, 19},
    {"r14_dw", "\x1b[2;1H\x1b#6\x1b[90;1;1;4;20$x",
     {"ZZZZZZZZZZZZZZZZZZZZ", "ZZZZZZZZZZZZZZZZZZZZ", "ZZZZZZZZZZZZZZZZZZZZ", "ZZZZZZZZZZZZZZZZZZZZ", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 1, 0},
    {"r16_cursor", "\x1b[5;5H\x1b[90;1;1;8;20$x",
     {"ZZZZZZZZZZZZZZZZZZZZ", "ZZZZZZZZZZZZZZZZZZZZ", "ZZZZZZZZZZZZZZZZZZZZ", "ZZZZZZZZZZZZZZZZZZZZ", "ZZZZZZZZZZZZZZZZZZZZ", "ZZZZZZZZZZZZZZZZZZZZ", "ZZZZZZZZZZZZZZZZZZZZ", "ZZZZZZZZZZZZZZZZZZZZ"}, 4, 4},
    {"r17_DECCRA_defaults", "\x1b[;;;;;5;10$v",
     {"A123456789abcdefghi", "B123456789abcdefghi", "C123456789abcdefghi", "D123456789abcdefghi", "E12345678A123456789a", "F12345678B123456789a", "G12345678C123456789a", "H12345678D123456789a"}, 7, 19},
    {"r18_topbottom_swap", "\x1b[90;4;4;2;8$x\x1b[90;6;8;7;3$x",
     {"A123456789abcdefghi", "B123456789abcdefghi", "C123456789abcdefghi", "D123456789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 7, 19},
    {"r19_zero", "\x1b[90;0;0;2;2$x",
     {"ZZ23456789abcdefghi", "ZZ23456789abcdefghi", "C123456789abcdefghi", "D123456789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 7, 19},
    {"r20_DECCRA_clip", "\x1b[1;1;3;10;1;7;15;1$v",
     {"A123456789abcdefghi", "B123456789abcdefghi", "C123456789abcdefghi", "D123456789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdA12345", "H123456789abcdB12345"}, 7, 19},
    {"r21_DECSERA_noprot", "\x1b[2;3;4;8${",
     {"A123456789abcdefghi", "B1      89abcdefghi", "C1      89abcdefghi", "D1      89abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 7, 19},
    {"r22_DECFRA_space", "\x1b[32;2;3;4;8$x\x1b[1;44m\x1b[32;6;3;7;8$x",
     {"A123456789abcdefghi", "B1      89abcdefghi", "C1      89abcdefghi", "D1      89abcdefghi", "E123456789abcdefghi", "F1      89abcdefghi", "G1      89abcdefghi", "H123456789abcdefghi"}, 7, 19},
    {"r23_DECFRA_G0", "\x1b(0\x1b[113;2;3;4;8$x",
     {"A123456789abcdefghi", "B1qqqqqq89abcdefghi", "C1qqqqqq89abcdefghi", "D1qqqqqq89abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 7, 19},
    // The protected area (SPA, EPA): spared by ED, EL and ECH too, not by DECSERA.
    {"s01_EL2", "\x1b[2;5H\x1bVPPP\x1bWUUU\x1b[2;1H\x1b[2K",
     {"A123456789abcdefghi", "    PPP", "C123456789abcdefghi", "D123456789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 1, 0},
    {"s02_ED2", "\x1b[2;5H\x1bVPPP\x1bWUUU\x1b[2J",
     {"", "    PPP", "", "", "", "", "", ""}, 1, 10},
    {"s03_ECH", "\x1b[2;5H\x1bVPPP\x1bWUUU\x1b[2;1H\x1b[12X",
     {"A123456789abcdefghi", "    PPP     cdefghi", "C123456789abcdefghi", "D123456789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 1, 0},
    {"s04_DECSEL", "\x1b[2;5H\x1bVPPP\x1bWUUU\x1b[2;1H\x1b[?2K",
     {"A123456789abcdefghi", "    PPP", "C123456789abcdefghi", "D123456789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 1, 0},
    {"s05_DECSED", "\x1b[2;5H\x1bVPPP\x1bWUUU\x1b[?2J",
     {"", "    PPP", "", "", "", "", "", ""}, 1, 10},
    {"s06_DECERA", "\x1b[2;5H\x1bVPPP\x1bWUUU\x1b[1;1;4;20$z",
     {"", "", "", "", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 1, 10},
    {"s07_DECSERA", "\x1b[2;5H\x1bVPPP\x1bWUUU\x1b[1;1;4;20${",
     {"", "", "", "", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 1, 10},
    {"s08_ICH_EL", "\x1b[2;5H\x1bVPPP\x1bWUUU\x1b[2;2H\x1b[2@\x1b[2K",
     {"A123456789abcdefghi", "      PPP", "C123456789abcdefghi", "D123456789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 1, 1},
    {"s09_DECSCA0", "\x1b[2;5H\x1bVPP\x1b[0\"qQQ\x1bWUUU\x1b[2J",
     {"", "", "", "", "", "", "", ""}, 1, 11},
    {"s10_DECSTR", "\x1b[2;5H\x1bVPPP\x1b[!pQQQ\x1b[2J",
     {"", "", "", "", "", "", "", ""}, 1, 10},
    {"s11_mixed", "\x1b[2;5H\x1bVPPP\x1bW\x1b[3;5H\x1b[1\"qDDD\x1b[0\"q\x1b[2J",
     {"", "", "", "", "", "", "", ""}, 2, 7},
    {"s12_SGR0", "\x1b[2;5H\x1bVPP\x1b[0mQQ\x1bWUUU\x1b[2J",
     {"", "    PPQQ", "", "", "", "", "", ""}, 1, 11},
    {"s13_IL", "\x1b[2;5H\x1bVPPP\x1bW\x1b[1;1H\x1b[L\x1b[2J",
     {"", "", "    PPP", "", "", "", "", ""}, 0, 0},
    {"s14_overwrite", "\x1b[2;5H\x1bVPPP\x1bW\x1b[2;5Hq\x1b[2J",
     {"", "     PP", "", "", "", "", "", ""}, 1, 5},
    {"s15_EL0", "\x1b[2;5H\x1bVPPP\x1bWUUU\x1b[2;6H\x1b[K",
     {"A123456789abcdefghi", "B123PPP", "C123456789abcdefghi", "D123456789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 1, 5},
    {"s16_ED1", "\x1b[2;5H\x1bVPPP\x1bWUUU\x1b[3;3H\x1b[1J",
     {"", "    PPP", "   3456789abcdefghi", "D123456789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 2, 2},
    {"s17_DCH", "\x1b[2;5H\x1bVPPP\x1bWUUU\x1b[2;2H\x1b[2P",
     {"A123456789abcdefghi", "B3PPPUUUabcdefghi", "C123456789abcdefghi", "D123456789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 1, 1},
    {"s18_DECFRA", "\x1b[2;5H\x1bVPPP\x1bW\x1b[90;1;1;4;20$x",
     {"ZZZZZZZZZZZZZZZZZZZZ", "ZZZZZZZZZZZZZZZZZZZZ", "ZZZZZZZZZZZZZZZZZZZZ", "ZZZZZZZZZZZZZZZZZZZZ", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 1, 7},
    {"s19_EL1", "\x1b[2;5H\x1bVPPP\x1bWUUU\x1b[2;10H\x1b[1K",
     {"A123456789abcdefghi", "    PPP   abcdefghi", "C123456789abcdefghi", "D123456789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 1, 9},
    {"s20_after_ESCW_decsca", "\x1b[2;5H\x1bVPPP\x1bW\x1b[1\"q\x1b[0\"q\x1b[2J",
     {"", "", "", "", "", "", "", ""}, 1, 7},
    {"s21_RIS_no", "\x1b[2;5H\x1bVPPP\x1bW\x1b[?2J",
     {"", "    PPP", "", "", "", "", "", ""}, 1, 7},
    {"s22_ED3", "\x1b[2;5H\x1bVPPP\x1bW\x1b[3J",
     {"A123456789abcdefghi", "B123PPP789abcdefghi", "C123456789abcdefghi", "D123456789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 1, 7},
    {"s23_EL_cursor", "\x1b[2;5H\x1bVPPP\x1bWUUU\x1b[2;1H\x1b[2KZ",
     {"A123456789abcdefghi", "Z   PPP", "C123456789abcdefghi", "D123456789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 1, 1},
    {"s24_DECALN", "\x1b[2;5H\x1bVPPP\x1bW\x1b#8",
     {"EEEEEEEEEEEEEEEEEEEE", "EEEEEEEEEEEEEEEEEEEE", "EEEEEEEEEEEEEEEEEEEE", "EEEEEEEEEEEEEEEEEEEE", "EEEEEEEEEEEEEEEEEEEE", "EEEEEEEEEEEEEEEEEEEE", "EEEEEEEEEEEEEEEEEEEE", "EEEEEEEEEEEEEEEEEEEE"}, 0, 0},
    // Columns inserted, deleted and scrolled sideways.
    {"c01_DECIC", "\x1b[3;6r\x1b[?69h\x1b[5;15s\x1b[4;7H\x1b[2'}",
     {"A123456789abcdefghi", "B123456789abcdefghi", "C12345  6789abcfghi", "D12345  6789abcfghi", "E12345  6789abcfghi", "F12345  6789abcfghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 3, 6},
    {"c02_DECIC_whole", "\x1b[4;7H\x1b[2'}",
     {"A12345  6789abcdefgh", "B12345  6789abcdefgh", "C12345  6789abcdefgh", "D12345  6789abcdefgh", "E12345  6789abcdefgh", "F12345  6789abcdefgh", "G12345  6789abcdefgh", "H12345  6789abcdefgh"}, 3, 6},
    {"c03_DECIC_out_region", "\x1b[3;6r\x1b[7;7H\x1b[2'}",
     {"A123456789abcdefghi", "B123456789abcdefghi", "C123456789abcdefghi", "D123456789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 6, 6},
    {"c04_DECIC_out_margins", "\x1b[?69h\x1b[5;15s\x1b[4;2H\x1b[2'}",
     {"A123456789abcdefghi", "B123456789abcdefghi", "C123456789abcdefghi", "D123456789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 3, 1},
    {"c05_DECDC", "\x1b[3;6r\x1b[?69h\x1b[5;15s\x1b[4;7H\x1b[2'~",
     {"A123456789abcdefghi", "B123456789abcdefghi", "C1234589abcde  fghi", "D1234589abcde  fghi", "E1234589abcde  fghi", "F1234589abcde  fghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 3, 6},
    {"c06_DECDC_whole", "\x1b[4;7H\x1b[3'~",
     {"A123459abcdefghi", "B123459abcdefghi", "C123459abcdefghi", "D123459abcdefghi", "E123459abcdefghi", "F123459abcdefghi", "G123459abcdefghi", "H123459abcdefghi"}, 3, 6},
    {"c07_DECIC_big", "\x1b[4;7H\x1b[30'}",
     {"A12345", "B12345", "C12345", "D12345", "E12345", "F12345", "G12345", "H12345"}, 3, 6},
    {"c08_DECBI_left", "\x1b[?69h\x1b[5;15s\x1b[3;6r\x1b[4;5H\x1b" "6Z",
     {"A123456789abcdefghi", "B123456789abcdefghi", "C123 456789abcdfghi", "D123Z456789abcdfghi", "E123 456789abcdfghi", "F123 456789abcdfghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 3, 5},
    {"c09_DECBI_mid", "\x1b[4;7H\x1b" "6Z",
     {"A123456789abcdefghi", "B123456789abcdefghi", "C123456789abcdefghi", "D1234Z6789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 3, 6},
    {"c10_DECBI_col0", "\x1b[4;1H\x1b" "6Z",
     {" A123456789abcdefghi", " B123456789abcdefghi", " C123456789abcdefghi", "ZD123456789abcdefghi", " E123456789abcdefghi", " F123456789abcdefghi", " G123456789abcdefghi", " H123456789abcdefghi"}, 3, 1},
    {"c11_DECFI_right", "\x1b[?69h\x1b[5;15s\x1b[3;6r\x1b[4;15H\x1b" "9Z",
     {"A123456789abcdefghi", "B123456789abcdefghi", "C12356789abcde fghi", "D12356789abcdeZfghi", "E12356789abcde fghi", "F12356789abcde fghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 3, 14},
    {"c12_DECFI_edge", "\x1b[4;20H\x1b" "9Z",
     {"123456789abcdefghi", "123456789abcdefghi", "123456789abcdefghi", "123456789abcdefghi Z", "123456789abcdefghi", "123456789abcdefghi", "123456789abcdefghi", "123456789abcdefghi"}, 3, 19},
    {"c13_SL", "\x1b[3;6r\x1b[?69h\x1b[5;15s\x1b[8;1H\x1b[2 @",
     {"A123456789abcdefghi", "B123456789abcdefghi", "C123456789abcdefghi", "D123456789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 7, 0},
    {"c14_SR", "\x1b[3;6r\x1b[?69h\x1b[5;15s\x1b[8;1H\x1b[2 A",
     {"A123456789abcdefghi", "B123456789abcdefghi", "C123456789abcdefghi", "D123456789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 7, 0},
    {"c15_SL_whole", "\x1b[4;7H\x1b[3 @",
     {"3456789abcdefghi", "3456789abcdefghi", "3456789abcdefghi", "3456789abcdefghi", "3456789abcdefghi", "3456789abcdefghi", "3456789abcdefghi", "3456789abcdefghi"}, 3, 6},
    {"c16_SR_whole", "\x1b[4;7H\x1b[3 A",
     {"   A123456789abcdefg", "   B123456789abcdefg", "   C123456789abcdefg", "   D123456789abcdefg", "   E123456789abcdefg", "   F123456789abcdefg", "   G123456789abcdefg", "   H123456789abcdefg"}, 3, 6},
    {"c17_DECIC_wide", "\x1b[2;5H\xe4\xb8\xad\xe4\xb8\xad\x1b[2;6H\x1b['}",
     {"A1234 56789abcdefghi", "B123   \u4e2d89abcdefghi", "C1234 56789abcdefghi", "D1234 56789abcdefghi", "E1234 56789abcdefghi", "F1234 56789abcdefghi", "G1234 56789abcdefghi", "H1234 56789abcdefghi"}, 1, 5},
    {"c18_DECDC_default", "\x1b[4;7H\x1b['~",
     {"A12345789abcdefghi", "B12345789abcdefghi", "C12345789abcdefghi", "D12345789abcdefghi", "E12345789abcdefghi", "F12345789abcdefghi", "G12345789abcdefghi", "H12345789abcdefghi"}, 3, 6},
    {"c19_DECIC_pendwrap", "\x1b[4;20HZ\x1b['}Y",
     {"A123456789abcdefghi", "B123456789abcdefghi", "C123456789abcdefghi", "D123456789abcdefghi", "Y123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 4, 1},
    {"c20_DECFI_mid", "\x1b[4;7H\x1b" "9Z",
     {"A123456789abcdefghi", "B123456789abcdefghi", "C123456789abcdefghi", "D123456Z89abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 3, 8},
    {"c21_DECBI_out_region", "\x1b[3;6r\x1b[8;1H\x1b" "6Z",
     {"A123456789abcdefghi", "B123456789abcdefghi", "C123456789abcdefghi", "D123456789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "Z123456789abcdefghi"}, 7, 1},
    {"c22_DECFI_out_margin", "\x1b[?69h\x1b[5;15s\x1b[4;18H\x1b" "9\x1b" "9\x1b" "9Z",
     {"A123456789abcdefghi", "B123456789abcdefghi", "C123456789abcdefghi", "D123456789abcdefghiZ", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 3, 19},
    {"c23_SL_big", "\x1b[30 @",
     {"", "", "", "", "", "", "", ""}, 7, 19},
    {"c24_DECDC_origin", "\x1b[3;6r\x1b[?69h\x1b[5;15s\x1b[?6h\x1b[2;3H\x1b[2'~",
     {"A123456789abcdefghi", "B123456789abcdefghi", "C1234589abcde  fghi", "D1234589abcde  fghi", "E1234589abcde  fghi", "F1234589abcde  fghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 3, 6},
    {"c25_SL_protect", "\x1b[2;5H\x1b[1\"qPP\x1b[0\"q\x1b[2 @\x1b[?2J",
     {"", "  PP", "", "", "", "", "", ""}, 1, 6},
    {"c26_DECIC_cursor", "\x1b[4;7H\x1b[2'}Z",
     {"A12345  6789abcdefgh", "B12345  6789abcdefgh", "C12345  6789abcdefgh", "D12345Z 6789abcdefgh", "E12345  6789abcdefgh", "F12345  6789abcdefgh", "G12345  6789abcdefgh", "H12345  6789abcdefgh"}, 3, 7},
    {"c27_SL_region", "\x1b[3;6r\x1b[?69h\x1b[5;15s\x1b[4;7H\x1b[2 @",
     {"A123456789abcdefghi", "B123456789abcdefghi", "C1236789abcde  fghi", "D1236789abcde  fghi", "E1236789abcde  fghi", "F1236789abcde  fghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 3, 6},
    {"c28_SR_region", "\x1b[3;6r\x1b[?69h\x1b[5;15s\x1b[4;7H\x1b[2 A",
     {"A123456789abcdefghi", "B123456789abcdefghi", "C123  456789abcfghi", "D123  456789abcfghi", "E123  456789abcfghi", "F123  456789abcfghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 3, 6},
    {"c29_SL_region_only", "\x1b[3;6r\x1b[4;7H\x1b[2 @",
     {"A123456789abcdefghi", "B123456789abcdefghi", "23456789abcdefghi", "23456789abcdefghi", "23456789abcdefghi", "23456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 3, 6},
    {"c30_SR_out_margins", "\x1b[?69h\x1b[5;15s\x1b[4;2H\x1b[2 A",
     {"A123456789abcdefghi", "B123456789abcdefghi", "C123456789abcdefghi", "D123456789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 3, 1},
    // VT52 mode, printed after ESC <.
    {"v01_Y", "\x1b[?2l\x1bY\"%Z\x1b<",
     {"A123456789abcdefghi", "B123456789abcdefghi", "C1234Z6789abcdefghi", "D123456789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 2, 6},
    {"v02_Y_far", "\x1b[?2l\x1bY\x7f\x7fZ\x1bY!\x7fY\x08\x08\x08\x08\x08\x08\x08\x08\x08\x08\x08\x08\x08\x08\x08\x08\x08\x08\x08\x08\x08\x08\x08\x08\x08\x08\x08\x08\x08\x08\x08\x08\x08\x08\x08\x08\x08\x08\x08\x08\x08\x08\x08\x08\x08\x08\x08\x08\x08\x08\x08\x08\x08\x08\x08\x08\x08\x08\x08\x08\x08\x08Q\x1b<",
     {"A123456789abcdefghi", "B123456789abcdefgQi", "C123456789abcdefghi", "D123456789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 1, 18},
    {"v03_Y_ctl", "\x1b[3;5H\x1b[?2l\x1bY\x0d#Z\x1b<",
     {"A12Z456789abcdefghi", "B123456789abcdefghi", "C123456789abcdefghi", "D123456789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 0, 4},
    {"v04_ABCD", "\x1b[?2l\x1bY##\x1b" "A\x1b" "AZ\x1b" "B\x1b" "B\x1b" "B\x1b" "CY\x1b" "D\x1b" "D\x1b" "DX\x1b<",
     {"A123456789abcdefghi", "B12Z456789abcdefghi", "C123456789abcdefghi", "D123456789abcdefghi", "E12X4Y6789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 4, 4},
    {"v05_edges", "\x1b[?2l\x1bY  \x1b" "A\x1b" "DZ\x1bY'3\x1b" "B\x1b" "C\x1b" "CY\x1b" "D\x1b" "D\x1b" "D\x1b" "D\x1b" "DQ\x1b<",
     {"Z123456789abcdefghi", "B123456789abcdefghi", "C123456789abcdefghi", "D123456789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefgQi"}, 7, 18},
    {"v06_H", "\x1b[?2l\x1b[4;4H\x1bHZ\x1b<",
     {"Z123456789abcdefghi", "B123456789abcdefghi", "C123456789abcdefghi", "D123456789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi4"}, 0, 1},
    {"v07_J", "\x1b[?2l\x1bY#$\x1bJ\x1b<",
     {"A123456789abcdefghi", "B123456789abcdefghi", "C123456789abcdefghi", "D123", "", "", "", ""}, 3, 4},
    {"v08_K", "\x1b[?2l\x1bY#$\x1bK\x1b<",
     {"A123456789abcdefghi", "B123456789abcdefghi", "C123456789abcdefghi", "D123", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 3, 4},
    {"v09_I_mid", "\x1b[?2l\x1bY#$\x1bIZ\x1b<",
     {"A123456789abcdefghi", "B123456789abcdefghi", "C123Z56789abcdefghi", "D123456789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 2, 5},
    {"v10_I_top", "\x1b[?2l\x1bY $\x1bIZ\x1b<",
     {"    Z", "A123456789abcdefghi", "B123456789abcdefghi", "C123456789abcdefghi", "D123456789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi"}, 0, 5},
    {"v11_FG", "\x1b[?2l\x1bY#$\x1b" "Faqx\x1bGaqx\x1b<",
     {"A123456789abcdefghi", "B123456789abcdefghi", "C123456789abcdefghi", "D123\u25ae\u23bc\u2084aqxabcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 3, 10},
    {"v12_csi_text", "\x1b[?2l\x1bY#$\x1b[2;3HZ\x1b<",
     {"A123456789abcdefghi", "B123456789abcdefghi", "C123456789abcdefghi", "D1232;3HZ9abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 3, 9},
    {"v13_wrap", "\x1b[?2l\x1bY#1XYZW\x1b" "D\x1b" "D\x1b" "D\x1b" "DQ\x1b<",
     {"A123456789abcdefghi", "B123456789abcdefghi", "C123456789abcdefghi", "D123456789abcdefgQYZ", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 3, 18},
    {"v14_region", "\x1b[3;5r\x1b[?2l\x1bY$$\x0a\x0aZ\x1bY\x22$\x1bI\x1bIY\x1b<",
     {"A123Y56789abcdefghi", "B123456789abcdefghi", "C123456789abcdefghi", "D123456789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123Z56789abcdefghi", "H123456789abcdefghi"}, 0, 5},
    {"v15_origin", "\x1b[3;5r\x1b[?6h\x1b[?2l\x1bY  Z\x1bY''Y\x1b<",
     {"Z123456789abcdefghi", "B123456789abcdefghi", "C123456789abcdefghi", "D123456789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456Y89abcdefghi"}, 7, 8},
    {"v16_ctl", "\x1b[?2l\x1bY#$\x08\x08Z\x09Y\x0dX\x0aW\x1b<",
     {"A123456789abcdefghi", "B123456789abcdefghi", "C123456789abcdefghi", "X1Z34567Y9abcdefghi", "EW23456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 4, 2},
    {"v17_esc_other", "\x1b[?2l\x1bY#$\x1b" "cZ\x1b" "7\x1bY$$\x1b" "8Y\x1bMX\x1b" "DW\x1b" "EV\x1b<",
     {"A123456789abcdefghi", "B123456789abcdefghi", "C123456789abcdefghi", "D123Z56789abcdefghi", "E123YWV789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 4, 7},
    {"v18_F_leave", "\x1b[?2l\x1bY#$\x1b" "F\x1b<q\x1b[?2l\x1bY$$q\x1b<",
     {"A123456789abcdefghi", "B123456789abcdefghi", "C123456789abcdefghi", "D123q56789abcdefghi", "E123q56789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 4, 5},
    {"v19_Y_esc", "\x1b[?2l\x1bY\x1b#Z\x1b<",
     {"A12Z456789abcdefghi", "B123456789abcdefghi", "C123456789abcdefghi", "D123456789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 0, 4},
    {"v20_margins", "\x1b[?69h\x1b[5;15s\x1b[?2l\x1bY\"0XXXXXXXX\x0dZ\x1b<",
     {"A123456789abcdefghi", "B123456789abcdefghi", "Z123456789abcdefXXXX", "D123456789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 2, 1},
    {"v21_Y_zero_col", "\x1b[?2l\x1bY$\x1fZ\x1b<",
     {"A123456789abcdefghi", "B123456789abcdefghi", "C123456789abcdefghi", "D123456789abcdefghi", "Z123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 4, 1},
    {"v22_B_bottom", "\x1b[?2l\x1bY'$\x1b" "B\x1b" "BZ\x0aY\x1b<",
     {"B123456789abcdefghi", "C123456789abcdefghi", "D123456789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123Z56789abcdefghi", "     Y"}, 7, 6},
    {"v23_insert", "\x1b[4h\x1b[?2l\x1bY#$ZZ\x1b<",
     {"A123456789abcdefghi", "B123456789abcdefghi", "C123456789abcdefghi", "D123ZZ6789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 3, 6},
    {"v24_pendwrap", "\x1b[?2l\x1bY#3Z\x1b" "AY\x08\x08\x08Q\x1b<",
     {"A123456789abcdefghi", "B123456789abcdefghi", "C123456789abcdefghQ", "D123456789abcdefghiZ", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 2, 19},
    {"v25_so", "\x1b(B\x1b)0\x1b[?2l\x1bY#$\x0eq\x0fq\x1b<",
     {"A123456789abcdefghi", "B123456789abcdefghi", "C123456789abcdefghi", "D123qq6789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 3, 6},
    {"v26_G_before", "\x1b(0\x1b[?2l\x1bY#$q\x1bGq\x1b<",
     {"A123456789abcdefghi", "B123456789abcdefghi", "C123456789abcdefghi", "D123qq6789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 3, 6},
    {"w01_region_after", "\x1b[3;5r\x1b[?2l\x1b<\x1b[5;1H\x0a\x0aZ",
     {"A123456789abcdefghi", "B123456789abcdefghi", "C123456789abcdefghi", "D123456789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "Z123456789abcdefghi", "H123456789abcdefghi"}, 6, 1},
    {"w02_origin_after", "\x1b[3;5r\x1b[?6h\x1b[?2l\x1b<\x1b[1;1HZ",
     {"Z123456789abcdefghi", "B123456789abcdefghi", "C123456789abcdefghi", "D123456789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 0, 1},
    {"w03_margins_after", "\x1b[?69h\x1b[5;15s\x1b[?2l\x1b<\x1b[2;10HXXXXXXXXXX",
     {"A123456789abcdefghi", "B12345678XXXXXXXXXX", "C123456789abcdefghi", "D123456789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 1, 19},
    {"w04_insert_after", "\x1b[4h\x1b[?2l\x1b<\x1b[3;5HZZ",
     {"A123456789abcdefghi", "B123456789abcdefghi", "C123ZZ456789abcdefgh", "D123456789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 2, 6},
    {"w05_g0_after", "\x1b(0\x1b[?2l\x1b<\x1b[3;5Hq",
     {"A123456789abcdefghi", "B123456789abcdefghi", "C123\u250056789abcdefghi", "D123456789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 2, 5},
    {"w06_so_after", "\x1b)0\x0e\x1b[?2l\x1b<\x1b[3;5Hq",
     {"A123456789abcdefghi", "B123456789abcdefghi", "C123\u250056789abcdefghi", "D123456789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 2, 5},
    {"g01_graphics", "\x1b[?2l\x1bY# \x1b" "F^_`abcdefghijklm\x1bY$ nopqrstuvwxyz{|}~\x1b<",
     {"A123456789abcdefghi", "B123456789abcdefghi", "C123456789abcdefghi", "^  \u25ae\u215f   \u00b0\u00b1\u2192\u2026\u00f7\u2193\u23ba\u23baghi", "\u23bb\u23bb\u23bc\u23bc\u23bd\u23bd\u2080\u2081\u2082\u2083\u2084\u2085\u2086\u2087\u2088\u2089\u00b6hi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 4, 17},
    {"w10_mode_keeps_cursor", "\x1b[4;6H\x1b[?2lZ\x1b<Y",
     {"A123456789abcdefghi", "B123456789abcdefghi", "C123456789abcdefghi", "D1234ZY789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 3, 7},
    {"w11_pendwrap_enter", "\x1b[3;20HZ\x1b[?2lY\x08Q\x08\x1b<",
     {"A123456789abcdefghi", "B123456789abcdefghi", "C123456789abcdefghiQ", "D123456789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 2, 19},
    {"w12_lf_in_region_region_after", "\x1b[3;5r\x1b[?2l\x1bY&$Q\x1b<\x1b[5;1H\x0a\x0aZ",
     {"A123456789abcdefghi", "B123456789abcdefghi", "C123456789abcdefghi", "D123456789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "Z123Q56789abcdefghi", "H123456789abcdefghi"}, 6, 1},
    {"w13_protect", "\x1b[1\"q\x1b[?2l\x1bY\"\"PP\x1b<\x1b[0\"q\x1b[?2K",
     {"A123456789abcdefghi", "B123456789abcdefghi", "", "D123456789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 2, 4},
};

// The column edits and sideways scrolls in xterm as a VT340 (level 3): no
// DECIC, DECDC, DECBI or DECFI, but SL and SR.
const Case kVt340[] = {
    {"c02_DECIC_whole", "\x1b[4;7H\x1b[2'}",
     {"A123456789abcdefghi", "B123456789abcdefghi", "C123456789abcdefghi", "D123456789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 3, 6},
    {"c04_DECIC_out_margins", "\x1b[?69h\x1b[5;15s\x1b[4;2H\x1b[2'}",
     {"A123456789abcdefghi", "B123456789abcdefghi", "C123456789abcdefghi", "D123456789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 3, 1},
    {"c06_DECDC_whole", "\x1b[4;7H\x1b[3'~",
     {"A123456789abcdefghi", "B123456789abcdefghi", "C123456789abcdefghi", "D123456789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 3, 6},
    {"c07_DECIC_big", "\x1b[4;7H\x1b[30'}",
     {"A123456789abcdefghi", "B123456789abcdefghi", "C123456789abcdefghi", "D123456789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 3, 6},
    {"c09_DECBI_mid", "\x1b[4;7H\x1b" "6Z",
     {"A123456789abcdefghi", "B123456789abcdefghi", "C123456789abcdefghi", "D12345Z789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 3, 7},
    {"c10_DECBI_col0", "\x1b[4;1H\x1b" "6Z",
     {"A123456789abcdefghi", "B123456789abcdefghi", "C123456789abcdefghi", "Z123456789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 3, 1},
    {"c12_DECFI_edge", "\x1b[4;20H\x1b" "9Z",
     {"A123456789abcdefghi", "B123456789abcdefghi", "C123456789abcdefghi", "D123456789abcdefghiZ", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 3, 19},
    {"c13_SL", "\x1b[3;6r\x1b[?69h\x1b[5;15s\x1b[8;1H\x1b[2 @",
     {"A123456789abcdefghi", "B123456789abcdefghi", "C123456789abcdefghi", "D123456789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 7, 0},
    {"c14_SR", "\x1b[3;6r\x1b[?69h\x1b[5;15s\x1b[8;1H\x1b[2 A",
     {"A123456789abcdefghi", "B123456789abcdefghi", "C123456789abcdefghi", "D123456789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 7, 0},
    {"c15_SL_whole", "\x1b[4;7H\x1b[3 @",
     {"3456789abcdefghi", "3456789abcdefghi", "3456789abcdefghi", "3456789abcdefghi", "3456789abcdefghi", "3456789abcdefghi", "3456789abcdefghi", "3456789abcdefghi"}, 3, 6},
    {"c16_SR_whole", "\x1b[4;7H\x1b[3 A",
     {"   A123456789abcdefg", "   B123456789abcdefg", "   C123456789abcdefg", "   D123456789abcdefg", "   E123456789abcdefg", "   F123456789abcdefg", "   G123456789abcdefg", "   H123456789abcdefg"}, 3, 6},
    {"c17_DECIC_wide", "\x1b[2;5H\xe4\xb8\xad\xe4\xb8\xad\x1b[2;6H\x1b['}",
     {"A123456789abcdefghi", "B123\u4e2d\u4e2d89abcdefghi", "C123456789abcdefghi", "D123456789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 1, 5},
    {"c18_DECDC_default", "\x1b[4;7H\x1b['~",
     {"A123456789abcdefghi", "B123456789abcdefghi", "C123456789abcdefghi", "D123456789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 3, 6},
    {"c19_DECIC_pendwrap", "\x1b[4;20HZ\x1b['}Y",
     {"A123456789abcdefghi", "B123456789abcdefghi", "C123456789abcdefghi", "D123456789abcdefghiZ", "Y123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 4, 1},
    {"c20_DECFI_mid", "\x1b[4;7H\x1b" "9Z",
     {"A123456789abcdefghi", "B123456789abcdefghi", "C123456789abcdefghi", "D12345Z789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 3, 7},
    {"c22_DECFI_out_margin", "\x1b[?69h\x1b[5;15s\x1b[4;18H\x1b" "9\x1b" "9\x1b" "9Z",
     {"A123456789abcdefghi", "B123456789abcdefghi", "C123456789abcdefghi", "D123456789abcdefgZi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 3, 18},
    {"c23_SL_big", "\x1b[30 @",
     {"", "", "", "", "", "", "", ""}, 7, 19},
    {"c25_SL_protect", "\x1b[2;5H\x1b[1\"qPP\x1b[0\"q\x1b[2 @\x1b[?2J",
     {"", "  PP", "", "", "", "", "", ""}, 1, 6},
    {"c26_DECIC_cursor", "\x1b[4;7H\x1b[2'}Z",
     {"A123456789abcdefghi", "B123456789abcdefghi", "C123456789abcdefghi", "D12345Z789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 3, 7},
    {"c27_SL_region", "\x1b[3;6r\x1b[?69h\x1b[5;15s\x1b[4;7H\x1b[2 @",
     {"A123456789abcdefghi", "B123456789abcdefghi", "23456789abcdefghi", "23456789abcdefghi", "23456789abcdefghi", "23456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 3, 6},
    {"c28_SR_region", "\x1b[3;6r\x1b[?69h\x1b[5;15s\x1b[4;7H\x1b[2 A",
     {"A123456789abcdefghi", "B123456789abcdefghi", "  C123456789abcdefgh", "  D123456789abcdefgh", "  E123456789abcdefgh", "  F123456789abcdefgh", "G123456789abcdefghi", "H123456789abcdefghi"}, 3, 6},
    {"c29_SL_region_only", "\x1b[3;6r\x1b[4;7H\x1b[2 @",
     {"A123456789abcdefghi", "B123456789abcdefghi", "23456789abcdefghi", "23456789abcdefghi", "23456789abcdefghi", "23456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}, 3, 6},
    {"c30_SR_out_margins", "\x1b[?69h\x1b[5;15s\x1b[4;2H\x1b[2 A",
     {"  A123456789abcdefgh", "  B123456789abcdefgh", "  C123456789abcdefgh", "  D123456789abcdefgh", "  E123456789abcdefgh", "  F123456789abcdefgh", "  G123456789abcdefgh", "  H123456789abcdefgh"}, 3, 1},
};

// Compares the text of the first eight rows, so the screen must have at least that many. It does
// not look at the cursor, which the callers check themselves where their cases give one. The last
// argument names the case in the messages.
void expect_rows(const Screen& s, const std::array<std::string_view, kRows>& rows, const std::string& what) {
  // EXPECT_EQ goes on after a mismatch, so every wrong row of a case is reported and the damage
  // can be seen as a whole. The row number is printed from 1, as CUP and the rectangle parameters
  // in the bytes count it.
  for (std::size_t y = 0; y < kRows; ++y) EXPECT_EQ(text(s, y), rows[y]) << what << " row " << y + 1;
}

// To read a case, take m02_wrap_in: ten X from row 2, column 10, with margins 5 and 15. Six fill
// columns 10 to 15; the other four wrap to the left margin and cover columns 5 to 8 of row 3. The
// cursor ends at column 9, expected as 2, 8. In m36_CUP_outside the text starts at column 18, past
// the right margin, so it runs to the screen's edge and then wraps to column 5.
TEST(ScreenPageEdits, AsXtermMakesThem) {
  // The cases also pin how parameters are read. A zero coordinate counts as 1 (r19_zero), a
  // rectangle past the edge is cut there (r08_clamp), and one whose top lies below its bottom does
  // nothing (r18_topbottom_swap). In r09_badchar the codes 31 and 127 fill nothing, while 300
  // gives U+012C and 160 a no-break space.
  for (const Case& c : kXterm) {
    // A new screen for each case, since the bytes leave margins, origin mode, protection or
    // character sets behind. Carried over, margins 5 and 15 from one case would change how the
    // next one wraps and scrolls, and results would depend on the order of the table.
    Screen s(kRows, kCols, 0);
    // The rules have to be in place before any byte is fed, as they decide which edits the screen
    // makes at all. The second argument has the form of DECSCL's parameters, in which 64 stands
    // for level 4. The next test differs from this one in its table and in sending 63 here.
    s.set_edit_rules(edit_rules(TerminalKind::Xterm, "64;1\"p"));
    // Case bytes are interpreted with the cursor where the fill left it. In m26_no69 mode 69 is
    // off, so the sequence ending in s saves the cursor instead of setting margins. The restore at
    // the end brings it back to 7, 19, the place where the fill stopped.
    s.feed(filled() + c.bytes);
    // Overlaps and halves show up here. In r05_DECCRA_ovl the target covers part of the source,
    // yet rows 2 to 5 get the old rows 1 to 4, so a copy must not read cells it has already
    // written. In r10_wide a fill cuts two wide characters in half, and the halves left at columns
    // 5 and 8 turn blank.
    expect_rows(s, c.rows, c.name);
    // Both sides are made pairs of int, so that row and column are compared and printed together
    // whatever type the accessors return. The outer parentheses are needed: the macro would
    // otherwise split its arguments at the commas inside the braces.
    EXPECT_EQ((std::pair<int, int>{s.cursor_row(), s.cursor_col()}), (std::pair{c.cursor_row, c.cursor_col})) << c.name;
  }
}

// The difference shows best where a letter follows the edit. In c09_DECBI_mid the back index is
// ignored, so Z lands on the 6 and the cursor ends at column 7; at level 4 the cursor first steps
// back and Z replaces the 5. In c20_DECFI_mid it is the other way: level 4 steps forward and Z
// covers the 7, level 3 stays and it covers the 6.
TEST(ScreenPageEdits, AsXtermBelowVt420MakesThem) {
  // Margins are not made at this level either. In c27_SL_region the scroll left by two therefore
  // moves the whole width of rows 3 to 6, giving 23456789abcdefghi. At level 4 the same bytes move
  // only columns 5 to 15, giving C1236789abcde, two blanks and fghi.
  for (const Case& c : kVt340) {
    Screen s(kRows, kCols, 0);
    // 63 in place of 64 is the sole difference in setup from the test before, so a case whose
    // result differs between the two tables differs through the level alone. If the level were not
    // read from this string, cases such as c02_DECIC_whole could not pass in both tests.
    s.set_edit_rules(edit_rules(TerminalKind::Xterm, "63;1\"p"));
    s.feed(filled() + c.bytes);
    // Many rows here equal the fill, which means the sequence was taken in and ignored. It must
    // not leak into the text either: if the screen printed the final brace of an unsupported
    // column insert, the row with the cursor would differ.
    expect_rows(s, c.rows, c.name);
    EXPECT_EQ((std::pair<int, int>{s.cursor_row(), s.cursor_col()}), (std::pair{c.cursor_row, c.cursor_col})) << c.name;
  }
}

// A row as xterm prints it with its renditions: each character with any of
// the VT420's renditions after its SGR, the others plain.
std::string rendered(const Screen& s, std::size_t y) {
  // An SGR in the result covers just the one character after it, and plain characters follow with
  // no reset between. In a02_rect the part that ends in m789abcdefghi means that the 7 is bold and
  // the 8 and all after it are plain. A new expected row has to be written in this same way.
  std::string out;
  // A blank row gives an empty string whatever renditions its cells have. Otherwise the end moves
  // back over cells without text, so the untouched twentieth column never appears. In a12_default
  // the whole screen is inverted, and the rows still end at the i.
  std::size_t end = text(s, y).empty() ? 0 : s.columns();
  while (end > 0 && !s.cell(y, end - 1)->has_text()) --end;
  // The loop stops at end and not at the width. Within it blank cells do count, with their
  // renditions, so a blank between two characters keeps its place in the row.
  for (std::size_t x = 0; x < end; ++x) {
    const auto c = s.cell(y, x);
    // The second cell of a wide character is passed over together with its renditions, so the
    // character comes out once, with the renditions of its first cell.
    if (c->continuation) continue;
    std::string sgr;
    // The text is taken from cell() and the renditions from view_cell(), both for the same
    // position. Only the four bits tested below are looked at, so a colour or any other attribute
    // on the cell leaves no trace in the result and cannot fail a case.
    const std::uint8_t attrs = s.view_cell(y, x)->attrs;
    // The order of this list fixes the order of the codes: bold, underline, blink and inverse
    // together always give 1;4;5;7, whatever order the child set them in. The expected rows depend
    // on that. Only the first element names std::pair, and the type of the list comes from it; the
    // bare braces after it take that type.
    for (const auto& [on, code] : {std::pair{Bold, "1"}, {Underline, "4"}, {Blink, "5"}, {Inverse, "7"}}) {
      // Each code brings its own semicolon in front, so bold and underline collect as ;1;4. That
      // lets the prefix below end in its 0 with no separator of its own, and leaves the string
      // empty when none of the four is set.
      if ((attrs & on) != 0) sgr = sgr + ";" + code;
    }
    // The leading 0 makes each SGR complete in itself: ;1;4 becomes ESC [ 0;1;4 m, which does not
    // build on the character before. A plain character gets no SGR at all, not even a reset, so a
    // rendition wrongly left on a cell shows as an extra sequence.
    if (!sgr.empty()) out += "\x1b[0" + sgr + "m";
    // A cell without text is written as a space so that the characters after it stay in their
    // columns; the blanks at the end of the row were cut off before.
    out += c->has_text() ? c->text : " ";
  }
  return out;
}

// DECCARA and DECRARA along the text or in the rectangle (DECSACE), as
// xterm printed the screen with its renditions.
TEST(ScreenPageEdits, RenditionsInAnAreaAsXtermChangesThem) {
  // Like Case, but without a cursor, because these cases check renditions only. The rows are in
  // the form rendered() gives, with an SGR before each changed character, and cannot be compared
  // with what text() returns.
  struct Renditions {
    const char* name;
    // Sent after the fill as in the other tables. A case that needs cells with renditions to begin
    // with writes its row again under an SGR first, and then resets the pen, so that only the
    // cells and not the pen carry them.
    const char* bytes;
    std::array<std::string_view, kRows> rows;
  };
  // The area 2;5;4;8 shows both shapes. Along the text (a01_stream) it runs from column 5 of row 2
  // to its end, over all of row 3 and up to column 8 of row 4. As a rectangle (a02_rect) it takes
  // columns 5 to 8 of each of the three rows. When the left column is greater than the right,
  // nothing changes even along the text (a11_stream1), though the end lies on a later row.
  const Renditions cases[] = {
    {"a01_stream", "\x1b[2;5;4;8;1$r",
     {"A123456789abcdefghi", "B123\x1b[0;1m4\x1b[0;1m5\x1b[0;1m6\x1b[0;1m7\x1b[0;1m8\x1b[0;1m9\x1b[0;1ma\x1b[0;1mb\x1b[0;1mc\x1b[0;1md\x1b[0;1me\x1b[0;1mf\x1b[0;1mg\x1b[0;1mh\x1b[0;1mi", "\x1b[0;1mC\x1b[0;1m1\x1b[0;1m2\x1b[0;1m3\x1b[0;1m4\x1b[0;1m5\x1b[0;1m6\x1b[0;1m7\x1b[0;1m8\x1b[0;1m9\x1b[0;1ma\x1b[0;1mb\x1b[0;1mc\x1b[0;1md\x1b[0;1me\x1b[0;1mf\x1b[0;1mg\x1b[0;1mh\x1b[0;1mi", "\x1b[0;1mD\x1b[0;1m1\x1b[0;1m2\x1b[0;1m3\x1b[0;1m4\x1b[0;1m5\x1b[0;1m6\x1b[0;1m789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}},
    {"a02_rect", "\x1b[2*x\x1b[2;5;4;8;1$r",
     {"A123456789abcdefghi", "B123\x1b[0;1m4\x1b[0;1m5\x1b[0;1m6\x1b[0;1m789abcdefghi", "C123\x1b[0;1m4\x1b[0;1m5\x1b[0;1m6\x1b[0;1m789abcdefghi", "D123\x1b[0;1m4\x1b[0;1m5\x1b[0;1m6\x1b[0;1m789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}},
    {"a03_multi", "\x1b[2*x\x1b[2;5;4;8;1;4;5;7$r",
     {"A123456789abcdefghi", "B123\x1b[0;1;4;5;7m4\x1b[0;1;4;5;7m5\x1b[0;1;4;5;7m6\x1b[0;1;4;5;7m789abcdefghi", "C123\x1b[0;1;4;5;7m4\x1b[0;1;4;5;7m5\x1b[0;1;4;5;7m6\x1b[0;1;4;5;7m789abcdefghi", "D123\x1b[0;1;4;5;7m4\x1b[0;1;4;5;7m5\x1b[0;1;4;5;7m6\x1b[0;1;4;5;7m789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}},
    {"a04_zero", "\x1b[2;1H\x1b[1;4mB123456789abcdefghi\x1b[3;1HC123456789abcdefghi\x1b[m\x1b[2*x\x1b[2;5;3;8;0$r",
     {"A123456789abcdefghi", "\x1b[0;1;4mB\x1b[0;1;4m1\x1b[0;1;4m2\x1b[0;1;4m34567\x1b[0;1;4m8\x1b[0;1;4m9\x1b[0;1;4ma\x1b[0;1;4mb\x1b[0;1;4mc\x1b[0;1;4md\x1b[0;1;4me\x1b[0;1;4mf\x1b[0;1;4mg\x1b[0;1;4mh\x1b[0;1;4mi", "\x1b[0;1;4mC\x1b[0;1;4m1\x1b[0;1;4m2\x1b[0;1;4m34567\x1b[0;1;4m8\x1b[0;1;4m9\x1b[0;1;4ma\x1b[0;1;4mb\x1b[0;1;4mc\x1b[0;1;4md\x1b[0;1;4me\x1b[0;1;4mf\x1b[0;1;4mg\x1b[0;1;4mh\x1b[0;1;4mi", "D123456789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}},
    {"a05_off", "\x1b[2;1H\x1b[1;4;5;7mB123456789abcdefghi\x1b[m\x1b[2*x\x1b[2;5;2;8;22;27$r",
     {"A123456789abcdefghi", "\x1b[0;1;4;5;7mB\x1b[0;1;4;5;7m1\x1b[0;1;4;5;7m2\x1b[0;1;4;5;7m3\x1b[0;4;5m4\x1b[0;4;5m5\x1b[0;4;5m6\x1b[0;4;5m7\x1b[0;1;4;5;7m8\x1b[0;1;4;5;7m9\x1b[0;1;4;5;7ma\x1b[0;1;4;5;7mb\x1b[0;1;4;5;7mc\x1b[0;1;4;5;7md\x1b[0;1;4;5;7me\x1b[0;1;4;5;7mf\x1b[0;1;4;5;7mg\x1b[0;1;4;5;7mh\x1b[0;1;4;5;7mi", "C123456789abcdefghi", "D123456789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}},
    {"a06_rev", "\x1b[2;1H\x1b[7mB1234\x1b[m\x1b[2*x\x1b[2;3;2;8;7$t",
     {"A123456789abcdefghi", "\x1b[0;7mB\x1b[0;7m1234\x1b[0;7m5\x1b[0;7m6\x1b[0;7m789abcdefghi", "C123456789abcdefghi", "D123456789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}},
    {"a07_rev_bold", "\x1b[2;1H\x1b[1mB1234\x1b[m\x1b[2;3;2;8;1;4$t",
     {"A123456789abcdefghi", "\x1b[0;1mB\x1b[0;1m1\x1b[0;4m2\x1b[0;4m3\x1b[0;4m4\x1b[0;1;4m5\x1b[0;1;4m6\x1b[0;1;4m789abcdefghi", "C123456789abcdefghi", "D123456789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}},
    {"a09_origin", "\x1b[3;6r\x1b[?69h\x1b[5;15s\x1b[?6h\x1b[2*x\x1b[1;1;2;3;7$r",
     {"A123456789abcdefghi", "B123456789abcdefghi", "C123\x1b[0;7m4\x1b[0;7m5\x1b[0;7m6789abcdefghi", "D123\x1b[0;7m4\x1b[0;7m5\x1b[0;7m6789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}},
    {"a11_stream1", "\x1b[1*x\x1b[2;15;3;3;4$r",
     {"A123456789abcdefghi", "B123456789abcdefghi", "C123456789abcdefghi", "D123456789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}},
    {"a12_default", "\x1b[2*x\x1b[;;;;7$r",
     {"\x1b[0;7mA\x1b[0;7m1\x1b[0;7m2\x1b[0;7m3\x1b[0;7m4\x1b[0;7m5\x1b[0;7m6\x1b[0;7m7\x1b[0;7m8\x1b[0;7m9\x1b[0;7ma\x1b[0;7mb\x1b[0;7mc\x1b[0;7md\x1b[0;7me\x1b[0;7mf\x1b[0;7mg\x1b[0;7mh\x1b[0;7mi", "\x1b[0;7mB\x1b[0;7m1\x1b[0;7m2\x1b[0;7m3\x1b[0;7m4\x1b[0;7m5\x1b[0;7m6\x1b[0;7m7\x1b[0;7m8\x1b[0;7m9\x1b[0;7ma\x1b[0;7mb\x1b[0;7mc\x1b[0;7md\x1b[0;7me\x1b[0;7mf\x1b[0;7mg\x1b[0;7mh\x1b[0;7mi", "\x1b[0;7mC\x1b[0;7m1\x1b[0;7m2\x1b[0;7m3\x1b[0;7m4\x1b[0;7m5\x1b[0;7m6\x1b[0;7m7\x1b[0;7m8\x1b[0;7m9\x1b[0;7ma\x1b[0;7mb\x1b[0;7mc\x1b[0;7md\x1b[0;7me\x1b[0;7mf\x1b[0;7mg\x1b[0;7mh\x1b[0;7mi", "\x1b[0;7mD\x1b[0;7m1\x1b[0;7m2\x1b[0;7m3\x1b[0;7m4\x1b[0;7m5\x1b[0;7m6\x1b[0;7m7\x1b[0;7m8\x1b[0;7m9\x1b[0;7ma\x1b[0;7mb\x1b[0;7mc\x1b[0;7md\x1b[0;7me\x1b[0;7mf\x1b[0;7mg\x1b[0;7mh\x1b[0;7mi", "\x1b[0;7mE\x1b[0;7m1\x1b[0;7m2\x1b[0;7m3\x1b[0;7m4\x1b[0;7m5\x1b[0;7m6\x1b[0;7m7\x1b[0;7m8\x1b[0;7m9\x1b[0;7ma\x1b[0;7mb\x1b[0;7mc\x1b[0;7md\x1b[0;7me\x1b[0;7mf\x1b[0;7mg\x1b[0;7mh\x1b[0;7mi", "\x1b[0;7mF\x1b[0;7m1\x1b[0;7m2\x1b[0;7m3\x1b[0;7m4\x1b[0;7m5\x1b[0;7m6\x1b[0;7m7\x1b[0;7m8\x1b[0;7m9\x1b[0;7ma\x1b[0;7mb\x1b[0;7mc\x1b[0;7md\x1b[0;7me\x1b[0;7mf\x1b[0;7mg\x1b[0;7mh\x1b[0;7mi", "\x1b[0;7mG\x1b[0;7m1\x1b[0;7m2\x1b[0;7m3\x1b[0;7m4\x1b[0;7m5\x1b[0;7m6\x1b[0;7m7\x1b[0;7m8\x1b[0;7m9\x1b[0;7ma\x1b[0;7mb\x1b[0;7mc\x1b[0;7md\x1b[0;7me\x1b[0;7mf\x1b[0;7mg\x1b[0;7mh\x1b[0;7mi", "\x1b[0;7mH\x1b[0;7m1\x1b[0;7m2\x1b[0;7m3\x1b[0;7m4\x1b[0;7m5\x1b[0;7m6\x1b[0;7m7\x1b[0;7m8\x1b[0;7m9\x1b[0;7ma\x1b[0;7mb\x1b[0;7mc\x1b[0;7md\x1b[0;7me\x1b[0;7mf\x1b[0;7mg\x1b[0;7mh\x1b[0;7mi"}},
    {"a13_rev_stream", "\x1b[0*x\x1b[7;18;8;2;7$t",
     {"A123456789abcdefghi", "B123456789abcdefghi", "C123456789abcdefghi", "D123456789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}},
    {"a14_decstr", "\x1b[2*x\x1b[!p\x1b[2;5;4;8;1$r",
     {"A123456789abcdefghi", "B123\x1b[0;1m4\x1b[0;1m5\x1b[0;1m6\x1b[0;1m789abcdefghi", "C123\x1b[0;1m4\x1b[0;1m5\x1b[0;1m6\x1b[0;1m789abcdefghi", "D123\x1b[0;1m4\x1b[0;1m5\x1b[0;1m6\x1b[0;1m789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}},
    {"a15_decsc", "\x1b[2*x\x1b" "7\x1b[0*x\x1b" "8\x1b[2;5;4;8;1$r",
     {"A123456789abcdefghi", "B123\x1b[0;1m4\x1b[0;1m5\x1b[0;1m6\x1b[0;1m7\x1b[0;1m8\x1b[0;1m9\x1b[0;1ma\x1b[0;1mb\x1b[0;1mc\x1b[0;1md\x1b[0;1me\x1b[0;1mf\x1b[0;1mg\x1b[0;1mh\x1b[0;1mi", "\x1b[0;1mC\x1b[0;1m1\x1b[0;1m2\x1b[0;1m3\x1b[0;1m4\x1b[0;1m5\x1b[0;1m6\x1b[0;1m7\x1b[0;1m8\x1b[0;1m9\x1b[0;1ma\x1b[0;1mb\x1b[0;1mc\x1b[0;1md\x1b[0;1me\x1b[0;1mf\x1b[0;1mg\x1b[0;1mh\x1b[0;1mi", "\x1b[0;1mD\x1b[0;1m1\x1b[0;1m2\x1b[0;1m3\x1b[0;1m4\x1b[0;1m5\x1b[0;1m6\x1b[0;1m789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi", "G123456789abcdefghi", "H123456789abcdefghi"}},
  };
  // The reversing cases flip each rendition by itself. a07_rev_bold writes B1234 in bold and
  // reverses bold and underline in columns 3 to 8. The B and the 1 lie outside and stay bold; 2, 3
  // and 4 lose bold and gain underline; 5, 6 and 7 were plain and get both.
  for (const Renditions& c : cases) {
    // A new screen also puts the choice between stream and rectangle back to its default. That
    // choice would otherwise carry over: a14_decstr shows it outlasting a soft reset, and
    // a15_decsc shows that restoring the cursor does not bring an earlier choice back.
    Screen s(kRows, kCols, 0);
    // The level 4 rules are needed for the changes to take effect as in the table. They are set on
    // this screen only, and the one that gets the repaint below is left with its defaults.
    s.set_edit_rules(edit_rules(TerminalKind::Xterm, "64;1\"p"));
    // In a09_origin the area is counted from the corner of the region and margins: 1;1;2;3 with
    // rows 3 to 6 and columns 5 to 15 changes rows 3 and 4, columns 5 to 7. Every other case
    // counts from the screen's first cell.
    s.feed(filled() + c.bytes);
    // This does not go through expect_rows, which reads rows by text() and would miss a change of
    // rendition that leaves the characters alone.
    for (std::size_t y = 0; y < kRows; ++y) EXPECT_EQ(rendered(s, y), c.rows[y]) << c.name << " row " << y + 1;
    // Written back, the renditions are the same.
    std::string dump;
    // The dump is taken after the case's checks and with nothing fed in between, so it describes
    // just the screen that was compared with the table.
    s.dump_screen(dump);
    // This screen has the same size but gets no fill and none of the case's bytes. Whatever it
    // shows came through the dump, so a cell or rendition that the dump leaves out appears as a
    // blank or plain cell below.
    Screen terminal(kRows, kCols, 0);
    terminal.feed(dump);
    // The comparison is with the table again and not with the first screen. If the edit itself was
    // wrong, both checks fail; if only this one fails, the fault lies in writing the screen out or
    // in reading it back.
    for (std::size_t y = 0; y < kRows; ++y) EXPECT_EQ(rendered(terminal, y), c.rows[y]) << c.name << " repainted row " << y + 1;
  }
}

// A single shift waits through VT52 mode, whose text takes no set: xterm drew
// the q after ESC < from the line-drawing G2 (the model keeps it shifted).
TEST(ScreenPageEdits, Vt52TextLeavesASingleShiftWaiting) {
  // The order of events is what matters: the shift is asked for in ANSI mode, a character is
  // printed in VT52 mode, and only the next character printed after leaving that mode may use the
  // shift up.
  Screen s(kRows, kCols, 0);
  s.set_edit_rules(edit_rules(TerminalKind::Xterm, "64;1\"p"));
  // ESC * 0 puts line drawing in G2 and ESC N shifts the next character to it. ESC [ ? 2 l enters
  // VT52 mode, where ESC Y takes row and column as characters offset by 32. The quotation mark is
  // 34, so both are 2, and the q goes to row 2, column 2, counted from 0. ESC < then leaves the
  // mode with the shift still pending.
  s.feed(filled() + "\x1b*0\x1bN\x1b[?2l\x1bY\"\"q\x1b<");
  // Holds the first half of the rule: neither the q printed in VT52 mode nor the change of mode in
  // either direction has used up or dropped the shift.
  EXPECT_TRUE(s.single_shift_pending());
  // Sent in a feed of its own, so the pending state can be checked before and after it. It is
  // printed at row 2, column 3, straight after the first q, since leaving VT52 mode does not move
  // the cursor.
  s.feed("q");
  EXPECT_FALSE(s.single_shift_pending());
  // Both cells hold a plain q, in place of the 2 and the 3 of the fill. The text alone cannot show
  // which one was drawn from G2, so the two checks below ask the cells.
  EXPECT_EQ(text(s, 2), "C1qq456789abcdefghi");
  // The two flags must differ: the q at column 2 was printed in VT52 mode, the one at column 3
  // after it. Marking the first instead of the second would leave the text the same and change
  // what a terminal draws.
  EXPECT_FALSE(s.view_cell(2, 2)->is_shifted());
  EXPECT_TRUE(s.view_cell(2, 3)->is_shifted());
}

// xterm spares protected cells only after a DECSCA (any of its values), and
// no longer after a soft reset: measured on a blank screen, the first row.
TEST(ScreenPageEdits, ProtectionHoldsFromADecscaToAReset) {
  // The cases have to separate the mark on a cell from the rule that an erase obeys it. The soft
  // reset ends the rule but leaves the marks. That is why PROT survives when any DECSCA comes
  // after the reset, even one that sets protection off, although the word was written before it.
  struct Mode {
    const char* name;
    const char* bytes;
    // Just the first row is compared, as PROT is the only text these bytes write. "" means that
    // the erase took it.
    std::string_view first_row;
  };
  // In all five cases PROT is written protected and the pen is then set back to unprotected, so
  // what survives does so by the marks on its cells and not by the state of the pen.
  // margins_between is the control: margins set and dropped again must not end protection as the
  // soft reset does. The fourth case checks that the rectangle erase follows the same rule as the
  // erase of the whole display.
  const Mode cases[] = {
      {"soft_reset", "\x1b[1\"qPROT\x1b[0\"q\x1b[!p\x1b[?2J", ""},
      {"margins_between", "\x1b[1\"qPROT\x1b[0\"q\x1b[?69h\x1b[5;15s\x1b[?69l\x1b[?2J", "PROT"},
      {"decsca_0_after_the_reset", "\x1b[1\"qPROT\x1b[0\"q\x1b[!p\x1b[0\"q\x1b[?2J", "PROT"},
      {"decsera_after_the_reset", "\x1b[1\"qPROT\x1b[0\"q\x1b[!p\x1b[1;1;8;20${", ""},
      {"decsca_2_after_the_reset", "\x1b[1\"qPROT\x1b[0\"q\x1b[!p\x1b[2\"q\x1b[?2J", "PROT"},
  };
  // The screen is used without the fill, so the word starts in the first cell of the first row,
  // and a surviving row reads exactly PROT.
  for (const Mode& c : cases) {
    // No edit rules are set here, so the cases also hold that a screen left at its defaults makes
    // protection and the selective erases. The two repaint tests further down lean on the same
    // defaults.
    Screen s(kRows, kCols, 0);
    s.feed(c.bytes);
    EXPECT_EQ(text(s, 0), c.first_row) << c.name;
  }
}

// xterm drops the scrolling region and the left and right margins on any
// resize, of the width or the height alone too (measured from 20x8, the
// screen printed and the cursor reported after the bytes that follow).
TEST(ScreenPageEdits, ResizeDropsMarginsAsXtermDoes) {
  // The bytes are split around the resize: what sets up the margins or region goes before it, and
  // what would show them still in force goes after it. Feeding both parts before the resize would
  // test nothing of the kind.
  struct Resize {
    const char* name;
    // In the order in which resize() takes them, rows first. The names of the cases put the width
    // first, so margins_30x8 is 8 rows of 30 columns.
    std::uint16_t rows, cols;
    const char* before;
    const char* after;
    // Three rows are enough for the text the cases print near the top. In region_30x10 the Z lands
    // on row 7, outside them, and there the cursor tells the outcome.
    std::array<std::string_view, 3> first_rows;
    std::pair<int, int> cursor;
  };
  // Each case would end differently with the old limits in force. In region_30x10 two line feeds
  // from row 5 reach row 7; a region ending at row 5 would scroll and hold the cursor there. In
  // margins_20x10 twelve X from column 10 fill the 11 columns to the edge and put one at column 1
  // of row 3; with margins they would turn at column 15 and go on at column 5.
  const Resize cases[] = {
      {"region_30x10", 10, 30, "\x1b[3;5r", "\x1b[5;1H\n\nZ",
       {"A123456789abcdefghi", "B123456789abcdefghi", "C123456789abcdefghi"}, {6, 1}},
      {"margins_30x10", 10, 30, "\x1b[?69h\x1b[5;15s", "\x1b[2;10HXXXXXXXXXXXX",
       {"A123456789abcdefghi", "B12345678XXXXXXXXXXXX", "C123456789abcdefghi"}, {1, 21}},
      {"margins_30x8", 8, 30, "\x1b[?69h\x1b[5;15s", "\x1b[2;10HXXXXXXXXXXXX",
       {"A123456789abcdefghi", "B12345678XXXXXXXXXXXX", "C123456789abcdefghi"}, {1, 21}},
      {"margins_20x10", 10, 20, "\x1b[?69h\x1b[5;15s", "\x1b[2;10HXXXXXXXXXXXX",
       {"A123456789abcdefghi", "B12345678XXXXXXXXXXX", "X123456789abcdefghi"}, {2, 1}},
      {"origin_30x10", 10, 30, "\x1b[3;5r\x1b[?69h\x1b[5;15s\x1b[?6h", "\x1b[1;1HZ",
       {"Z123456789abcdefghi", "B123456789abcdefghi", "C123456789abcdefghi"}, {0, 1}},
  };
  for (const Resize& c : cases) {
    Screen s(kRows, kCols, 0);
    // Here the terminal's level is not given, and the cases still need the left and right margins
    // to work before the resize. Otherwise dropping them would prove nothing.
    s.set_edit_rules(edit_rules(TerminalKind::Xterm));
    // What a resize does to the margins is set apart from the edit rules, so a screen needs both
    // calls. This one must come before resize() to have a say in it.
    s.set_resize_rules(resize_rules(TerminalKind::Xterm));
    s.feed(filled() + c.before);
    // The fill and the case's modes are on the screen by now, so the resize meets real content as
    // well as margins. The first three rows keep their text at the top in every size used.
    s.resize(c.rows, c.cols, 0);
    s.feed(c.after);
    // The loop runs over the three expected rows. expect_rows does not fit here, because it takes
    // an array of eight.
    for (std::size_t y = 0; y < c.first_rows.size(); ++y) EXPECT_EQ(text(s, y), c.first_rows[y]) << c.name;
    EXPECT_EQ((std::pair<int, int>{s.cursor_row(), s.cursor_col()}), c.cursor) << c.name;
  }
}

// The same bytes where the terminal makes none of them, as tmux 3.3a and
// kitty 0.26.5 showed them (kitty's selective erases erase as ED and EL),
// and in xterm as a VT340.
TEST(ScreenPageEdits, AsTerminalsWithoutThemShowThem) {
  // Each case carries its own rules, so the same bytes can be checked against several terminals.
  // There is no cursor to compare: where it matters, a letter printed after the ignored sequence
  // shows where the cursor was.
  struct Without {
    const char* name;
    EditRules rules;
    const char* bytes;
    std::array<std::string_view, kRows> rows;
  };
  const EditRules tmux = edit_rules(TerminalKind::Tmux);
  const EditRules kitty = edit_rules(TerminalKind::Kitty);
  // The level is given here with its introducing ESC [, while the tests above pass the bare
  // parameters. The expected rows for vt340 need both forms to be read as level 3: margins and
  // rectangles ignored, but protection and the selective erases made.
  const EditRules vt340 = edit_rules(TerminalKind::Xterm, "\x1b[63;1\"p");
  // The rows of filled() once more, as constants, so that a case can name the rows it expects
  // untouched. They are written out and not derived, so a change to the fill has to be made here
  // too.
  constexpr std::string_view kFill[] = {"A123456789abcdefghi", "B123456789abcdefghi", "C123456789abcdefghi",
                                        "D123456789abcdefghi", "E123456789abcdefghi", "F123456789abcdefghi",
                                        "G123456789abcdefghi", "H123456789abcdefghi"};
  // With no margins in effect the ten X run from column 10 to 19 without turning, and the two
  // inserted lines blank rows 3 and 4 over their full width and push C down to row 5. With margins
  // the X would turn at column 15, and only columns 5 to 15 would move.
  const char* margins = "\x1b[?69h\x1b[5;15s\x1b[2;10HXXXXXXXXXX\x1b[3;7H\x1b[2L";
  // Separates three behaviours. tmux ignores both selective erases, so PPPUUU and all the other
  // rows stay. kitty erases as if they were plain, so row 2 becomes empty, row 4 keeps D1 and the
  // rest goes. xterm at level 3 spares the protected PPP and erases around it.
  const char* protection = "\x1b[2;5H\x1b[1\"qPPP\x1b[0\"qUUU\x1b[2;1H\x1b[?2K\x1b[4;3H\x1b[?J";
  // A fill, an erase and a copy of a rectangle, one after another. All three terminals ignore
  // them, so every row is the fill. They touch different rows, 2 to 4, 5 and 6, and 7 and 8, so a
  // failing row tells which of the three was made.
  const char* rectangles = "\x1b[90;2;3;4;8$x\x1b[5;1;6;5$z\x1b[1;1;2;5;1;7;10;1$v";
  // Row 2 gets a plain erase and row 3 a selective one, both over text written as a protected
  // area. Under tmux the plain one takes all of row 2 and the selective one does nothing. Under
  // xterm at level 3 both leave just PPP.
  const char* area = "\x1b[2;5H\x1bVPPP\x1bWUUU\x1b[2;1H\x1b[2K\x1b[3;5H\x1bVPPP\x1bWUUU\x1b[3;1H\x1b[?2K";
  // One edit to a row, from row 2 to row 7, and a back index in the middle of row 8. The letters
  // printed after the last three show that the cursor did not move: Z replaces the F, Y goes to
  // column 20 and X replaces the 6. The rows would not hold for vt340, since xterm at that level
  // does make SL and SR, as its table shows.
  const char* columns = "\x1b[2;7H\x1b[2'}\x1b[3;7H\x1b[2'~\x1b[4;7H\x1b[2 @\x1b[5;7H\x1b[2 A\x1b[6;1H\x1b" "6Z"
                        "\x1b[7;20H\x1b" "9Y\x1b[8;7H\x1b" "6X";
  // Where VT52 mode does not exist, ESC Y takes no coordinates. The quotation mark and the percent
  // sign after it are printed as text, and the other two-character escapes move and erase nothing.
  // From column 5 of row 3 that leaves the six characters "%Zqxy in place of 4 to 9.
  const char* vt52 = "\x1b[3;5H\x1b[?2l\x1bY\"%Z\x1b" "A\x1b" "B\x1b" "Fq\x1bH\x1bIx\x1bJ\x1bK\x1b<y";
  // The three margin cases expect the same rows, since the bytes come down to the same thing
  // wherever mode 69 is not made. For protection the three differ, so there each terminal's rules
  // are told apart from the others'.
  const Without cases[] = {
      {"tmux margins", tmux, margins,
       {kFill[0], "B12345678XXXXXXXXXX", "", "", "C123456789abcdefghi", "D123456789abcdefghi", "E123456789abcdefghi",
        "F123456789abcdefghi"}},
      {"kitty margins", kitty, margins,
       {kFill[0], "B12345678XXXXXXXXXX", "", "", "C123456789abcdefghi", "D123456789abcdefghi", "E123456789abcdefghi",
        "F123456789abcdefghi"}},
      {"vt340 margins", vt340, margins,
       {kFill[0], "B12345678XXXXXXXXXX", "", "", "C123456789abcdefghi", "D123456789abcdefghi", "E123456789abcdefghi",
        "F123456789abcdefghi"}},
      {"tmux protection", tmux, protection,
       {kFill[0], "B123PPPUUUabcdefghi", kFill[2], kFill[3], kFill[4], kFill[5], kFill[6], kFill[7]}},
      {"kitty protection", kitty, protection, {kFill[0], "", kFill[2], "D1", "", "", "", ""}},
      {"vt340 protection", vt340, protection, {kFill[0], "    PPP", kFill[2], "D1", "", "", "", ""}},
      {"tmux rectangles", tmux, rectangles, {kFill[0], kFill[1], kFill[2], kFill[3], kFill[4], kFill[5], kFill[6], kFill[7]}},
      {"kitty rectangles", kitty, rectangles,
       {kFill[0], kFill[1], kFill[2], kFill[3], kFill[4], kFill[5], kFill[6], kFill[7]}},
      {"vt340 rectangles", vt340, rectangles,
       {kFill[0], kFill[1], kFill[2], kFill[3], kFill[4], kFill[5], kFill[6], kFill[7]}},
      {"tmux area", tmux, area, {kFill[0], "", "C123PPPUUUabcdefghi", kFill[3], kFill[4], kFill[5], kFill[6], kFill[7]}},
      {"vt340 area", vt340, area, {kFill[0], "    PPP", "    PPP", kFill[3], kFill[4], kFill[5], kFill[6], kFill[7]}},
      {"tmux columns", tmux, columns,
       {kFill[0], kFill[1], kFill[2], kFill[3], kFill[4], "Z123456789abcdefghi", "G123456789abcdefghiY", "H12345X789abcdefghi"}},
      {"kitty columns", kitty, columns,
       {kFill[0], kFill[1], kFill[2], kFill[3], kFill[4], "Z123456789abcdefghi", "G123456789abcdefghiY", "H12345X789abcdefghi"}},
      {"tmux vt52", tmux, vt52, {kFill[0], kFill[1], "C123\"%Zqxyabcdefghi", kFill[3], kFill[4], kFill[5], kFill[6], kFill[7]}},
  };
  for (const Without& c : cases) {
    Screen s(kRows, kCols, 0);
    // The rules come ready made from the case and replace the calls with a fixed terminal in the
    // tests above. The bytes are the same for each terminal in a group, so the rules alone make
    // the difference.
    s.set_edit_rules(c.rules);
    s.feed(filled() + c.bytes);
    expect_rows(s, c.rows, c.name);
  }
}

// What the child does next, after a repaint: a selective erase (protection),
// text past the right margin, lines inserted and scrolled within the
// margins, origin mode.
constexpr std::string_view kAfter =
    "\x1b[?2J\x1b[3;10HYYYYYYYYYYYY\x1b[2L\x1b[S\x1b[?6h\x1b[1;1HO\x1b[?6l\x1b[?1KQ";

// The whole screen written back (as after a resize) and then the child's
// next bytes give the cells the child's own bytes gave.
TEST(ScreenPageEdits, ScreenRepaintKeepsThem) {
  // The expected rows of the table are not used here: the two screens are compared with each
  // other. The table supplies states worth repainting, such as margins left on, origin mode, a
  // protected pen or an insert mode. A new case in it is therefore covered by this test without
  // further work.
  for (const Case& c : kXterm) {
    // This screen stands for the truth: it gets the child's bytes alone and never sees the
    // repaint. It runs on the default rules, as does the terminal below.
    Screen child(kRows, kCols, 0);
    child.feed(filled() + c.bytes);
    std::string dump;
    // Taken before the child is fed anything more, so the dump holds the state at the end of the
    // case. The bytes of kAfter reach the two screens only afterwards.
    child.dump_screen(dump);
    // The terminal as the overlay's drawing and the child left it.
    Screen terminal(kRows, kCols, 0);
    // The terminal gets the child's bytes too, so it still has the modes that the case left. The
    // repaint must work from such a state and not only on a fresh screen, as margins and origin
    // mode change where text and cursor moves land.
    terminal.feed(filled() + c.bytes);
    // kPlainPlacement goes first, since both the home and the erase after it depend on modes a
    // case can leave. With origin mode on, as r06_DECOM leaves it, home is row 3, column 5, and a
    // plain erase spares cells of a protected area. The dump then writes onto the cleared screen.
    terminal.feed(std::string(Screen::kPlainPlacement) + "\x1b[H\x1b[2J" + dump);
    // Right after a repaint the two texts could agree while margins, region or protection were
    // lost. These bytes bring that out: the selective erase shows which cells are protected, the
    // twelve Y where the text turns, the inserted and scrolled lines how far an edit reaches, and
    // the O where origin mode places the first cell.
    child.feed(kAfter);
    terminal.feed(kAfter);
    // The text is compared with that of the child's screen after the same bytes. A row that
    // differs means that some state other than the visible text was not carried over by the dump.
    for (std::size_t y = 0; y < kRows; ++y) EXPECT_EQ(text(terminal, y), text(child, y)) << c.name << " row " << y + 1;
    // A plain erase this time, after the selective one above. It takes cells protected by DECSCA
    // and spares those written as a protected area, so it shows whether the repaint kept the right
    // kind of protection. The Z before it is written with the pen as the child left it and is
    // spared or erased accordingly.
    child.feed("\x1b[4;1HZ\x1b[2J");
    terminal.feed("\x1b[4;1HZ\x1b[2J");
    for (std::size_t y = 0; y < kRows; ++y) EXPECT_EQ(text(terminal, y), text(child, y)) << c.name << " row " << y + 1;
    // Compared once, after the last bytes, so it also covers whatever the erase and the Z do to
    // the cursor. The outer parentheses keep the commas in the braces from splitting the macro's
    // arguments.
    EXPECT_EQ((std::pair{terminal.cursor_row(), terminal.cursor_col()}), (std::pair{child.cursor_row(), child.cursor_col()}))
        << c.name;
  }
}

// A repaint of an area over protected cells, as the overlay writes it
// (between DECSC and DECRC, the screen erased first), writes them
// protected, and what the child writes after protected as its pen says.
TEST(ScreenPageEdits, AreaRepaintKeepsProtection) {
  // Unlike the test before, this one goes through the mirror and its area repaint, which paints
  // over a live terminal and then gives it back to the child. Here, too, the table supplies the
  // states, and its expected rows are not used.
  for (const Case& c : kXterm) {
    // The mirror follows the child and is the reference for the terminal below, which is built the
    // same way. Rows come before columns in this call.
    auto mirror = ScreenMirror::new_restore(kRows, kCols, 1, 1);
    mirror->feed(filled() + c.bytes);
    // The paint opens with DECSC so that the closing DECRC can undo what it changes in the cursor
    // and the pen. The saved state includes protection: p12_DECSC turns it off between the two,
    // and the text after the restore is still protected. kPlainPlacement and the erase come after
    // the save, or the state they leave would be the one saved.
    std::string painted = "\x1b" "7" + std::string(Screen::kPlainPlacement) + "\x1b[H\x1b[2J";
    // The area is the whole screen, so every cell is painted again. Columns are given before rows
    // here, the reverse of the order that new_restore takes. The string already holds the save and
    // the erase when it is passed, and the paint has to come after them.
    ScreenMirror::repaint_area(render::Rect{0, 0, kCols, kRows}, kCols, kRows, &*mirror, painted);
    // Closes the pair opened by the DECSC. Without it the child's next character would be written
    // with the pen and at the place that the paint left behind.
    painted += "\x1b" "8";
    auto terminal = ScreenMirror::new_restore(kRows, kCols, 1, 1);
    // The terminal must have had the child's bytes before the paint arrives, because the DECSC in
    // it saves what the terminal has at that moment. On a fresh terminal it would save, and later
    // restore, a plain pen in place of the child's.
    terminal->feed(filled() + c.bytes);
    terminal->feed(painted);
    // A selective erase, then a plain one (which a protected area's cells
    // survive).
    for (const char* next : {"\x1b[1;1Hz\x1b[?2J", "\x1b[3;1HZ\x1b[2J"}) {
      // Both get the same bytes, and the second round builds on what the first one left. The
      // letter goes out before the erase, so it tests the pen: p11_SGR0 ends with protection still
      // on, and there the z has to survive the selective erase on both sides.
      for (auto* m : {&*mirror, &*terminal}) m->feed(next);
      for (std::size_t y = 0; y < kRows; ++y) {
        // The mirror never saw the paint, so a difference means that the paint changed a cell's
        // protection or did not give back the child's pen. With one comparison after each erase,
        // the first round covers the selective kind and the second the plain kind.
        EXPECT_EQ(text(terminal->model(), y), text(mirror->model(), y)) << c.name << " row " << y + 1;
      }
    }
  }
}

}  // namespace
}  // namespace vantok::overlay::screen
