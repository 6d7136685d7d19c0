// The desk on a pseudo terminal hears Esc after a 10 MB bracketed paste of
// random text in lines: the run ends, with status 0 and the terminal's modes
// back, whether the Esc comes in a write of its own or at the end of the
// paste's last write. The paste goes in from a thread of its own while the
// test reads what the desk draws, as a terminal does.

#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <string>
#include <thread>

#include "vantok/test_support/fake_terminal.hpp"
#include "vantok/test_support/pasted_text.hpp"

namespace {

using vantok::test_support::FakeTerminal;
using vantok::test_support::pasted_text;

struct PasteEnd {
  const char* name;
  bool esc_alone;  // in a write of its own, else in the paste's last write
};

class DeskPaste : public ::testing::TestWithParam<PasteEnd> {};

TEST_P(DeskPaste, EscAfterATenMegabytePasteEndsTheDesk) {
  FakeTerminal term({VANTOK_EXECUTABLE, "desk"}, {}, {40, 120, 1200, 800}, {"HOME=/nonexistent"});
  ASSERT_TRUE(term.started());
  ASSERT_TRUE(term.wait_for("Esc exit")) << term.output().substr(0, 2000);
  ASSERT_NE(term.output().find("\x1b[?2004h"), std::string::npos) << "bracketed paste asked for";

  const std::string paste = "\x1b[200~" + pasted_text(std::size_t{10} << 20) + "\x1b[201~";
  std::atomic<bool> typed = false;
  std::thread typist([&] {
    if (GetParam().esc_alone) {
      term.send(paste);
      term.send("\x1b");
    } else {
      term.send(paste + "\x1b");
    }
    typed = true;
  });
  // However slow the machine, the paste goes in whole first.
  const bool all_typed = term.pump_until([&] { return typed.load(); });
  const auto status = term.wait_exit();
  if (!status) term.signal(SIGKILL);
  typist.join();
  ASSERT_TRUE(all_typed) << "the desk stopped reading the paste";
  EXPECT_EQ(status, 0) << "still running after its Esc";
  EXPECT_TRUE(term.modes_restored());
}

INSTANTIATE_TEST_SUITE_P(Ends, DeskPaste,
                         ::testing::Values(PasteEnd{"EscAlone", true}, PasteEnd{"EscInTheLastWrite", false}),
                         [](const ::testing::TestParamInfo<PasteEnd>& info) { return std::string(info.param.name); });

}  // namespace
