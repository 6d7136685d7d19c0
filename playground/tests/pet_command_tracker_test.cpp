// Following typed commands over the built-in pack (families 1 to 4, groups
// 5 to 30).

#include <gtest/gtest.h>

#include "wavelorn_pet/commands/command_tracker.hpp"

namespace vantok::playground::wavelorn_pet {
namespace {

// The pack is loaded once, on the first call, and shared by reference, so each test here feeds its
// trackers from the same rules.
const Pack& pack() {
  static const Pack p = Pack::load(false, std::nullopt).value();
  return p;
}

// The reported rules (0 for a clear) while `bytes` are fed.
std::vector<std::uint32_t> type(CommandTracker& t, std::string_view bytes) {
  std::vector<std::uint32_t> out;
  for (const char b : bytes) {
    // `char` may be signed; the cast makes a byte such as 0xC3 arrive as 195 and not as a negative
    // number.
    const TrackerReport r = t.feed(pack(), static_cast<std::uint8_t>(b));
    // Bytes that leave the rule as it was add nothing, so an empty result means that nothing
    // changed, while a 0 means that a shown rule was cleared.
    if (r.changed) out.push_back(r.rule);
  }
  return out;
}

// A default-constructed tracker ignores its input, so `restart()` has to come before the first
// byte.
CommandTracker started() {
  CommandTracker t;
  t.restart();
  return t;
}

using Rules = std::vector<std::uint32_t>;

// Without a restart the bytes are dropped, not stored: the line stays empty even after a full
// command.
TEST(PetCommandTracker, StartsInert) {
  CommandTracker t;
  EXPECT_EQ(type(t, "git status"), Rules{});
  EXPECT_FALSE(t.active());
  EXPECT_EQ(t.line(), "");
}

// `line()` stops growing at the last text that fits a key, and `unsynced()` counts what was typed
// past it: the space makes 1, then "-la" makes 4. Rule 5 holds all the while.
TEST(PetCommandTracker, ListingThenUnknownFlags) {
  CommandTracker t = started();
  EXPECT_EQ(type(t, "l"), Rules{});
  EXPECT_EQ(type(t, "s"), Rules{5});
  EXPECT_EQ(type(t, " "), Rules{});
  EXPECT_EQ(t.line(), "ls");
  EXPECT_EQ(t.unsynced(), 1u);
  EXPECT_EQ(type(t, "-la"), Rules{});
  EXPECT_EQ(t.unsynced(), 4u);
  // Ending the line clears the rule but keeps the text. `Rules{0}` is a list holding one 0, not an
  // empty list.
  EXPECT_EQ(type(t, "\r"), Rules{0});
  EXPECT_FALSE(t.active());
  EXPECT_EQ(t.line(), "ls");
}

// "git" alone gives family 1, and "git status" gives group 10. Erasing the last "s" leaves "git
// statu", which fits no group, so the family is reported again.
TEST(PetCommandTracker, GroupWinsOverFamilyAndErasingGoesBack) {
  CommandTracker t = started();
  EXPECT_EQ(type(t, "git"), Rules{1});
  EXPECT_EQ(type(t, " s"), Rules{});
  EXPECT_EQ(type(t, "tatus"), Rules{10});
  EXPECT_EQ(type(t, "\x7f"), Rules{1});
  EXPECT_EQ(t.line(), "git statu");
}

TEST(PetCommandTracker, LeavingEveryKeyAndComingBack) {
  CommandTracker t = started();
  // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
  EXPECT_EQ(type(t, "gitx"), (Rules{1, 0}));
  EXPECT_EQ(t.line(), "git");
  EXPECT_EQ(t.unsynced(), 1u);
  // The erase takes back the unsynced "x" first and leaves `line()` alone, which brings rule 1
  // back.
  EXPECT_EQ(type(t, "\b"), Rules{1});
  EXPECT_EQ(t.unsynced(), 0u);
}

// The line keeps one space for a run, and `space_runs()` keeps the typed length. Each erase
// therefore shortens the run, 3 to 2, and the line loses its space only when the run is used up.
TEST(PetCommandTracker, SpaceRunsCountAsOneSpace) {
  CommandTracker t = started();
  EXPECT_EQ(type(t, "git   status"), (Rules{1, 10}));
  EXPECT_EQ(t.line(), "git status");
  EXPECT_EQ(t.space_runs(), std::vector<std::uint32_t>{3});
  CommandTracker u = started();
  type(u, "git   ");
  EXPECT_EQ(type(u, "\x7f"), Rules{});
  EXPECT_EQ(u.space_runs(), std::vector<std::uint32_t>{2});
  EXPECT_EQ(type(u, "\x7f\x7f"), Rules{});
  EXPECT_EQ(u.line(), "git");
  EXPECT_TRUE(u.space_runs().empty());
  EXPECT_EQ(type(u, "  "), Rules{});
  EXPECT_EQ(u.line(), "git ");
}

// Spaces before the first word never enter the line, and erasing there does no harm: "pwd" still
// matches from its first letter.
TEST(PetCommandTracker, LeadingSpaceAndEmptyErase) {
  CommandTracker t = started();
  EXPECT_EQ(type(t, "  \x7f"), Rules{});
  EXPECT_EQ(type(t, "pwd"), Rules{6});
  EXPECT_EQ(t.line(), "pwd");
}

// A group is reported on its last letter, without waiting for a space: "cargo tes" is still family
// 2, and the next "t" makes it 13.
TEST(PetCommandTracker, CompletedWordMatchesAtOnce) {
  CommandTracker t = started();
  EXPECT_EQ(type(t, "cargo tes"), Rules{2});
  EXPECT_EQ(type(t, "t"), Rules{13});
  EXPECT_EQ(type(t, " --release"), Rules{});
  CommandTracker u = started();
  // "pip3 " leaves every key; the word before the space is the family.
  EXPECT_EQ(type(u, "pip3 "), Rules{3});
  EXPECT_EQ(u.unsynced(), 0u);
  // After a finished word, unknown text only counts as unsynced and the family stays. In "gitx"
  // the same letter changes the word itself and clears the rule.
  EXPECT_EQ(type(u, "x"), Rules{});
  EXPECT_EQ(u.unsynced(), 1u);
}

// Each of these bytes clears the rule and stops the tracker for good, so a later erase can't bring
// the rule back. A fresh tracker per byte keeps the cases apart.
TEST(PetCommandTracker, EndingBytes) {
  for (const std::string_view end : {"\r", "\t", "\x03", "&", "(", ")", ";", "<", ">", "`", "|"}) {
    CommandTracker t = started();
    type(t, "ls");
    EXPECT_EQ(type(t, end), Rules{0}) << end;
    EXPECT_FALSE(t.active());
    EXPECT_EQ(type(t, "\x7f"), Rules{});
  }
}

// A non-ASCII byte stops tracking and spoils the word it touches, while finished words before it
// still count. "git" is lost altogether, but "git status" falls back to rule 1. After "gitx" the
// rule is already clear, so no second 0 follows.
TEST(PetCommandTracker, NonAsciiKeepsTheWholeWords) {
  CommandTracker t = started();
  EXPECT_EQ(type(t, "git\xc3"), (Rules{1, 0}));
  EXPECT_FALSE(t.active());
  CommandTracker u = started();
  EXPECT_EQ(type(u, "git status\xc3"), (Rules{1, 10, 1}));
  EXPECT_EQ(type(u, "\xa9 x"), Rules{});
  CommandTracker v = started();
  EXPECT_EQ(type(v, "gitx\xc3"), (Rules{1, 0}));
}

// `reply` is true where the sequence must be skipped with the typed text untouched, and false
// where it must end tracking.
struct SequenceCase {
  const char* bytes;
  bool reply;
};

TEST(PetCommandTracker, TerminalRepliesAreSkippedOtherSequencesStopTracking) {
  // These sit on both sides of the length limits: "?" and 63 digits make 64 bytes, which pass, and
  // 65 do not; for the OSC text the limit is 4096. The strings must outlive `cases`, which holds
  // only their pointers.
  const std::string csi_64 = "\x1b[?" + std::string(63, '1') + "c";
  const std::string csi_65 = "\x1b[?" + std::string(64, '1') + "c";
  const std::string osc_4096 = "\x1b]" + std::string(4096, 'a') + "\x07";
  const std::string osc_4097 = "\x1b]" + std::string(4097, 'a') + "\x07";
  const SequenceCase cases[] = {
      {"\x1b[?62;4c", true}, {"\x1b[>1;10;0c", true}, {"\x1b[=c", true}, {"\x1b[?c", true}, {"\x1b[c", false},
      {"\x1b[1c", false}, {"\x1b[I", true}, {"\x1b[O", true}, {"\x1b[1I", false}, {"\x1b[12;40R", true},
      {"\x1b[?12;40R", true}, {"\x1b[12R", false}, {"\x1b[;40R", false}, {"\x1b[?1;0;256S", true}, {"\x1b[1;0S", false},
      {"\x1b[?S", false}, {"\x1b[0n", true}, {"\x1b[?10;1n", true}, {"\x1b[?n", false}, {"\x1b[n", false},
      {"\x1b[8;24;80t", true}, {"\x1b[;t", true}, {"\x1b[8t", false}, {"\x1b[?1u", true}, {"\x1b[1u", false},
      {"\x1b[?2004;2$y", true}, {"\x1b[12;1$y", true}, {"\x1b[12;1y", false}, {"\x1b[12$y", false},
      {"\x1b[D", false}, {"\x1b[3~", false}, {"\x1bOA", false}, {"\x1b[1;5\x01", false},
      {"\x1b]11;rgb:0000/0000/0000\x07", true}, {"\x1b]11;rgb:0000/0000/0000\x1b\\", true}, {"\x1b]0;a\nb\x07", false},
      {"\x1bPq#0\x1b\\", true}, {"\x1b_Gi=1;OK\x1b\\", true}, {"\x1bPabc\x07\x1b\\", false}, {"\x1b_a\x1bx", false},
      {csi_64.c_str(), true}, {csi_65.c_str(), false}, {osc_4096.c_str(), true}, {osc_4097.c_str(), false},
  };
  for (const SequenceCase& c : cases) {
    CommandTracker t = started();
    // "gi" is one letter short of a match. If the sequence was skipped, the "t" completes "git"
    // and reports 1; if tracking stopped, it reports nothing.
    type(t, "gi");
    const Rules reports = type(t, c.bytes);
    if (c.reply) {
      // `PrintToString` escapes the control bytes, so a failure message doesn't send the sequence
      // to the terminal.
      EXPECT_EQ(reports, Rules{}) << ::testing::PrintToString(std::string(c.bytes));
      EXPECT_EQ(type(t, "t"), Rules{1}) << ::testing::PrintToString(std::string(c.bytes));
    } else {
      EXPECT_FALSE(t.active()) << ::testing::PrintToString(std::string(c.bytes));
      EXPECT_EQ(type(t, "t"), Rules{});
    }
  }
}

TEST(PetCommandTracker, StoppingReportsTheClearOnce) {
  CommandTracker t = started();
  type(t, "git");
  EXPECT_EQ(type(t, "\x1b[D"), Rules{0});
  EXPECT_EQ(t.reported(), std::nullopt);
  EXPECT_EQ(t.line(), "git");
  CommandTracker u = started();
  type(u, "git");
  // A second escape byte ends tracking, so the "[I" after it is not taken for the rest of a focus
  // report.
  EXPECT_EQ(type(u, "\x1b\x1b"), Rules{0});
  EXPECT_EQ(type(u, "[I"), Rules{});
  CommandTracker v = started();
  type(v, "ls");
  EXPECT_TRUE(v.deactivate());
  EXPECT_FALSE(v.deactivate());
}

// The text left over from the ended line must go, or "top" would be matched as a continuation of
// "git".
TEST(PetCommandTracker, RestartFollowsANewLine) {
  CommandTracker t = started();
  type(t, "gitx\r");
  t.restart();
  EXPECT_EQ(t.line(), "");
  EXPECT_EQ(t.unsynced(), 0u);
  EXPECT_EQ(type(t, "top"), Rules{21});
}

}  // namespace
}  // namespace vantok::playground::wavelorn_pet
