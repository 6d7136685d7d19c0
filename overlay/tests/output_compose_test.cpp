#include "vantok/overlay/output_compose.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "vantok/render/text.hpp"

namespace vantok::overlay {
namespace {

using render::text::escape_debug;

const std::string kSave = "\x1b" "7\x0f\x1b(B\x1b)B\x1b*B\x1b+B\x1b[?6l\x1b[4l\x1b[?69l";
const std::string kBack = "\x1b" "8";

TEST(OutputCompose, WriteOverlayKeepsTheChildsModesAway) {
  std::string out;
  write_overlay("", false, out);
  EXPECT_EQ(out, "");
  write_overlay("X", false, out);
  EXPECT_EQ(out, kSave + "X" + kBack);
  out.clear();
  write_overlay("X", true, out);
  EXPECT_EQ(out, kSave + "X" + kBack + "\x1b[4h");
}

TEST(OutputCompose, WithTheChildsStateNoCursorIsSaved) {
  std::string out;
  write_overlay("X", true, out, "<state>");
  EXPECT_EQ(out, "\x0f\x1b(B\x1b)B\x1b*B\x1b+B\x1b[?6l\x1b[4l\x1b[?69lX<state>");
  out.clear();
  compose_output("C", "out", {}, "T", ComposeMode::Wrapped, {}, out, {"<before>", "<after>"});
  EXPECT_EQ(out, "\x1b[?2026h\x0f\x1b(B\x1b)B\x1b*B\x1b+B\x1b[?6l\x1b[4l\x1b[?69lC<before>out\x0f\x1b(B\x1b)B\x1b*B\x1b+B\x1b[?6l\x1b[4l\x1b[?69lT<after>\x1b[?2026l");
}

TEST(OutputCompose, WritePatchedReplacesTheChildsSyncEnds) {
  const std::string filtered = "a\x1b[?2026lb\x1b[?25;2026lc";
  const std::vector<SyncPatch> patches = {{std::nullopt, 1, 9}, {"\x1b[?25l", 10, 21}};
  std::string out;
  write_patched(filtered, patches, out);
  EXPECT_EQ(out, "ab\x1b[?25lc");
}

TEST(OutputCompose, Modes) {
  const std::vector<SyncPatch> patch = {{std::nullopt, 1, 9}};
  const std::string filtered = "a\x1b[?2026lb";
  struct Case {
    ComposeMode mode;
    std::string clear, tick, expected;
  };
  const Case cases[] = {
      {ComposeMode::Wrapped, "", "", filtered},
      {ComposeMode::Wrapped, "C", "T", "\x1b[?2026h" + kSave + "C" + kBack + "ab" + kSave + "T" + kBack + "\x1b[?2026l"},
      {ComposeMode::Wrapped, "", "T", "\x1b[?2026hab" + kSave + "T" + kBack + "\x1b[?2026l"},
      {ComposeMode::InsideChild, "", "T", "ab" + kSave + "T" + kBack + "\x1b[?2026l"},
      {ComposeMode::Separate, "C", "T",
       "\x1b[?2026h" + kSave + "C" + kBack + "\x1b[?2026l" + filtered + "\x1b[?2026h" + kSave + "T" + kBack +
           "\x1b[?2026l"},
      {ComposeMode::Separate, "", "", filtered},
  };
  for (const auto& c : cases) {
    std::string out;
    compose_output(c.clear, filtered, patch, c.tick, c.mode, {}, out);
    EXPECT_EQ(out, c.expected) << static_cast<int>(c.mode) << " " << escape_debug(out);
  }
}

// The batch turns insert mode off: the erase before it gives back insert
// mode, the drawing after it does not; and the other way round.
TEST(OutputCompose, EachSideOfTheBatchGetsTheInsertModeOfItsEdge) {
  for (const ComposeMode mode : {ComposeMode::Wrapped, ComposeMode::Separate}) {
    std::string off;
    compose_output("C", "x", {}, "T", mode, {.before = true, .after = false}, off);
    EXPECT_NE(off.find("C" + kBack + "\x1b[4h"), std::string::npos) << escape_debug(off);
    EXPECT_EQ(off.find("T" + kBack + "\x1b[4h"), std::string::npos) << escape_debug(off);
    std::string on;
    compose_output("C", "x", {}, "T", mode, {.before = false, .after = true}, on);
    EXPECT_EQ(on.find("C" + kBack + "\x1b[4h"), std::string::npos) << escape_debug(on);
    EXPECT_NE(on.find("T" + kBack + "\x1b[4h"), std::string::npos) << escape_debug(on);
  }
}

TEST(OutputCompose, FilterOutputSplicesAndClearsBothCopies) {
  OutputScanner scanner;
  scanner.clear_pending[0] = true;
  std::string output = "\x1b[1mab\x07\x1b[?1049h";
  std::string filtered;
  std::vector<SyncPatch> patches = {{std::nullopt, 5, 6}};
  auto r = filter_output(scanner, output, true, false, filtered, patches);
  EXPECT_TRUE(r.bell);
  EXPECT_FALSE(r.unpatched);
  EXPECT_TRUE(patches.empty());
  EXPECT_EQ(filtered, "\x1b[2J\x1b[H\x1b[1mab\x07\x1b[?1049h\x1b[?1003l\x1b[?1006l");
  EXPECT_EQ(output, "\x1b[2J\x1b[H\x1b[1mab\x07\x1b[?1049h");

  std::string tail = "\x1b[?20", end = "26lz";
  filtered.clear();
  filter_output(scanner, tail, true, false, filtered, patches);
  filtered.clear();
  auto u = filter_output(scanner, end, true, false, filtered, patches);
  EXPECT_TRUE(u.unpatched);
  EXPECT_EQ(filtered, end);
}

// A child's query for a mode the session keeps on the terminal for itself:
// the child gets what it left, the terminal gets no query; a query split
// over batches is cancelled where it stands. Other queries pass.
TEST(OutputCompose, TheSessionAnswersQueriesForTheModesItOwns) {
  struct Case {
    bool capture, host_alternate;
    std::vector<std::string> chunks;
    std::string host, replies;
  };
  const Case cases[] = {
      {true, false, {"a\x1b[?1006$pb"}, "ab", "\x1b[?1006;2$y"},
      {true, false, {"\x1b[?1003$p\x1b[?1000$p"}, "", "\x1b[?1003;2$y\x1b[?1000;2$y"},
      {true, false, {"\x1b[?1002h\x1b[?1006h", "\x1b[?1002$p\x1b[?1006$p\x1b[?1003$p\x1b[?1015$p"},
       "\x1b[?1002h\x1b[?1003l\x1b[?1006l\x1b[?1002h\x1b[?1006h", "\x1b[?1002;1$y\x1b[?1006;1$y\x1b[?1003;2$y\x1b[?1015;2$y"},
      // Split: what went out is cancelled; a control inside still acts.
      {true, false, {"x\x1b[?10", "0\r6$py"}, "x\x1b[?10\x18\ry", "\x1b[?1006;2$y"},
      {true, false, {"x\x1b", "[?1006$p"}, "x\x1b\x18", "\x1b[?1006;2$y"},
      // The C1 forms, 8-bit and UTF-8.
      {true, false, {"\x9b?1006$p\xc2\x9b?1003$pz"}, "z", "\x1b[?1006;2$y\x1b[?1003;2$y"},
      // A terminal reads the first parameter only.
      {true, false, {"\x1b[?1006;2004$p"}, "", "\x1b[?1006;2$y"},
      {true, false, {"\x1b[?2004;1006$p"}, "\x1b[?2004;1006$p", ""},
      // One that cuts a sequence or a string short stays: its removal would
      // join what stood around it.
      {true, false, {"\x1b[?1\x1b[?1006$p006$p"}, "\x1b[?1\x1b[?1006$p006$p", ""},
      {true, false, {"\x1bPq\x1b[?1006$p\x1b\\"}, "\x1bPq\x1b[?1006$p\x1b\\", ""},
      {true, false, {"\x1bPq\x1b\\\x1b[?1006$p"}, "\x1bPq\x1b\\", "\x1b[?1006;2$y"},
      // Likewise inside the CSI a terminal reads on past a byte it skipped.
      {true, false, {"\x1b[\xab\x9b?1000$p"}, "\x1b[\xab\x9b?1000$p", ""},
      // Or at the ESC that ends that CSI there.
      {true, false, {"\x1b[\xff\x1b[?1000$pz"}, "\x1b[\xff\x1b[?1000$pz", ""},
      // Or at an ESC, or a C1 control's lead, that cut a character short:
      // taken out, the lead would join the byte after it.
      {true, false, {"\xd5\x1b[?1006$p\x90"}, "\xd5\x1b[?1006$p\x90", ""},
      {true, false, {"\xd5\xc2\x9b?1006$p\x90"}, "\xd5\xc2\x9b?1006$p\x90", ""},
      {true, false, {"\xc3\xa9\x1b[?1006$p\x90"}, "\xc3\xa9\x90", "\x1b[?1006;2$y"},
      // Not the session's: passed on untouched.
      {true, false, {"\x1b[?2004$p\x1b[1006$p\x1b[?1049$p\x1b[?1004$p"}, "\x1b[?2004$p\x1b[1006$p\x1b[?1049$p\x1b[?1004$p", ""},
      {false, false, {"\x1b[?1006$p"}, "\x1b[?1006$p", ""},
      {false, true, {"\x1b[?1049$p\x1b[?1006$p"}, "\x1b[?1006$p", "\x1b[?1049;2$y"},
      {false, true, {"\x1b[?1049h\x1b[?47$p\x1b[?1047$p\x1b[?1049l\x1b[?1049$p"}, "\x1b[?1049h\x1b[?1049l",
       "\x1b[?47;1$y\x1b[?1047;1$y\x1b[?1049;2$y"},
  };
  for (const Case& c : cases) {
    OutputScanner scanner;
    std::string host, replies, what;
    for (const std::string& chunk : c.chunks) {
      std::string output = chunk, filtered;
      std::vector<SyncPatch> patches;
      const FilterResult r = filter_output(scanner, output, c.capture, false, filtered, patches, c.host_alternate);
      EXPECT_EQ(output, chunk);
      host += filtered;
      replies += r.replies;
      what += escape_debug(chunk) + " | ";
    }
    EXPECT_EQ(escape_debug(host), escape_debug(c.host)) << what;
    EXPECT_EQ(escape_debug(replies), escape_debug(c.replies)) << what;
  }
}

// Where the terminal answers no query for a mode (tmux 3.3a none, kitty
// 0.26.5 some, as measured), the session does not answer in its place: the
// query goes on to the terminal, as without the session. What it answers
// for is learnt from the terminal's answers at the start.
TEST(OutputCompose, TheSessionAnswersOnlyQueriesTheTerminalAnswers) {
  using render::ModeState;
  const auto answers = [](std::vector<std::pair<std::uint16_t, ModeState>> modes) {
    render::ModeStates states;
    for (const auto& [mode, state] : modes) states.answers.push_back({{mode, false}, state});
    return session_modes_answered(states);
  };
  struct Case {
    const char* terminal;
    SessionModeBits answered;
    bool host_alternate;
    std::string host, replies;
  };
  const std::string queries = "\x1b[?1000$p\x1b[?1006$p\x1b[?1015$p\x1b[?9$p\x1b[?1049$p\x1b[?47$p";
  const Case cases[] = {
      {"tmux", answers({}), true, queries, ""},
      {"kitty",
       answers({{9, ModeState::Unknown}, {1000, ModeState::Reset}, {1006, ModeState::Reset}, {1015, ModeState::Unknown},
                {47, ModeState::Unknown}, {1049, ModeState::Reset}}),
       true, "\x1b[?1015$p\x1b[?9$p\x1b[?47$p", "\x1b[?1000;2$y\x1b[?1006;2$y\x1b[?1049;2$y"},
      {"xterm",
       answers({{9, ModeState::Reset}, {1000, ModeState::Reset}, {1006, ModeState::Reset}, {1015, ModeState::Reset},
                {47, ModeState::Reset}, {1049, ModeState::Reset}}),
       true, "", "\x1b[?1000;2$y\x1b[?1006;2$y\x1b[?1015;2$y\x1b[?9;2$y\x1b[?1049;2$y\x1b[?47;2$y"},
      // Nothing learnt: every one, as the session keeps them.
      {"unknown", kEverySessionMode, false, "\x1b[?1049$p\x1b[?47$p",
       "\x1b[?1000;2$y\x1b[?1006;2$y\x1b[?1015;2$y\x1b[?9;2$y"},
  };
  for (const Case& c : cases) {
    OutputScanner scanner;
    std::string output = queries, filtered;
    std::vector<SyncPatch> patches;
    const FilterResult r = filter_output(scanner, output, true, false, filtered, patches, c.host_alternate, c.answered);
    EXPECT_EQ(escape_debug(filtered), escape_debug(c.host)) << c.terminal;
    EXPECT_EQ(escape_debug(r.replies), escape_debug(c.replies)) << c.terminal;
  }
}

// The start asks the terminal for each of the session's own modes, once.
TEST(OutputCompose, TheStartAsksForTheSessionsOwnModes) {
  for (const std::uint16_t mode : kSessionAnsweredModes) {
    EXPECT_EQ(std::ranges::count(kAskedModes, render::ModeQuery{mode, false}), 1) << mode;
  }
}

}  // namespace
}  // namespace vantok::overlay
