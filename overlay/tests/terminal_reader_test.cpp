#include "vantok/overlay/terminal_reader.hpp"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "vantok/test_support/reader_plain_form.hpp"
#include "vantok/test_support/terminal_reading.hpp"

namespace vantok::overlay::terminal_reader_test {
namespace {

using test_support::Reading;

// The tests' reading of each kind's terminal; none for a terminal not told
// apart, whose reader has a table of its own below.
std::optional<Reading> reading_of(TerminalKind kind) {
  switch (kind) {
    case TerminalKind::Xterm: return Reading::Xterm;
    case TerminalKind::Kitty: return Reading::Kitty;
    case TerminalKind::Tmux: return Reading::Tmux;
    case TerminalKind::Unknown:
    case TerminalKind::Count: break;
  }
  return std::nullopt;
}

std::vector<TerminalKind> read_kinds() {
  std::vector<TerminalKind> kinds;
  for (std::size_t k = 0; k < static_cast<std::size_t>(TerminalKind::Count); ++k) {
    if (reading_of(static_cast<TerminalKind>(k))) kinds.push_back(static_cast<TerminalKind>(k));
  }
  return kinds;
}

std::string reader_plain_form(TerminalKind kind, std::string_view bytes) {
  std::string out;
  test_support::ReaderPlainForm sink(*reading_of(kind), out);
  TerminalReader reader(kind);
  reader.read(bytes, sink);
  return out;
}

std::string reading_plain_form(TerminalKind kind, std::string_view bytes) {
  std::string out;
  test_support::TerminalReading terminal(*reading_of(kind));
  terminal.feed(bytes, out);
  return out;
}

// Pieces weighted to where terminals part: ESC inside sequences and
// strings, C1 controls in both forms, bytes that are not UTF-8, CAN, SUB,
// DEL and the string introducers.
constexpr std::array<std::string_view, 40> kPieces = {
    "\x1b",     "\x1b",     "\x1b[",   "\x1b]",   "\x1bP",   "\x1bX",    "\x1b_",    "\x1b^",
    "\x1b\\",   "\x07",     "\x18",    "\x1a",    "\x7f",    "\n",       "\t",       "1",
    ";",        "?",        "(",       " ",       "m",       "h",        "l",        "1049",
    "a",        "\\",       "\x9b",    "\x9c",    "\x9d",    "\x90",     "\x84",     "\xc2\x9b",
    "\xc2\x9c", "\xc2\x9d", "\xc2\x90", "\xc2\x98", "\xc2\x84", "\xc3\xa9", "\xff",     "4294967297",
};

std::string random_mix(std::mt19937& rng, int pieces) {
  std::uniform_int_distribution<std::size_t> pick(0, kPieces.size() - 1);
  std::string out;
  for (int i = 0; i < pieces; ++i) out += kPieces[pick(rng)];
  return out;
}

TEST(TerminalReader, SplitsBytesAsTheTestsReadingOfEachTerminal) {
  const std::string_view hand[] = {
      "\x1b]2;title\x07text",
      "\x1b]2;a\x1b" "7Q\x07W",  // xterm ends the OSC at the ESC, kitty reads on
      "\x1bPabc\x1b[1mQ\x1b\\W",
      "\x1bPabc\x1b\x1bQ",
      "\x1bPabc\x1b\nQ\x1b\\W",
      "\x1b]2;a\x18Q\x07W",
      "\x1b[3\xffmQ",
      "\x1b[3\x1b[1mQ",
      "\x1b(\tBQ",
      "\x1b[1\xc2\x84mQ",
      "\x1b[1\xc2\x9b" "2mQ",
      "\xc2\x9d" "2;t\xc2\x9cQ",
      "\x1bXabc\x1b\\Q",
      "\x1b[?1049h\x1b[?1049l\x1b[?47h",
      "\x1b]2;a\x1b\xc3\xa9Q\x07W",
      "\x1b[4294967297m\x1b[65537m",
  };
  // Every kind but the one not told apart has a reading: a new kind is
  // named by reading_of's switch.
  ASSERT_EQ(read_kinds().size(), static_cast<std::size_t>(TerminalKind::Count) - 1);
  for (const TerminalKind kind : read_kinds()) {
    const char* name = test_support::reading_name(*reading_of(kind));
    for (const std::string_view bytes : hand) {
      EXPECT_EQ(reader_plain_form(kind, bytes), reading_plain_form(kind, bytes))
          << name << ": " << ::testing::PrintToString(std::string(bytes));
    }
    std::mt19937 rng(20261218);
    for (int i = 0; i < 3000; ++i) {
      const std::string bytes = random_mix(rng, 24);
      ASSERT_EQ(reader_plain_form(kind, bytes), reading_plain_form(kind, bytes))
          << name << ": " << ::testing::PrintToString(bytes);
    }
  }
}

// What a sink that keeps the text shows.
struct Shown : ReaderEvents {
  std::string text;
  void print(std::string_view t) { text += t; }
};

std::string shown(TerminalKind kind, std::string_view bytes) {
  Shown sink;
  TerminalReader reader(kind);
  reader.read(bytes, sink);
  return sink.text;
}

// The text a tmux 3.3a pane showed for each (read back with capture-pane,
// the SGR it drew dropped); `between` is whether the reader ends outside any
// sequence and string.
TEST(TerminalReader, TmuxShowsWhatATmuxPaneShowed) {
  struct Case {
    std::string_view bytes;
    std::string_view text;
  };
  const Case cases[] = {
      {"X\x9d" "2;ttt\x07Y#", "X2;tttY#"},             // no C1 control in either form
      {"X\xc2\x9d" "2;ttt\x07Y#", "X\xc2\x9d" "2;tttY#"},  // a character that shows nothing
      {"X\x1b]2;tt\x1b" "7Q\x07W#", "XQW#"},           // an OSC ends at an ESC
      {"X\x1b]2;tt\x18Q\x07W#", "XQW#"},               // and at CAN
      {"X\x1b]2;a\x1b\xc3\xa9Q\x07W#", "XW#"},          // not at a character after it
      {"X\x1b]2;tt\x9cQ\x07W#", "XW#"},                 // nor at ST in either form
      {"X\x1b]2;tt\xc2\x9cQ\x07W#", "XW#"},
      {"X\x1bPabc\x1b[1mQ\x1b\\W#", "XW#"},             // a DCS keeps its ESC
      {"X\x1bPabc\x18Q\x1b\\W#", "XW#"},                // and CAN
      {"X\x1bPa\x1b\x1b\\W\x1b\\Z#", "XZ#"},            // and the byte after its ESC
      {"X\x1bPabc\x07Q\x1b\\W#", "XW#"},
      {"X\x1b_abc\x1b[1mQ\x1b\\W#", "XQW#"},            // APC, PM and SOS end at an ESC
      {"X\x1b^abc\x1aQ\x1b\\W#", "XQW#"},
      {"X\x1bXabc\x18Q\x1b\\W#", "XQW#"},
      {"X\x1b_abc\x07Q\x1b\\W#", "XW#"},
      {"X\x1b[3\x1b[1mQ#", "XQ#"},                      // a second ESC starts anew
      {"X\x1b[3\xffmQ#", "XQ#"},                        // a byte that is not UTF-8 is skipped
      {"X\x1b[3\x7fmQ#", "XQ#"},                        // so is DEL
      {"X\x1b\x7f[1mQ#", "XQ#"},
      {"X\x1b(\x7f" "BQ#", "XQ#"},
      {"X\x1b[1\x18mQ#", "XmQ#"},
      {"X\x9b" "1mQ#", "X1mQ#"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shown(TerminalKind::Tmux, c.bytes), c.text) << ::testing::PrintToString(std::string(c.bytes));
  }
}

TEST(TerminalReader, ATerminalNotToldApartTakesC1ControlsInEitherForm) {
  const struct {
    std::string_view bytes;
    std::string_view text;
    ReaderState state;
  } cases[] = {
      {"X\x9d" "2;t\x07Y", "XY", ReaderState::Ground},
      {"X\x9d" "2;t\x9cY", "XY", ReaderState::Ground},
      {"X\xc2\x9d" "2;t", "X", ReaderState::Osc},
      {"X\x1b[1\x90" "abc", "X", ReaderState::Dcs},  // opens inside a CSI too
      {"X\x9b" "1mY", "XY", ReaderState::Ground},
  };
  for (const auto& c : cases) {
    Shown sink;
    TerminalReader reader(TerminalKind::Unknown);
    reader.read(c.bytes, sink);
    EXPECT_EQ(sink.text, c.text) << ::testing::PrintToString(std::string(c.bytes));
    EXPECT_EQ(reader.state(), c.state) << ::testing::PrintToString(std::string(c.bytes));
  }
}

}  // namespace
}  // namespace vantok::overlay::terminal_reader_test
