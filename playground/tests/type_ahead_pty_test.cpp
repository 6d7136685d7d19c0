// Type-ahead far beyond what a probe keeps (a paste, keys typed while an
// earlier command ran) waiting when a program starts: every program that
// probes the terminal drops it and starts, on the real executable.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vantok/test_support/fake_terminal.hpp"

namespace {

using vantok::test_support::FakeTerminal;

TEST(TypeAheadOnPty, ProgramsThatProbeStartBehindIt) {
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string frame;  // what shows that the program runs
    std::string quit;
  } programs[] = {
      {"draw", {"draw"}, "In[1]:=", "\x1b"},
      {"draw --grid", {"draw", "--grid"}, "\x1b_Ga=t", "\x1b"},
      {"doctor", {"doctor"}, "Kitty Pixel [b:Sixel]", "q"},
  };
  for (const auto& program : programs) {
    for (const std::size_t kib : {5u, 64u}) {
      const std::string name = std::string(program.name) + " with " + std::to_string(kib) + " KB waiting";
      std::vector<std::string> argv = {VANTOK_EXECUTABLE};
      argv.insert(argv.end(), program.args.begin(), program.args.end());
      // Plain text, as a paste before bracketed paste is on: none of it quits.
      FakeTerminal term(argv, {.typed_during_probe = std::string(kib * 1024, 'p')});
      ASSERT_TRUE(term.started()) << name;
      ASSERT_TRUE(term.wait_for(program.frame)) << name << ": " << term.output().substr(0, 2000);
      term.send(program.quit);
      EXPECT_EQ(term.wait_exit(), 0) << name;
      EXPECT_EQ(term.output().find("Error"), std::string::npos) << name << ": " << term.output().substr(0, 2000);
    }
  }
}

}  // namespace
