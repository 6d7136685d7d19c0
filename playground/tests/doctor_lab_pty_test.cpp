// The doctor on a pseudo terminal whose other side is played by the test: it
// answers the Kitty graphics query, the device attributes (with Sixel) and
// the cursor position, so the real executable finds both protocols.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "pty_program.hpp"

namespace {

using namespace std::chrono_literals;

class FakeTerminal : public vantok::playground::PtyProgram {
 public:
  struct Answers {
    bool kitty = true;
    bool sixel = true;
  };

  FakeTerminal(std::vector<std::string> argv, Answers answers)
      : PtyProgram(std::move(argv), winsize{30, 120, 1200, 600}),  // 10 × 20-pixel cells
        answers_(answers) {}

  // Reads and answers until `text` shows up after the previous match.
  bool wait_for(std::string_view text) {
    const auto deadline = std::chrono::steady_clock::now() + 15s;
    while (std::chrono::steady_clock::now() < deadline) {
      const std::size_t at = output().find(text, search_from_);
      if (at != std::string::npos) {
        search_from_ = at + text.size();
        return true;
      }
      if (!pump()) return output().find(text, search_from_) != std::string::npos;
    }
    return false;
  }

  std::size_t mark() const { return search_from_; }

 private:
  void on_output(std::string_view) override { answer(); }

  void answer() {
    while (true) {
      const std::size_t kitty = output().find("\x1b_Ga=q,i=", scanned_);
      const std::size_t attributes = output().find("\x1b[c", scanned_);
      const std::size_t cursor = output().find("\x1b[6n", scanned_);
      const std::size_t first = std::min({kitty, attributes, cursor});
      if (first == std::string::npos) {
        scanned_ = output().size() > 16 ? std::max(scanned_, output().size() - 16) : scanned_;
        return;
      }
      if (first == kitty) {
        const std::size_t comma = output().find(',', kitty + 9);
        if (comma == std::string::npos) return;  // the rest has not arrived yet
        // Without Kitty graphics the terminal answers with an error, so no
        // probe has to wait for its deadline.
        const std::string id = output().substr(kitty + 9, comma - kitty - 9);
        send("\x1b_Gi=" + id + (answers_.kitty ? ";OK" : ";ENOTSUPPORTED:no graphics") + "\x1b\\");
        scanned_ = comma;
      } else if (first == attributes) {
        send(answers_.sixel ? "\x1b[?62;4;22c" : "\x1b[?62;22c");
        scanned_ = attributes + 3;
      } else {
        send("\x1b[1;1R");
        scanned_ = cursor + 4;
      }
    }
  }

  Answers answers_;
  std::size_t scanned_ = 0;
  std::size_t search_from_ = 0;
};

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
