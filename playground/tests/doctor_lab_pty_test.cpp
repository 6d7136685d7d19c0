// The doctor on a pseudo terminal whose other side is played by the test: it
// answers the Kitty graphics query, the device attributes (with Sixel) and
// the cursor position, so the real executable finds both protocols.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

class FakeTerminal {
 public:
  struct Answers {
    bool kitty = true;
    bool sixel = true;
  };

  FakeTerminal(std::vector<std::string> argv, Answers answers) : answers_(answers) {
    winsize ws{30, 120, 1200, 600};  // 10 × 20-pixel cells
    pid_ = forkpty(&master_, nullptr, nullptr, &ws);
    if (pid_ == 0) {
      std::vector<char*> args;
      for (auto& a : argv) args.push_back(a.data());
      args.push_back(nullptr);
      char term[] = "TERM=xterm-256color", color[] = "COLORTERM=truecolor", path[] = "PATH=/usr/bin:/bin";
      char* env[] = {term, color, path, nullptr};
      execve(args[0], args.data(), env);
      _exit(127);
    }
  }
  ~FakeTerminal() {
    if (pid_ > 0 && !status_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }

  bool started() const { return pid_ > 0 && master_ >= 0; }

  // Reads and answers until `text` shows up after the previous match.
  bool wait_for(std::string_view text) {
    const auto deadline = std::chrono::steady_clock::now() + 15s;
    while (std::chrono::steady_clock::now() < deadline) {
      const std::size_t at = output_.find(text, search_from_);
      if (at != std::string::npos) {
        search_from_ = at + text.size();
        return true;
      }
      if (!pump()) return output_.find(text, search_from_) != std::string::npos;
    }
    return false;
  }

  void send(std::string_view bytes) { (void)!write(master_, bytes.data(), bytes.size()); }

  // The exit status, once the program has ended.
  std::optional<int> wait_exit() {
    const auto deadline = std::chrono::steady_clock::now() + 15s;
    while (!status_ && std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        // What the program wrote last may still wait in the terminal.
        while (pump() && std::chrono::steady_clock::now() < deadline) {
        }
        break;
      }
      pump();
    }
    return status_;
  }

  const std::string& output() const { return output_; }
  std::size_t mark() const { return search_from_; }

 private:
  // One read of what the program wrote; false when the terminal closed.
  bool pump() {
    pollfd p{master_, POLLIN, 0};
    const int ready = poll(&p, 1, 50);
    if (ready == 0) return !status_;  // after the exit, silence means drained
    if (ready < 0) return true;
    char buf[65536];
    const ssize_t n = read(master_, buf, sizeof buf);
    if (n <= 0) return false;
    output_.append(buf, static_cast<std::size_t>(n));
    answer();
    return true;
  }

  void answer() {
    while (true) {
      const std::size_t kitty = output_.find("\x1b_Ga=q,i=", scanned_);
      const std::size_t attributes = output_.find("\x1b[c", scanned_);
      const std::size_t cursor = output_.find("\x1b[6n", scanned_);
      const std::size_t first = std::min({kitty, attributes, cursor});
      if (first == std::string::npos) {
        scanned_ = output_.size() > 16 ? std::max(scanned_, output_.size() - 16) : scanned_;
        return;
      }
      if (first == kitty) {
        const std::size_t comma = output_.find(',', kitty + 9);
        if (comma == std::string::npos) return;  // the rest has not arrived yet
        // Without Kitty graphics the terminal answers with an error, so no
        // probe has to wait for its deadline.
        const std::string id = output_.substr(kitty + 9, comma - kitty - 9);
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
  pid_t pid_ = -1;
  int master_ = -1;
  std::string output_;
  std::size_t scanned_ = 0;
  std::size_t search_from_ = 0;
  std::optional<int> status_;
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
  EXPECT_NE(term.output().find("Error: \"\\nRequested Kitty backend is not available on this terminal (detected: "
                               "Sixel). Run `vantok doctor --plain` for details.\""),
            std::string::npos)
      << term.output();
  EXPECT_EQ(term.output().find("VANTOK DOCTOR"), std::string::npos);
}

}  // namespace
