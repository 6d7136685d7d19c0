// Arguments and values from outside reach messages escaped: no byte of them
// may retitle, recolour or clear the user's terminal.

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "program/command_line.hpp"
#include "doctor/command.hpp"
#include "common/outside_text.hpp"

namespace vantok::playground {
namespace {

// Newlines pass, since a message may span lines, but a tab counts as a control. C1 controls in
// UTF-8 are not seen here, because their bytes are 0x80 and above.
bool has_control_bytes(std::string_view text) {
  return std::ranges::any_of(text, [](char c) {
    // Where char is signed, byte 0xFF would compare as -1, below 0x20, and non-ASCII letters would
    // count as controls.
    const auto b = static_cast<unsigned char>(c);
    return (b < 0x20 && c != '\n') || b == 0x7F;
  });
}

TEST(OutsideText, EscapesControlsAndQuotesLeavesTheRest) {
  struct Case {
    std::string in, out;
  };
  // One literal is split after \x9b because a hex escape takes all the hex digits that follow, and
  // would swallow the 31.
  const Case cases[] = {
      {"--nosuch", "--nosuch"},
      {"Kitty", "Kitty"},
      {"\x1b]0;T\x07\x1b[2J", "\\u{1b}]0;T\\u{7}\\u{1b}[2J"},
      {"it's", "it\\'s"},
      {"a\nb\tc\\", "a\\nb\\tc\\\\"},
      {"\xc2\x9b" "31m", "\\u{9b}31m"},  // C1 CSI as UTF-8
      {"\xff\x1b", "\uFFFD\\u{1b}"},
      {"日本", "日本"},
  };
  for (const Case& c : cases) EXPECT_EQ(outside_text(c.in), c.out) << c.out;
}

// A name a message shows bare keeps its quotes; controls are still escaped.
TEST(OutsideText, UnquotedEscapesControlsButNoQuote) {
  struct Case {
    std::string in, out;
  };
  // The explicit length 3 keeps the NUL inside the string. Backslashes are doubled even without
  // quote escaping.
  const Case cases[] = {
      {"it's \"x\".svg", "it's \"x\".svg"},
      {"f\x1b]0;T\x07.svg", "f\\u{1b}]0;T\\u{7}.svg"},
      {std::string("a\0b", 3), "a\\u{0}b"},
      {"\xc2\x9b" "31m\\", "\\u{9b}31m\\\\"},
  };
  for (const Case& c : cases) EXPECT_EQ(outside_text(c.in, kUnquoted), c.out) << c.out;
}

TEST(OutsideText, CommandLineErrorsCarryNoControlBytes) {
  const std::vector<std::vector<std::string>> argvs = {
      {"\x1b]0;T\x07\x1b[2J"},
      {"--\x1b[2J"},
      {"pet", "--backend", "\x1b[31mred"},
      {"pet", "--backend=\x1b[31mred"},
      {"hud", "--shell", "\xc2\x9b" "2J", "\x1b[2J"},
      {"help", "\x1b[2J"},
  };
  for (const auto& argv : argvs) {
    auto outcome = cli::parse(build_command(), argv);
    // std::get below throws on any other alternative, so a wrong outcome has to end the test here.
    ASSERT_TRUE(std::holds_alternative<cli::Exit>(outcome)) << outside_text(argv.back());
    const cli::Exit& exit = std::get<cli::Exit>(outcome);
    EXPECT_EQ(exit.status, 2) << outside_text(argv.back());
    EXPECT_FALSE(has_control_bytes(exit.text)) << outside_text(exit.text);
    // Searched for separately, since has_control_bytes does not match the two bytes of this
    // control.
    EXPECT_EQ(exit.text.find("\xc2\x9b"), std::string::npos) << outside_text(exit.text);
  }
}

TEST(OutsideText, DoctorArgumentErrorsShowTheArgumentEscaped) {
  auto unknown = doctor::parse_doctor_args({"\x1b[2J"});
  ASSERT_FALSE(unknown.has_value());
  EXPECT_NE(unknown.error().debug().find("\\u{1b}[2J"), std::string::npos);
  auto backend = doctor::parse_doctor_args({"--backend", "\x1b[31m"});
  ASSERT_FALSE(backend.has_value());
  EXPECT_FALSE(has_control_bytes(backend.error().debug()));
}

}  // namespace
}  // namespace vantok::playground
