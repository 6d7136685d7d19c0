// The doctor on a pseudo terminal whose other side is played by the test,
// which finds both protocols.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "vantok/test_support/fake_terminal.hpp"

namespace {

using vantok::test_support::FakeTerminal;

TEST(DoctorLabOnPty, BSwitchesBetweenKittyAndSixel) {
  FakeTerminal term({VANTOK_EXECUTABLE, "doctor"}, {});
  ASSERT_TRUE(term.started());
  ASSERT_TRUE(term.wait_for("Kitty Pixel [b:Sixel]")) << term.output().substr(0, 2000);
  ASSERT_TRUE(term.wait_for("\x1b_G")) << "a Kitty image is placed";
  term.send("b");
  ASSERT_TRUE(term.wait_for("Sixel Pixel [b:Kitty]"));
  ASSERT_TRUE(term.wait_for("\x1bP")) << "a Sixel image follows";
  term.send("b");
  ASSERT_TRUE(term.wait_for("Kitty Pixel [b:Sixel]"));
  term.send("q");
  EXPECT_EQ(term.wait_exit(), 0);
}

// A key typed while the doctor probes the terminal acts once the lab runs.
TEST(DoctorLabOnPty, KeyTypedDuringTheProbeActsInTheLab) {
  FakeTerminal term({VANTOK_EXECUTABLE, "doctor"}, {.typed_during_probe = "q"});
  ASSERT_TRUE(term.started());
  EXPECT_EQ(term.wait_exit(), 0) << term.output().substr(0, 2000);
}

TEST(DoctorLabOnPty, UnavailableBackendFailsBeforeTheLab) {
  FakeTerminal term({VANTOK_EXECUTABLE, "doctor", "--backend", "kitty"}, {.kitty = false, .sixel = true});
  ASSERT_TRUE(term.started());
  EXPECT_EQ(term.wait_exit(), 1);
  EXPECT_NE(term.output().find("Error: \"Requested Kitty backend is not available on this terminal (detected: "
                               "Sixel). Run `vantok doctor --plain` for details.\""),
            std::string::npos)
      << term.output();
  EXPECT_EQ(term.output().find("VANTOK DOCTOR"), std::string::npos);
}

}  // namespace
