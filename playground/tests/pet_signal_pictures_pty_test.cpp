// The pet's Kitty pictures on a signal's way out: the real executable under a
// terminal that speaks Kitty graphics, ended by SIGTERM, SIGINT or SIGHUP
// once the whale has sent pictures it keeps without a placement. A model of
// what the terminal keeps, fed with everything the pet wrote, holds none of
// them afterwards, whether it frees pictures as kitty 0.26.5 does or only
// those a delete names, as the protocol has it.

#include <gtest/gtest.h>
#include <signal.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "vantok/test_support/fake_terminal.hpp"
#include "vantok/test_support/picture_screen.hpp"

namespace {

using vantok::test_support::FakeTerminal;
using vantok::test_support::KittyDeletes;
using vantok::test_support::PictureScreen;

constexpr int kRows = 30, kColumns = 120;

struct SignalCase {
  const char* name;
  int signal;
  KittyDeletes deletes;
};

class PetSignalPictures : public ::testing::TestWithParam<SignalCase> {};

// The ids of every picture sent so far.
std::set<std::string> sent_ids(const std::string& out) {
  static const std::regex kSent("\x1b_Ga=t,[^;\x1b]*,i=([0-9]+),");
  std::set<std::string> ids;
  for (auto it = std::sregex_iterator(out.begin(), out.end(), kSent); it != std::sregex_iterator(); ++it) {
    ids.insert((*it)[1].str());
  }
  return ids;
}

TEST_P(PetSignalPictures, NoPictureStaysWithTheTerminal) {
  const SignalCase& c = GetParam();
  FakeTerminal term({VANTOK_EXECUTABLE, "pet", "--lang", "en", "--features", "", "--", "sleep", "600"},
                    {.kitty = true, .sixel = false}, {kRows, kColumns, kColumns * 10, kRows * 20});
  ASSERT_TRUE(term.started());
  // Two pictures: one shown, the other kept without a placement. The signal
  // comes between commands, as the whale's pictures come seconds apart.
  const auto between_commands = [&] {
    const std::size_t command = term.output().rfind("\x1b_G");
    return command == std::string::npos || term.output().find("\x1b\\", command) != std::string::npos;
  };
  ASSERT_TRUE(term.pump_until([&] { return sent_ids(term.output()).size() >= 2 && between_commands(); }))
      << sent_ids(term.output()).size() << " pictures sent";
  term.signal(c.signal);
  EXPECT_EQ(term.wait_exit(), 128 + c.signal);

  PictureScreen terminal(kRows, kColumns, 10, 20, c.deletes);
  terminal.feed(term.output());
  EXPECT_EQ(terminal.kept(), std::set<std::uint32_t>{}) << sent_ids(term.output()).size() << " pictures sent";
  EXPECT_TRUE(terminal.pictures().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Signals, PetSignalPictures,
    ::testing::Values(SignalCase{"SigtermKitty0265", SIGTERM, KittyDeletes::Kitty0265},
                      SignalCase{"SigtermProtocol", SIGTERM, KittyDeletes::Protocol},
                      SignalCase{"SigintProtocol", SIGINT, KittyDeletes::Protocol},
                      SignalCase{"SighupProtocol", SIGHUP, KittyDeletes::Protocol}),
    [](const ::testing::TestParamInfo<SignalCase>& info) { return std::string(info.param.name); });

}  // namespace
