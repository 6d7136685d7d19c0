/*
 * Checks the text measuring and splitting functions against fixed tables, the Unicode library and
 * simple reference scans. Widths are counted in terminal columns, while offsets into text are
 * counted in bytes, so a test that passes an offset has to allow for multibyte characters. Most
 * calls pass the tab width and the East-Asian flag explicitly. No state is shared between the
 * tests, so they can run in any order.
 */
#include "vantok/render/text.hpp"

#include <gtest/gtest.h>
#include <utf8proc.h>

#include <string>
#include <vector>

namespace vantok::render::text {
namespace {

struct WidthCase {
  const char* name;
  std::string text;
  std::size_t narrow;  // East-Asian flag off
  std::size_t wide;    // East-Asian flag on
};

// Each width is for the whole string, so a case that joins several code points also proves they
// are measured as one cluster: the family has three emoji yet takes 2 columns, not 6.
TEST(TextWidth, TableOfGraphemesInBothModes) {
  const std::vector<WidthCase> cases = {
      {"ascii", "abc", 3, 3},
      {"cjk ideograph", "\u4E00", 2, 2},
      {"hangul syllable from jamo", "\u1100\u1161\u11A8", 2, 2},
      {"hangul block of two leading jamo", "\u1100\u1100\u1161", 2, 2},
      {"hangul leading jamo alone in a cluster", "\u1100\u1100", 2, 2},
      {"combining acute", "e\u0301", 1, 1},
      {"lone combining mark", "\u0301", 0, 0},
      {"greek alpha is ambiguous", "\u03B1", 1, 2},
      {"section sign is ambiguous", "\u00A7", 1, 2},
      {"emoji", "\U0001F600", 2, 2},
      {"zwj family", "\U0001F468\u200D\U0001F469\u200D\U0001F467", 2, 2},
      {"skin tone", "\U0001F44D\U0001F3FD", 2, 2},
      {"vs16 widens a text heart", "\u2764\uFE0F", 2, 2},
      {"plain heart", "\u2764", 1, 1},
      {"vs15 narrows an emoji", "\u231A\uFE0E", 1, 1},
      {"flag pair", "\U0001F1E9\U0001F1EA", 2, 2},
      {"crlf", "\r\n", 0, 0},
      {"escape", "\x1b", 0, 0},
      {"delete", "\x7f", 0, 0},
      {"c1 control", "\u0085", 0, 0},
      {"invalid utf-8 counts as replacement", "\xff", 1, 2},  // U+FFFD is ambiguous
  };
  for (const auto& c : cases) {
    EXPECT_EQ(display_width_with(4, false, c.text), c.narrow) << c.name;
    EXPECT_EQ(display_width_with(4, true, c.text), c.wide) << c.name;
  }
}

// The ranges measured without the Unicode tables give what the tables give:
// one column, two for the ambiguous ones in East-Asian mode.
TEST(TextWidth, LineBlockAndBrailleGlyphsAgreeWithTheTables) {
  const std::vector<std::pair<char32_t, char32_t>> ranges = {{0x2500, 0x259F}, {0x2800, 0x28FF}};
  // 0x25A0 lies just past the first range, so it shows that the range handling ends at 0x259F.
  const std::vector<char32_t> ambiguous = {0x2500, 0x254B, 0x2580, 0x2588, 0x2593, 0x25A0};
  for (const auto& [lo, hi] : ranges) {
    for (char32_t c = lo; c <= hi; ++c) {
      // The table is asked first, so a Unicode library that disagrees with the one-column
      // assumption fails here by itself.
      EXPECT_EQ(utf8proc_charwidth(static_cast<utf8proc_int32_t>(c)), 1) << std::hex << unsigned(c);
      EXPECT_EQ(char_width(c, false), 1u) << std::hex << unsigned(c);
      // Only the braille range is narrow throughout in East-Asian mode. The line and block range
      // mixes both kinds, so it is sampled below.
      if (c >= 0x2800) {
        EXPECT_EQ(char_width(c, true), 1u) << std::hex << unsigned(c);
      }
    }
  }
  // Ambiguous glyphs at and next to the range edges still widen.
  for (const char32_t c : ambiguous) EXPECT_EQ(char_width(c, true), 2u) << std::hex << unsigned(c);
  for (const char32_t c : {0x254Cu, 0x2590u, 0x259Fu}) EXPECT_EQ(char_width(c, true), 1u) << std::hex << unsigned(c);
}

// A tab's width depends on its starting column: with stops every 8, column 13 is 5 past a stop,
// leaving 3. On a stop it takes a full step, and a tab width of 0 gives one column.
TEST(TextWidth, TabsReachTheNextStop) {
  struct Case {
    std::size_t tab_width, column, width;
  } cases[] = {{4, 0, 4}, {4, 1, 3}, {4, 3, 1}, {4, 4, 4}, {0, 0, 1}, {0, 7, 1}, {8, 13, 3}};
  for (const auto& c : cases) {
    EXPECT_EQ(grapheme_width(c.tab_width, false, "\t", c.column), c.width)
        << "tab width " << c.tab_width << " at column " << c.column;
  }
  // Line feeds do not reset the running column.
  EXPECT_EQ(display_width("a\n\t"), 4u);
  EXPECT_EQ(display_width(""), 0u);
}

TEST(TextGraphemes, SplitsClustersAndKeepsCrLfTogether) {
  std::vector<std::string> got;
  for (auto g : Graphemes("ae\u0301\r\n\U0001F44D\U0001F3FDx")) got.emplace_back(g);
  EXPECT_EQ(got, (std::vector<std::string>{"a", "e\u0301", "\r\n", "\U0001F44D\U0001F3FD", "x"}));
}

TEST(TextGraphemes, BreakerAgreesWhenCodePointsArriveOneAtATime) {
  const char* texts[] = {
      "ae\u0301\r\n\U0001F44D\U0001F3FDx",
      "\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7\U0001F1EE",  // flags pair up, the third stays alone
      "\U0001F468\u200D\U0001F469\u200D\U0001F467 \u2764\uFE0F",
      "\u1100\u1161\u11A8\u4E00",
      "\u0600" "1a",  // a prepended mark joins what follows
  };
  for (const char* t : texts) {
    std::vector<std::string> whole;
    for (auto g : Graphemes(t)) whole.emplace_back(g);
    std::vector<std::string> pieces;
    // The breaker carries state from one code point to the next, so each text gets a fresh one.
    GraphemeBreaker breaker;
    std::string_view rest = t;
    while (!rest.empty()) {
      auto [c, n] = decode(rest);
      // The first code point must start a cluster, because back() on an empty vector is undefined.
      if (breaker.starts_cluster(c)) pieces.emplace_back();
      pieces.back() += rest.substr(0, n);
      rest.remove_prefix(n);
    }
    EXPECT_EQ(pieces, whole) << escape_debug(t);
  }
  // Without the reset the accent would join the 'e' before it.
  GraphemeBreaker breaker;
  breaker.starts_cluster('e');
  breaker.reset();
  EXPECT_TRUE(breaker.starts_cluster(0x0301));
}

TEST(TextOffsets, WidthBeforeSnapsIntoGraphemes) {
  const std::string s = "a\u4E00b";  // 1 + 3 + 1 bytes
  EXPECT_EQ(width_before(4, false, s, 2), 1u);  // inside the ideograph: snaps to its start
  EXPECT_EQ(width_before(4, false, s, 4), 3u);
  EXPECT_EQ(width_before(4, false, s, 99), 4u);
  EXPECT_EQ(snap_offset("e\u0301x", 2), 0u);  // inside the accent of one cluster
}

// The limit is an upper bound: at 3 columns the ideograph would end at 4, so the result is only 2
// wide. Leading zero-width marks fit even a limit of 0.
TEST(TextOffsets, TruncateKeepsWholeGraphemes) {
  EXPECT_EQ(truncate_to_width(4, false, "ab\u4E00c", 3), "ab");
  EXPECT_EQ(truncate_to_width(4, false, "ab\u4E00c", 4), "ab\u4E00");
  EXPECT_EQ(truncate_to_width(4, false, "abc", 0), "");
  EXPECT_EQ(truncate_to_width(4, false, "\u0301abc", 0), "\u0301");
  EXPECT_EQ(truncate_to_width(4, false, "abc", 10), "abc");
}

// Unlike the running column in display_width, the column here restarts after a line feed, so the
// tab at offset 3 ends at column 4.
TEST(TextOffsets, CursorLineAndColumn) {
  const std::string s = "ab\n\tx";
  EXPECT_EQ(cursor_line_col(4, false, s, 3), (std::pair<std::size_t, std::size_t>{1, 0}));
  EXPECT_EQ(cursor_line_col(4, false, s, 4), (std::pair<std::size_t, std::size_t>{1, 4}));
  EXPECT_EQ(cursor_line_col(4, false, "abc", 3), (std::pair<std::size_t, std::size_t>{0, 3}));
}

// Every byte value at every offset of a word, followed by bytes that borrow
// or carry into their neighbours, against a byte-by-byte scan.
TEST(TextAsciiRuns, EndAtTheFirstByteOutsidePrintableAscii) {
  auto naive = [](std::string_view text, std::size_t from) {
    while (from < text.size() && is_printable_ascii(text[from])) ++from;
    return from;
  };
  for (int b = 0; b < 256; ++b) {
    // 24 bytes with the tested byte at 0 to 19 cover several eight-byte words and always leave
    // bytes after it.
    for (std::size_t at = 0; at < 20; ++at) {
      for (const char after : {'\x00', '\x20', '\x7e', '\xff'}) {
        std::string text(24, 'a');
        text[at] = static_cast<char>(b);
        for (std::size_t k = at + 1; k < text.size(); k += 2) text[k] = after;
        // Steps of 3 make the scan start at unaligned offsets too.
        for (std::size_t from = 0; from <= at; from += 3) {
          ASSERT_EQ(printable_ascii_end(text, from), naive(text, from)) << "byte " << b << " at " << at;
        }
      }
    }
  }
  EXPECT_EQ(printable_ascii_end("", 0), 0u);
  // The result is an offset from the start of the text, not a run length counted from 6.
  EXPECT_EQ(printable_ascii_end("plain text to the end", 6), 21u);
}

TEST(TextUtf8, InvalidSequencesBecomeReplacementCharacters) {
  // A cut-off three-byte sequence gives one replacement per leftover byte, hence two at the end.
  // The literal is split because the hex escape would otherwise take in the 'b'.
  EXPECT_EQ(sanitize_utf8("a\xff" "b\xe4\xb8"), "a\uFFFDb\uFFFD\uFFFD");
  EXPECT_EQ(sanitize_utf8("ok \u00e9"), "ok \u00e9");
  EXPECT_FALSE(is_valid_utf8("\xc0\x80"));  // overlong NUL
  EXPECT_EQ(escape_debug("a\"\x1b\n"), "\"a\\\"\\u{1b}\\n\"");
}

}  // namespace
}  // namespace vantok::render::text
