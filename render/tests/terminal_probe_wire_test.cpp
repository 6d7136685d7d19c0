#include "terminal_probe/wire.hpp"

#include <array>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vantok/render/text.hpp"
#include "vantok/test_support/vt_screen.hpp"

namespace vantok::render::probe_wire {
namespace {

TEST(ProbeWire, DeviceAttributes) {
  struct Case {
    std::string_view reply;
    Answer answer;
  } cases[] = {
      {"\x1b[?62;4", Answer::Yes},      {"\x1b[?64;1;4;22", Answer::Yes}, {"\x1b[?1;2", Answer::No},
      {"\x1b[?4;6", Answer::No},        {"\x1b[?62", Answer::No},         {"\x1b[?64;;4", Answer::Undecided},
      {"\x1b[62;4", Answer::Undecided}, {"\x1b[?", Answer::Undecided},    {"\x1b[?70000;4", Answer::Undecided},
      {"\x1b[?6a;4", Answer::Undecided}, {"\x1b[", Answer::Undecided},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_device_attributes(c.reply), c.answer) << c.reply.substr(1);
}

// The end of an exchange is the device attributes reply, wherever it comes
// among keys and other replies; other sequences ending in "c" are not it.
TEST(ProbeWire, AttributesReplyEndsTheExchange) {
  struct Case {
    std::string_view input;
    std::size_t ends_after;  // bytes fed when the watch fires; 0: never
  } cases[] = {
      {"\x1b[?62;4;22c", 11},
      {"\x1b[?1;2c", 7},
      {"ab\x1b[A\x1b_Gi=1;OK\x1b\\\x1b[?62c", 22},
      {"\x1b[?62;\x1b[?6c", 11},  // an unfinished reply gives way to the next
      {"\x1b[>1;2c", 0},           // secondary attributes
      {"\x1b[62;4c", 0},
      {"\x1b[?6x2c", 0},
      {"\x1b_Gi=1;\x1b[?62c", 13},
      {"?62;4c", 0},
  };
  for (const Case& c : cases) {
    AttributesReplyWatch watch;
    std::size_t fired = 0;
    for (std::size_t i = 0; i < c.input.size() && fired == 0; ++i) {
      if (watch.feed(static_cast<std::uint8_t>(c.input[i]))) fired = i + 1;
    }
    EXPECT_EQ(fired, c.ends_after) << c.input.substr(1);
  }
}

struct Scan {
  Answer kitty, sixel;
  bool complete;
};

Scan scan(std::string_view input, bool want_kitty, bool want_sixel, std::uint32_t id = 7) {
  GraphicsReplyScanner scanner(id, want_kitty, want_sixel);
  for (char c : input) scanner.feed(static_cast<std::uint8_t>(c));
  return {scanner.kitty(), scanner.sixel(), scanner.complete()};
}

TEST(ProbeWire, GraphicsReplies) {
  const std::string noise(300, 'x');
  struct Case {
    const char* name;
    std::string input;
    bool want_kitty, want_sixel;
    Answer kitty, sixel;
    bool complete;
  } cases[] = {
      {"both", "\x1b_Gi=7;OK\x1b\\\x1b[?62;4c", true, true, Answer::Yes, Answer::Yes, true},
      {"kitty error payload", "\x1b_Gi=7;ENOTSUP:no\x1b\\", true, false, Answer::No, Answer::Undecided, true},
      {"other identifier", "\x1b_Gi=6;OK\x1b\\", true, false, Answer::Undecided, Answer::Undecided, false},
      {"not terminated by ST", "\x1b_Gi=7;OK\x07", true, false, Answer::Undecided, Answer::Undecided, false},
      {"no sixel", "\x1b[?1;2c", false, true, Answer::Undecided, Answer::No, true},
      {"sixel not wanted", "\x1b[?62;4c", true, false, Answer::Undecided, Answer::Undecided, false},
      {"undecided attributes keep waiting", "\x1b[?64;;4c", false, true, Answer::Undecided, Answer::Undecided,
       false},
      {"ESC restarts", "\x1b[?1\x1b[?62;4c", false, true, Answer::Undecided, Answer::Yes, true},
      {"bytes outside sequences", "abc\x1b[?62;4c", false, true, Answer::Undecided, Answer::Yes, true},
      {"overlong sequence is dropped", "\x1b[" + noise + "\x1b_Gi=7;OK\x1b\\", true, false, Answer::Yes,
       Answer::Undecided, true},
  };
  for (const Case& c : cases) {
    const Scan s = scan(c.input, c.want_kitty, c.want_sixel);
    EXPECT_EQ(s.kitty, c.kitty) << c.name;
    EXPECT_EQ(s.sixel, c.sixel) << c.name;
    EXPECT_EQ(s.complete, c.complete) << c.name;
  }
  EXPECT_EQ(kitty_query(3), "\x1b_Ga=q,i=3,s=1,v=1,f=24,t=d;AAAA\x1b\\");
}

TEST(ProbeWire, CellSizeReplies) {
  struct Case {
    std::string input;
    std::optional<CellPixels> cell;
  } cases[] = {
      {"\x1b[6;20;10t", CellPixels{10, 20}},
      {"\x1b[6;0;10t", std::nullopt},
      {"\x1b[6;20;0t", std::nullopt},
      {"\x1b[6;70000;10t", std::nullopt},
      {"\x1b[6;20;10x", std::nullopt},
      {"\x1b[6;20\x1b[6;18;9t", CellPixels{9, 18}},
      {"\x1b[4;600;800t\x1b[6;16;8t", CellPixels{8, 16}},
      {"\x1b[6;20;2000t", CellPixels{2000, 20}},  // parsed; the range is checked later
  };
  for (const Case& c : cases) {
    CellSizeReplyParser parser;
    std::optional<CellPixels> got;
    for (char ch : c.input) {
      if (auto cell = parser.feed(static_cast<std::uint8_t>(ch))) got = cell;
    }
    EXPECT_EQ(got, c.cell) << c.input.substr(1);
  }
}

TEST(ProbeWire, KeysBesideRepliesAreKept) {
  struct Case {
    const char* name;
    std::string input;
    std::string kept;
  } cases[] = {
      {"replies alone", "\x1b_Gi=7;OK\x1b\\\x1b[?62;4c\x1b[6;16;8t", ""},
      {"keys around replies", "q\x1b_Gi=7;OK\x1b\\\x1b[A\x1b[?62;4cé\x1b[6;16;8tz", "q\x1b[Aéz"},
      {"keys that look like sequences", "\x1bOP\x1b[1;5D\x1b[200~\x1b[I", "\x1bOP\x1b[1;5D\x1b[200~\x1b[I"},
      {"a plain c or t", "\x1b[c\x1b[2c", "\x1b[c\x1b[2c"},
      {"other reports and strings", "\x1b[>1;10;0c\x1b]11;rgb:0/0/0\x07\x1bP1$r0m\x1b\\\x1b[4;600;800t", ""},
      {"Esc keys and Alt", "\x1b\x1b\x1bx", "\x1b\x1b\x1bx"},
      {"a control inside a reply", "\x1b[?62;\r4c", ""},
      {"a sequence cut by ESC", "\x1b[1\x1b[?62;4c", "\x1b[1"},
      {"a string cut by ESC", "\x1b_Gi=7\x1bx", "\x1bx"},
      {"unfinished at the end", "a\x1b[?62;4", "a\x1b[?62;4"},
      {"an unfinished string stays for the decoder", "\x1b_Gi=7;AAA", "\x1b_Gi=7;AAA"},
      {"a high byte ends a sequence", "\x1b[1\xc3\xa9", "\x1b[1\xc3\xa9"},
  };
  for (const Case& c : cases) {
    ReplySeparator separator;
    for (char ch : c.input) separator.feed(static_cast<std::uint8_t>(ch));
    EXPECT_EQ(separator.finish(), c.kept) << c.name;
    EXPECT_EQ(separator.finish(), "") << c.name << ": taken once";
  }
}

// The replies to the start questions: the first cursor report when the
// cursor was asked (later ones, and any when it was not, are keys such as
// F3 with modifiers), the keyboard flags before the push and after it.
TEST(ProbeWire, StartReplies) {
  const StartQueries both{.cursor_position = true, .keyboard_flags = true};
  using Flags = std::optional<std::uint16_t>;
  struct Case {
    const char* name;
    StartQueries asked;
    std::string input;
    std::optional<std::optional<Position>> cursor;
    Flags before, confirmed;
    std::string kept;
  } cases[] = {
      {"both answered", both, "\x1b[?0u\x1b[3;7R\x1b[?15u\x1b[?62c", Position{6, 2}, 0, 15, ""},
      {"no keyboard protocol", both, "\x1b[1;1R\x1b[?62c", Position{0, 0}, {}, {}, ""},
      {"a key before, a report-like key after", both, "x\x1b[1;5R\x1b[1;2R\x1b[?62c", Position{4, 0}, {}, {},
       "x\x1b[1;2R"},
      {"cursor not asked", {.keyboard_flags = true}, "\x1b[1;5R\x1b[?0u\x1b[?1u\x1b[?62c", std::nullopt, 0, 1,
       "\x1b[1;5R"},
      {"a third answer is no answer", both, "\x1b[?0u\x1b[?15u\x1b[?9u\x1b[?62c", std::optional<Position>(), 0,
       15, ""},
      {"nothing asked", {}, "\x1b[?0u\x1b[?62c", std::nullopt, {}, {}, ""},
      {"no report", both, "\x1b[?62c", std::optional<Position>(), {}, {}, ""},
      {"a report out of range", both, "\x1b[0;3R\x1b[99999;1R", std::optional<Position>(), {}, {},
       "\x1b[99999;1R"},
  };
  for (const Case& c : cases) {
    StartReplyScanner scanner(c.asked);
    ReplySeparator separator(c.asked.cursor_position);
    for (char ch : c.input) {
      scanner.feed(static_cast<std::uint8_t>(ch));
      separator.feed(static_cast<std::uint8_t>(ch));
    }
    EXPECT_EQ(scanner.answers().cursor, c.cursor) << c.name;
    EXPECT_EQ(scanner.keyboard().before, c.before) << c.name;
    EXPECT_EQ(scanner.keyboard().confirmed, c.confirmed) << c.name;
    EXPECT_EQ(separator.finish(), c.kept) << c.name;
  }
  // The push rides with the questions, on the screen the loop will use.
  EXPECT_EQ(start_queries(both), "\x1b[?u\x1b[6n\x1b[>15u\x1b[?u");
  EXPECT_EQ(start_queries({.keyboard_flags = true, .alt_screen = true}),
            "\x1b[?u\x1b[?1049h\x1b[2J\x1b[>15u\x1b[?u");
  EXPECT_EQ(start_queries({.cursor_position = true}), "\x1b[6n");
}

// The modes' states ride first; each answer (DECRPM) of a mode asked is
// kept once, permanent states included, and dropped from the keys.
TEST(ProbeWire, ModeStateReplies) {
  static constexpr std::array<ModeQuery, 3> kModes = {ModeQuery{1034, false}, ModeQuery{12, true},
                                                      ModeQuery{5, false}};
  const StartQueries asked{.cursor_position = true, .modes = kModes};
  EXPECT_EQ(start_queries(asked), "\x1b[?1034$p\x1b[12$p\x1b[?5$p" + std::string(kSettingsQuery) + "\x1b[6n");
  StartReplyScanner scanner(asked);
  ReplySeparator separator(1);
  // ?1034 answered twice (the second is no answer), ?7 never asked, SRM
  // set, ?5 unknown; a key between them and after.
  const std::string input =
      "\x1b[?1034;2$yq\x1b[?1034;1$y\x1b[?7;1$y\x1b[12;1$y\x1b[?5;0$y\x1b[?5;9$y\x1b[3;1R\x1b[?62cz";
  for (char ch : input) {
    scanner.feed(static_cast<std::uint8_t>(ch));
    separator.feed(static_cast<std::uint8_t>(ch));
  }
  const StartAnswers answers = scanner.answers();
  ASSERT_TRUE(answers.modes);
  EXPECT_EQ(answers.modes->state({1034, false}), ModeState::Reset);
  EXPECT_EQ(answers.modes->state({12, true}), ModeState::Set);
  EXPECT_EQ(answers.modes->state({5, false}), ModeState::Unknown);
  EXPECT_EQ(answers.modes->state({7, false}), ModeState::Unknown);
  EXPECT_EQ(answers.modes->state({12, false}), ModeState::Unknown);
  EXPECT_EQ(separator.finish(), "qz");
  EXPECT_FALSE(answers.modes->conformance);
  EXPECT_FALSE(answers.modes->cursor_style);
  EXPECT_TRUE(answers.modes->special_colours.empty());
  // Not asked: no answers held.
  StartReplyScanner none({.cursor_position = true});
  for (char ch : input) none.feed(static_cast<std::uint8_t>(ch));
  EXPECT_FALSE(none.answers().modes);
}

// Asked along with the modes: the level and the cursor style (DECRQSS,
// "1$r" valid, "0$r" not), the special colours (OSC 5, ST or BEL, several
// in one answer or apart); each kept once, none past its length.
TEST(ProbeWire, SettingReplies) {
  static constexpr std::array<ModeQuery, 1> kModes = {ModeQuery{1034, false}};
  const StartQueries asked{.modes = kModes};
  StartReplyScanner scanner(asked);
  ReplySeparator separator;
  const std::string input =
      "\x1bP0$r\"p\x1b\\\x1bP1$r63;1\"p\x1b\\k\x1bP1$r62;1\"p\x1b\\\x1bP1$r2 q\x1b\\"
      "\x1b]5;0;rgb:0000/0000/0000\x1b\\\x1b]5;1;rgb:1111/2222/3333;2;?;3;red\x07"
      "\x1b]5;0;rgb:ffff/ffff/ffff\x1b\\\x1b]5;4;" + std::string(80, 'f') + "\x1b\\\x1b]5;9;rgb:1/1/1\x07\x1b[?62c";
  for (char ch : input) {
    scanner.feed(static_cast<std::uint8_t>(ch));
    separator.feed(static_cast<std::uint8_t>(ch));
  }
  const StartAnswers answers = scanner.answers();
  ASSERT_TRUE(answers.modes);
  EXPECT_EQ(answers.modes->conformance, "63;1\"p");
  EXPECT_EQ(answers.modes->cursor_style, "2 q");
  using Colours = std::vector<std::pair<std::uint8_t, std::string>>;
  EXPECT_EQ(answers.modes->special_colours,
            (Colours{{0, "rgb:0000/0000/0000"}, {1, "rgb:1111/2222/3333"}, {3, "red"}}));
  EXPECT_EQ(separator.finish(), "k");
  // Without modes asked, none of it.
  StartReplyScanner none({.cursor_position = true});
  for (char ch : input) none.feed(static_cast<std::uint8_t>(ch));
  EXPECT_FALSE(none.answers().modes);
}

// The cluster samples' reports: the first is where each sample starts, the
// others where its cursor stopped. A sample that left the row, went nowhere
// or stopped on the last column (it may have been cut) stays unmeasured.
// The last report is the cursor far right on a double-width line: half the
// width where the terminal draws such lines, the last column where not.
TEST(ProbeWire, ClusterWidthReplies) {
  const StartQueries widths{.cluster_widths = true};
  const StartQueries with_cursor{.cursor_position = true, .cluster_widths = true};
  using Advance = std::array<std::optional<std::uint8_t>, kClusterKinds>;
  struct Case {
    const char* name;
    StartQueries asked;
    std::uint16_t columns;
    std::string input;
    std::optional<Position> cursor;
    Advance advance;
    std::optional<bool> double_size;
    std::string kept;
  } cases[] = {
      {"xterm", widths, 80,
       "\x1b[5;3R\x1b[5;4R\x1b[5;5R\x1b[5;7R\x1b[5;9R\x1b[5;4R\x1b[5;5R\x1b[5;5R\x1b[5;40R\x1b[?62c", std::nullopt,
       {1, 2, 4, 6, 1, 2, 2}, true, ""},
      {"the cursor asked first", with_cursor, 80,
       "\x1b[5;3R\x1b[5;3R\x1b[5;5R\x1b[5;4R\x1b[5;5R\x1b[5;9R\x1b[5;5R\x1b[5;5R\x1b[5;6R\x1b[5;80R\x1b[?62c",
       Position{2, 4}, {2, 1, 2, 6, 2, 2, 3}, false, ""},
      {"the last column, another row, no move", widths, 10,
       "\x1b[1;5R\x1b[1;6R\x1b[1;10R\x1b[2;1R\x1b[1;5R\x1b[1;9R\x1b[1;7R\x1b[1;7R\x1b[2;5R\x1b[?62c", std::nullopt,
       {1, std::nullopt, std::nullopt, std::nullopt, 4, 2, 2}, std::nullopt, ""},
      {"no reports, then a key", widths, 80, "\x1b[?62cx", std::nullopt, {}, std::nullopt, "x"},
      {"a report-like key after the replies", widths, 80,
       "\x1b[1;1R\x1b[1;2R\x1b[1;3R\x1b[1;5R\x1b[1;7R\x1b[1;2R\x1b[1;3R\x1b[1;3R\x1b[1;40R\x1b[1;2R",
       std::nullopt, {1, 2, 4, 6, 1, 2, 2}, true, "\x1b[1;2R"},
  };
  for (const Case& c : cases) {
    StartReplyScanner scanner(c.asked, c.columns);
    ReplySeparator separator(start_cursor_reports(c.asked));
    for (char ch : c.input) {
      scanner.feed(static_cast<std::uint8_t>(ch));
      separator.feed(static_cast<std::uint8_t>(ch));
    }
    const StartAnswers answers = scanner.answers();
    ASSERT_TRUE(answers.cluster_widths) << c.name;
    EXPECT_EQ(answers.cluster_widths->advance, c.advance) << c.name;
    EXPECT_EQ(answers.cluster_widths->double_size_lines, c.double_size) << c.name;
    if (c.asked.cursor_position) {
      EXPECT_EQ(answers.cursor, c.cursor) << c.name;
    }
    EXPECT_EQ(separator.finish(), c.kept) << c.name;
  }
}

// The samples leave the screen as it was, the cursor and the pen included,
// wherever the cursor stands: mid-row, at the right edge, on the last row.
TEST(ProbeWire, ClusterSamplesLeaveNothingVisible) {
  const std::string query = start_queries({.cluster_widths = true});
  for (const std::string& before : {std::string("$ \x1b[1;31m"), std::string("\x1b[3;1H1234567890123456789"),
                                    std::string("\x1b[3;17Habc")}) {
    test_support::VtScreen vt(3, 20);
    vt.enable_alternate_screen();
    vt.feed(before);
    const auto cursor = vt.cursor();
    std::vector<std::string> rows;
    for (int y = 0; y < 3; ++y) rows.push_back(vt.row_text(y));
    vt.feed(query);
    EXPECT_EQ(vt.cursor(), cursor) << text::escape_debug(before);
    for (int y = 0; y < 3; ++y) EXPECT_EQ(vt.row_text(y), rows[static_cast<std::size_t>(y)]) << text::escape_debug(before);
    // The pen is the one before: text written next looks as without them.
    test_support::VtScreen plain(3, 20);
    plain.feed(before + "x");
    vt.feed("x");
    auto fg = vt.cell(cursor.first, cursor.second).fg, plain_fg = plain.cell(cursor.first, cursor.second).fg;
    EXPECT_TRUE(vterm_color_is_equal(&fg, &plain_fg)) << text::escape_debug(before);
    EXPECT_EQ(vt.row_text(cursor.first), plain.row_text(cursor.first));
  }
}

TEST(CellPixels, ValidityAndMessages) {
  EXPECT_TRUE(CellPixels::create(1024, 64));
  EXPECT_TRUE(CellPixels::create(1, 1));
  for (auto [w, h] : {std::pair<std::uint16_t, std::uint16_t>{1024, 65}, {0, 10}, {10, 0}, {1025, 1}}) {
    auto cell = CellPixels::create(w, h);
    ASSERT_FALSE(cell);
    EXPECT_EQ(cell.error().kind(), IoError::Kind::Unsupported);
    EXPECT_EQ(cell.error().message(),
              fmt::format("unsupported cell pixels {}x{}: dimensions must be 1..=1024 and area <=65536; use actual "
                          "physical pixels per character cell, not terminal columns x rows",
                          w, h));
  }
  EXPECT_EQ(CellPixels::resolve(CellPixels{8, 16}), (CellPixels{8, 16}));
  EXPECT_FALSE(CellPixels::resolve(CellPixels{0, 16}));
  EXPECT_EQ(fmt::format("{}", InputCapabilities{true, false}),
            "InputCapabilities { key_releases: true, focus_events: false }");
  EXPECT_EQ(fmt::format("{:#}", InputCapabilities{false, true}),
            "InputCapabilities {\n    key_releases: false,\n    focus_events: true,\n}");
}

}  // namespace
}  // namespace vantok::render::probe_wire
