// The test application run through the real event loop: in a pseudo
// terminal driven by the test, and in tmux. Every way out leaves the terminal
// as it found it.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <optional>
#include <regex>
#include <vector>

#include "vantok/render/event_loop.hpp"
#include "vantok/render/terminal_probe.hpp"
#include "vantok/test_support/tmux_server.hpp"
#include "terminal_side.hpp"
#include "vantok/test_support/pty_child.hpp"
#include "vantok/test_support/pty_pair.hpp"

namespace {

using vantok::render::TerminalSide;

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr const char* APP = VANTOK_LOOP_APP;
constexpr std::string_view RESTORE =
    "\x1b[?1004l\x1b[?2004l\x1b[?25h\x1b[?1003l\x1b[?1002l\x1b[?1000l\x1b[?1006l\x1b[?1049l";

std::string read_file(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

fs::path scratch(const std::string& name) {
  return fs::temp_directory_path() / ("vantok-loop-" + std::to_string(getpid()) + "-" + name);
}

// The attributes a fresh pseudo terminal starts with.
termios fresh_attributes() {
  termios attributes{};
  vantok::test_support::PtyPair pty;
  if (pty.opened()) tcgetattr(pty.slave, &attributes);
  return attributes;
}

bool same_attributes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag && a.c_cflag == b.c_cflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// A shell's job control in miniature: runs the application as a job in the
// foreground, and when it stops takes the terminal back, says "[stopped]"
// and continues it in the foreground after a line is typed, saying how many
// bytes it read ("[read N]").
[[noreturn]] void run_as_job(char* const* argv) {
  signal(SIGTTOU, SIG_IGN);
  pid_t app = fork();
  if (app == 0) {
    setpgid(0, 0);
    tcsetpgrp(STDIN_FILENO, getpid());
    signal(SIGTTOU, SIG_DFL);
    execv(APP, argv);
    _exit(127);
  }
  setpgid(app, app);
  tcsetpgrp(STDIN_FILENO, app);
  for (;;) {
    int status = 0;
    if (waitpid(app, &status, WUNTRACED) < 0) _exit(126);
    if (!WIFSTOPPED(status)) {
      if (WIFSIGNALED(status)) {
        signal(WTERMSIG(status), SIG_DFL);
        raise(WTERMSIG(status));
      }
      _exit(WEXITSTATUS(status));
    }
    tcsetpgrp(STDIN_FILENO, getpgrp());
    (void)!write(STDOUT_FILENO, "[stopped]\r\n", 11);
    char line[64];
    // What the shell read: the line typed, and nothing the terminal sent
    // the application.
    const ssize_t n = read(STDIN_FILENO, line, sizeof line);
    char said[32];
    // On the line the application continues on: it draws over it.
    const int length = std::snprintf(said, sizeof said, "[read %zd]\r", n);
    (void)!write(STDOUT_FILENO, said, static_cast<std::size_t>(length));
    tcsetpgrp(STDIN_FILENO, app);
    kill(-app, SIGCONT);
  }
}

// The application on a pseudo terminal whose other side is the test.
class PtySession {
 public:
  explicit PtySession(std::vector<std::string> args, bool as_job = false)
      : initial_(fresh_attributes()),
        child_(
            [&] {
              std::vector<char*> argv{const_cast<char*>(APP)};
              for (auto& arg : args) argv.push_back(arg.data());
              argv.push_back(nullptr);
              if (as_job) run_as_job(argv.data());
              execv(APP, argv.data());
              return 127;
            },
            winsize{24, 80, 0, 0}, &initial_) {
    side_.emplace(child_.master(), 24, 80);
  }
  // The process group in the terminal's foreground.
  pid_t foreground() const { return tcgetpgrp(child_.master()); }
  // The terminal's other side, opened here: what is left in its input once
  // the application ended is what the shell reads next.
  int open_input() const { return open(ptsname(child_.master()), O_RDONLY | O_NOCTTY | O_NONBLOCK); }

  bool wait_for_bytes(std::string_view bytes, std::size_t from = 0) { return side_->wait_for_bytes(bytes, from); }
  bool wait_for(std::string_view text) { return side_->wait_for(text); }
  std::string screen() const { return side_->screen(); }
  std::string screen_row(int row) const { return side_->screen_row(row); }
  void send(std::string_view bytes) { side_->type(bytes); }
  void resize(unsigned short columns, unsigned short rows) { side_->resize(columns, rows); }
  pid_t pid() const { return child_.pid(); }

  // Reads the rest of the output and reaps the child; the wait status.
  int finish() {
    side_->drain();
    return child_.wait();
  }
  // The same while the terminal is held open elsewhere (`open_input`), so
  // that its output never ends: until the application ended, at most a
  // minute; its exit status.
  std::optional<int> finish_held() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::optional<int> status;
    while (!(status = child_.ended()) && std::chrono::steady_clock::now() < deadline) side_->pump(50);
    side_->pump(0);
    return status;
  }
  bool mode_restored() const {
    termios now{};
    tcgetattr(child_.master(), &now);
    return same_attributes(now, initial_);
  }
  const std::string& output() const { return side_->output(); }

 private:
  termios initial_;
  vantok::test_support::PtyChild child_;
  std::optional<TerminalSide> side_;
};

// An inline session on a terminal that reads as xterm: started, then a
// frame drawn on a key, whose reports and request stay owed.
void draw_a_reported_frame(PtySession& session) {
  ASSERT_TRUE(session.wait_for_bytes("\x1b[6n"));
  session.send("\x1b[4;1R\x1b[?62c");
  ASSERT_TRUE(session.wait_for("releases false")) << session.screen();
  const std::size_t before = session.output().size();
  session.send("x");
  ASSERT_TRUE(session.wait_for_bytes("\x1b[c", before)) << session.output().substr(before);
}

bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

TEST(PtyRun, FullscreenReactsAndRestores) {
  fs::path log = scratch("fullscreen.log");
  PtySession session({"--alt", "--mouse", "--fps", "30", "--log", log.string()});
  ASSERT_TRUE(session.wait_for("frame 1 size 80x24")) << session.screen();
  session.send("x");
  ASSERT_TRUE(session.wait_for("last char 120 mods 0 press"));
  session.send("\x1b[<0;5;3M");
  ASSERT_TRUE(session.wait_for("last mouse press button 0 at 4,2"));
  session.send("\x1b[200~two\rlines\x1b[201~");
  ASSERT_TRUE(session.wait_for("last paste 9 bytes"));
  session.resize(100, 30);
  ASSERT_TRUE(session.wait_for("size 100x30"));
  session.send("q");
  int status = session.finish();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(session.mode_restored());
  const std::string& out = session.output();
  EXPECT_EQ(out.rfind("\x1b[?1049h\x1b[2J\x1b[?2004h\x1b[?1006h\x1b[?1000h\x1b[?1002h\x1b[?1003h\x1b[?1004h\x1b[?25l", 0), 0u)
      << "modes entered in order before anything else";
  EXPECT_TRUE(ends_with(out, RESTORE)) << "modes left in order at the end";
  std::string records = read_file(log);
  fs::remove(log);
  EXPECT_NE(records.find("INFO render::event_loop: event loop started: mode=fullscreen, frame_limit=Some(30), "
                         "raw_mode=true, alt_screen=true\n"),
            std::string::npos)
      << records;
  EXPECT_NE(records.find("INFO render::event_loop: Application requested quit\n"), std::string::npos);
  EXPECT_NE(records.find("INFO render::event_loop: event loop stopped\n"), std::string::npos);
}

TEST(PtyRun, ExitKeyEndsTheRun) {
  fs::path log = scratch("exit.log");
  PtySession session({"--log", log.string()});
  ASSERT_TRUE(session.wait_for("frame 1"));
  session.send("\x1b");
  int status = session.finish();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(session.mode_restored());
  std::string records = read_file(log);
  fs::remove(log);
  EXPECT_NE(records.find("INFO render::event_loop: Automatic exit key pressed\n"), std::string::npos) << records;
  EXPECT_NE(records.find("event loop stopped"), std::string::npos);
}

TEST(PtyRun, EveryWayOutRestoresTheTerminal) {
  struct Case {
    const char* name;
    std::string key;  // sent to the application; empty: a signal from outside
    int signal;
    int exit_status;
  };
  for (const Case& c : {Case{"SIGTERM", "", SIGTERM, 0}, Case{"SIGINT", "", SIGINT, 0}, Case{"SIGHUP", "", SIGHUP, 0},
                        Case{"crash", "a", SIGABRT, 0}, Case{"stop with a message", "p", 0, 101}}) {
    SCOPED_TRACE(c.name);
    PtySession session({"--alt", "--mouse"});
    ASSERT_TRUE(session.wait_for("frame 1"));
    if (c.key.empty()) {
      kill(session.pid(), c.signal);
    } else {
      session.send(c.key);
    }
    int status = session.finish();
    if (c.signal != 0) {
      ASSERT_TRUE(WIFSIGNALED(status));
      EXPECT_EQ(WTERMSIG(status), c.signal);
    } else {
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), c.exit_status);
    }
    EXPECT_TRUE(session.mode_restored());
    EXPECT_NE(session.output().find(RESTORE), std::string::npos);
  }
}

// A signal that ends an inline run leaves the cursor on a fresh line below
// the viewport, where the shell's next line goes.
TEST(PtyRun, SignalEndsAnInlineRunOnAFreshLine) {
  PtySession session({"--inline"});
  ASSERT_TRUE(session.wait_for_bytes("\x1b[6n"));
  session.send("\x1b[1;1R\x1b[?62c");
  ASSERT_TRUE(session.wait_for("releases false")) << session.screen();
  kill(session.pid(), SIGTERM);
  const int status = session.finish();
  ASSERT_TRUE(WIFSIGNALED(status));
  // The terminal's own output processing may add a carriage return. The
  // cursor waits on the frame's first line: down past its other lines
  // first, the frame marked as kept; lines wrap again.
  const std::string& out = session.output();
  EXPECT_TRUE(std::regex_search(
      out, std::regex("\x1b\\[\\?1004l\x1b\\[\\?2004l\x1b\\[\\?25h\x1b\\[\\?7h((\x1b\\[[0-9]+E)?\x1b\\]133;C\x1b\\\\)?\r")))
      << out;
  EXPECT_TRUE(ends_with(out, "\n"));
  EXPECT_TRUE(session.mode_restored());
}

// A terminal made taller while it reads a frame may take lines back from its
// scrollback above it, moving the frame down but not the position the frame
// saved on its first line (xterm and tmux do). The frame says where it
// started and where it ended; when the terminal answers that they lie
// further apart than the frame's lines, the cursor follows the frame down
// before anything else is written, the last frame included.
TEST(PtyRun, AnInlineFrameTheTerminalMovedDownIsFollowed) {
  // Not a terminal known to add the lines below instead.
  unsetenv("KITTY_WINDOW_ID");
  setenv("TERM", "xterm-256color", 1);
  constexpr std::string_view kTopReport = "\x1b" "7\x1b[6n";
  constexpr std::string_view kLastReport = "\r\x1b[6n\x1b" "8";
  struct Case {
    const char* name;
    const char* answers;  // to the frame's two reports and the request behind them
    bool quit_first;      // q is typed before the answers come
    const char* follows;  // what the program writes next, if anything
  };
  const std::vector<Case> cases{
      {"moved down 5 lines", "\x1b[4;1R\x1b[12;1R\x1b[?62c", false, "\x1b[5E"},
      {"in place", "\x1b[4;1R\x1b[7;1R\x1b[?62c", false, nullptr},
      {"cut short by a lower window", "\x1b[4;1R\x1b[5;1R\x1b[?62c", false, nullptr},
      {"moved down, then left", "\x1b[4;1R\x1b[12;1R\x1b[?62c", true, "\x1b[5E"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path log = scratch("moved-down.log");
    struct Removed {
      fs::path path;
      ~Removed() { fs::remove(path); }
    } removed{log};
    PtySession session({"--inline", "--log", log.string()});
    ASSERT_TRUE(session.wait_for_bytes("\x1b[6n"));
    session.send("\x1b[4;1R\x1b[?62c");
    ASSERT_TRUE(session.wait_for("releases false")) << session.screen();
    // The next frame is drawn down from the first line of the last one.
    const std::size_t before = session.output().size();
    session.send("x");
    ASSERT_TRUE(session.wait_for_bytes(std::string(kLastReport) + "\x1b]133;A;k=s\x1b\\\x1b[c", before))
        << session.output().substr(before);
    const std::size_t frame = session.output().find(kTopReport, before);
    ASSERT_NE(frame, std::string::npos) << session.output().substr(before);
    const std::size_t answered = session.output().size();
    if (c.quit_first) {
      // The run is over before the answers come.
      session.send("q");
      for (int waited = 0; waited < 1000 && read_file(log).find("requested quit") == std::string::npos; ++waited) {
        std::this_thread::sleep_for(10ms);
      }
    }
    session.send(c.answers);
    if (!c.quit_first) {
      const std::size_t next = session.output().size();
      session.send("y");
      ASSERT_TRUE(session.wait_for("char 121")) << session.screen();
      ASSERT_TRUE(session.wait_for_bytes("\x1b[c", next));
      session.send("\x1b[4;1R\x1b[7;1R\x1b[?62c");
      session.send("q");
    }
    session.finish();
    const std::string after(session.output().substr(answered));
    if (c.follows) {
      EXPECT_TRUE(after.starts_with(c.follows)) << after;
    } else {
      EXPECT_EQ(after.find("\x1b[5E"), std::string::npos) << after;
    }
    EXPECT_TRUE(session.mode_restored());
  }
}

// Stopped, the terminal is the shell's again; continued, the application
// takes it back and draws everything anew.
TEST(PtyRun, StopGivesTheTerminalBackAndContinueTakesItAgain) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    bool by_key;  // Ctrl+Z typed, else SIGTSTP from outside
    std::string_view entered;
    bool inline_viewport;
  };
  const std::string_view FULLSCREEN_MODES =
      "\x1b[?1049h\x1b[2J\x1b[?2004h\x1b[?1006h\x1b[?1000h\x1b[?1002h\x1b[?1003h\x1b[?1004h\x1b[?25l";
  const Case cases[] = {
      {"fullscreen, SIGTSTP", {"--alt", "--mouse"}, false, FULLSCREEN_MODES, false},
      {"fullscreen, Ctrl+Z", {"--alt", "--mouse"}, true, FULLSCREEN_MODES, false},
      {"inline, Ctrl+Z", {"--inline"}, true, "\x1b[?2004h\x1b[?1004h\x1b[?25l", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtySession session(c.args, true);
    if (c.inline_viewport) {
      ASSERT_TRUE(session.wait_for_bytes("\x1b[6n"));
      session.send("\x1b[1;1R\x1b[?62c");
    }
    ASSERT_TRUE(session.wait_for("releases false")) << session.screen();
    if (c.by_key) {
      session.send("\x1a");
    } else {
      kill(-session.foreground(), SIGTSTP);
    }
    ASSERT_TRUE(session.wait_for("[stopped]")) << session.screen();
    EXPECT_TRUE(session.mode_restored()) << "the shell's attributes while stopped";
    const std::size_t stopped_at = session.output().size();

    session.send("fg\n");
    ASSERT_TRUE(session.wait_for_bytes("\x1b[?25l", stopped_at)) << "modes entered again";
    if (c.inline_viewport) {
      // A new viewport where the shell left the cursor: below "fg" (row 7).
      ASSERT_TRUE(session.wait_for_bytes("\x1b[6n", stopped_at));
      session.send("\x1b[7;1R\x1b[?62c");
    }
    // No Enter: raw input is back.
    session.send("x");
    ASSERT_TRUE(session.wait_for("last char 120 mods 0 press")) << session.screen();
    EXPECT_NE(session.screen().find("releases false"), std::string::npos) << "the unchanged row drawn again";
    if (c.inline_viewport) {
      EXPECT_EQ(session.screen_row(6).rfind("frame", 0), 0u) << session.screen();
    }
    EXPECT_NE(session.output().find(c.entered, stopped_at), std::string::npos);

    session.send("q");
    int status = session.finish();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(session.mode_restored());
  }
}

// Whether `pid` is stopped, waiting up to a minute for it to be.
bool comes_to_a_stop(pid_t pid) {
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (std::chrono::steady_clock::now() < deadline) {
    const std::string stat = read_file(fs::path("/proc") / std::to_string(pid) / "stat");
    const std::size_t close = stat.rfind(')');
    if (close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'T') return true;
    std::this_thread::sleep_for(1ms);
  }
  return false;
}

// The bytes waiting on the terminal's input.
int queued(int input) {
  int n = -1;
  return ioctl(input, FIONREAD, &n) == 0 ? n : -1;
}

// An end sent from outside while a frame's answers are on their way: the
// handler reads them while the input is still raw, before it hands the
// terminal back, and the shell gets nothing of them. The application is
// held still meanwhile, so that the signal finds the answers waiting.
TEST(PtyRun, EndedWhileAnswersAreOwedTheHandlerReadsThemFirst) {
  unsetenv("KITTY_WINDOW_ID");
  setenv("TERM", "xterm-256color", 1);
  const std::string answers = "\x1b[4;1R\x1b[7;1R\x1b[?62c";
  for (const int sig : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(sig));
    PtySession session({"--inline"});
    const int input = session.open_input();
    ASSERT_GE(input, 0);
    ASSERT_NO_FATAL_FAILURE(draw_a_reported_frame(session));
    kill(session.pid(), SIGSTOP);
    ASSERT_TRUE(comes_to_a_stop(session.pid()));
    kill(session.pid(), sig);
    session.send(answers);
    for (int waited = 0; waited < 60'000 && queued(input) < static_cast<int>(answers.size()); ++waited) {
      std::this_thread::sleep_for(1ms);
    }
    ASSERT_EQ(queued(input), static_cast<int>(answers.size()));
    kill(session.pid(), SIGCONT);
    EXPECT_TRUE(session.finish_held().has_value());
    EXPECT_EQ(queued(input), 0) << "left for the shell";
    close(input);
  }
}

// A stop while a frame's answers are on their way, by Ctrl+Z or by SIGTSTP
// from outside: the application reads them while the input is still its
// own, then stops; the shell, reading while the job is stopped, gets only
// its line. (A stop cannot be held back as an end is: a continue drops a
// stop still pending. The answers come right behind it.)
TEST(PtyRun, StoppedWhileAnswersAreOwedTheyAreReadFirst) {
  unsetenv("KITTY_WINDOW_ID");
  setenv("TERM", "xterm-256color", 1);
  for (const bool by_key : {true, false}) {
    SCOPED_TRACE(by_key ? "Ctrl+Z" : "SIGTSTP");
    PtySession session({"--inline"}, true);
    ASSERT_NO_FATAL_FAILURE(draw_a_reported_frame(session));
    const std::size_t asked = session.output().size();
    if (by_key) {
      session.send("\x1a");
      // Once the application has left its frame for the stop.
      ASSERT_TRUE(session.wait_for_bytes("\x1b]133;C", asked)) << session.output().substr(asked);
    } else {
      kill(-session.foreground(), SIGTSTP);
    }
    session.send("\x1b[4;1R\x1b[7;1R\x1b[?62c");
    ASSERT_TRUE(session.wait_for("[stopped]")) << session.screen();
    const std::size_t stopped_at = session.output().size();
    session.send("fg\n");
    ASSERT_TRUE(session.wait_for_bytes("]\r", stopped_at)) << session.output().substr(stopped_at);
    EXPECT_NE(session.output().find("[read 3]", stopped_at), std::string::npos) << session.output().substr(stopped_at);
    // Continued: a new viewport below the shell's line.
    ASSERT_TRUE(session.wait_for_bytes("\x1b[6n", stopped_at));
    session.send("\x1b[8;1R\x1b[?62c");
    session.send("q");
    const int status = session.finish();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(session.mode_restored());
  }
}

TEST(PtyRun, InlineStartsBelowTheCursorLine) {
  PtySession session({"--inline"});
  ASSERT_TRUE(session.wait_for_bytes("\x1b[6n"));
  session.send("\x1b[1;4R\x1b[?62c");  // the cursor stands after "abc" on the first line
  ASSERT_TRUE(session.wait_for("frame 1 size 80x4"));
  std::string_view out = session.output();
  const std::size_t asked = out.find("\x1b[6n\x1b[c");
  ASSERT_NE(asked, std::string_view::npos) << "the cursor question ends at the attributes reply";
  EXPECT_NE(out.find("\x1b[1E", asked), std::string_view::npos) << "moved to the next line before the first frame";
  session.send("q");
  int status = session.finish();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(session.mode_restored());
}

// The process's terminal on a pty, for a run inside this test process.
TEST(PtyRun, ProbingWorksAgainAfterARun) {
  vantok::test_support::PtyChild child(
      [] {
        struct QuitAtOnce : vantok::render::Application {
          vantok::render::RenderResult<void> dispatch_event(std::span<const vantok::render::Event>) override {
            return {};
          }
          vantok::render::RenderResult<bool> update(vantok::render::Instant) override { return false; }
          bool should_quit() override { return true; }
          vantok::render::RenderResult<vantok::render::Size> draw(vantok::render::Chunk& chunk) {
            return chunk.area().size();
          }
        };
        auto ran = vantok::render::RenderBuilder().size(10, 2).build_event_loop(QuitAtOnce{}).run();
        auto probe = vantok::render::CellPixels::probe(std::chrono::milliseconds(10));
        // Refused probes fail with AlreadyExists; this one is answered.
        return ran && probe && *probe == vantok::render::CellPixels{8, 16} ? 0 : 1;
      },
      winsize{});
  ASSERT_TRUE(child.started());
  // Answers the probe's cell size query and the attributes query behind it.
  std::string written;
  while (child.read(written, 30'000) == vantok::test_support::PtyChild::Read::Some) {
    if (written.ends_with("\x1b[16t\x1b[14t\x1b[c")) {
      const std::string_view reply = "\x1b[6;16;8t\x1b[?62;22c";
      ASSERT_EQ(write(child.master(), reply.data(), reply.size()), static_cast<ssize_t>(reply.size()));
    }
  }
  const int status = child.wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

using Tmux = vantok::test_support::TmuxServer;

// A shell command that records the terminal mode before and after the
// application, and its exit status.
std::string recorded_run(const fs::path& dir, const std::string& prefix, const std::string& arguments) {
  return "stty -g > " + (dir / "before").string() + "; " + prefix + "sh -c 'echo $$ > " + (dir / "pid").string() +
         "; exec " + APP + " " + arguments + "'; echo status=$?; stty -g > " + (dir / "after").string() +
         "; sleep infinity";
}

class TmuxRun : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Tmux::available()) GTEST_SKIP() << "tmux is not installed";
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  // What the shell writes to `path`, once it has (it runs on after the screen line).
  static std::string written(const fs::path& path) {
    for (int i = 0; i < 100 && read_file(path).empty(); ++i) std::this_thread::sleep_for(20ms);
    return read_file(path);
  }
  bool mode_unchanged() const {
    const std::string before = read_file(dir_ / "before");
    return !before.empty() && before == written(dir_ / "after");
  }

  fs::path dir_ = scratch("tmux");
  Tmux tmux_;
};

TEST_F(TmuxRun, InlineDrawsOnTheNextLine) {
  tmux_.start(recorded_run(dir_, "printf abc; ", "--inline"));
  ASSERT_TRUE(tmux_.wait_for("frame 1")) << tmux_.screen();
  std::string screen = tmux_.screen();
  EXPECT_EQ(screen.rfind("abc\nframe 1 size 80x4\n", 0), 0u) << screen;
  tmux_.keys("x");
  ASSERT_TRUE(tmux_.wait_for("last char 120")) << tmux_.screen();
  tmux_.keys("q");
  ASSERT_TRUE(tmux_.wait_for("status=0")) << tmux_.screen();
  EXPECT_TRUE(mode_unchanged());
}

TEST_F(TmuxRun, FullscreenReactsToKeysMouseAndResize) {
  tmux_.start(recorded_run(dir_, "echo shell line; ", "--alt --mouse --fps 30"));
  ASSERT_TRUE(tmux_.wait_for("frame 1 size 80x24")) << tmux_.screen();
  EXPECT_EQ(tmux_.screen().find("shell line"), std::string::npos) << "drawn on the alternate screen";
  tmux_.keys("-l Z");
  ASSERT_TRUE(tmux_.wait_for("last char 90 mods 1 press")) << tmux_.screen();
  tmux_.keys("-H 1b 5b 3c 36 35 3b 33 3b 34 4d");  // wheel down at column 3, row 4
  ASSERT_TRUE(tmux_.wait_for("last mouse down button 0 at 2,3")) << tmux_.screen();
  tmux_.resize(100, 30);
  ASSERT_TRUE(tmux_.wait_for("size 100x30")) << tmux_.screen();
  tmux_.keys("q");
  ASSERT_TRUE(tmux_.wait_for("status=0")) << tmux_.screen();
  EXPECT_NE(tmux_.screen().find("shell line"), std::string::npos) << "the alternate screen was left";
  EXPECT_EQ(tmux_.screen().find("frame"), std::string::npos);
  EXPECT_TRUE(mode_unchanged());
}

TEST_F(TmuxRun, TerminationSignalRestoresTheTerminal) {
  tmux_.start(recorded_run(dir_, "", "--alt --mouse"));
  ASSERT_TRUE(tmux_.wait_for("frame 1")) << tmux_.screen();
  pid_t pid = std::stoi(read_file(dir_ / "pid"));
  kill(pid, SIGTERM);
  ASSERT_TRUE(tmux_.wait_for("status=143")) << tmux_.screen();
  EXPECT_EQ(tmux_.screen().find("frame"), std::string::npos);
  EXPECT_TRUE(mode_unchanged());
}

// Ctrl+Z in a shell with job control: while stopped the terminal is the
// shell's; after "fg" the application has it again and ends as usual.
TEST_F(TmuxRun, CtrlZStopsAndFgContinues) {
  const std::string stopped = (dir_ / "stopped").string();
  tmux_.start("stty -g > " + (dir_ / "before").string() + "; set -m; " + APP + " --alt --mouse; echo stopped=$?; " +
              "stty -g > " + stopped + "; read line; fg; echo status=$?; stty -g > " + (dir_ / "after").string() +
              "; sleep infinity");
  ASSERT_TRUE(tmux_.wait_for("releases false")) << tmux_.screen();
  tmux_.keys("C-z");
  ASSERT_TRUE(tmux_.wait_for("stopped=" + std::to_string(128 + SIGTSTP))) << tmux_.screen();
  EXPECT_EQ(tmux_.screen().find("frame"), std::string::npos) << "the alternate screen was left";
  EXPECT_EQ(written(stopped), read_file(dir_ / "before"));
  tmux_.keys("Enter");
  ASSERT_TRUE(tmux_.wait_for("releases false")) << tmux_.screen();
  tmux_.keys("x");
  ASSERT_TRUE(tmux_.wait_for("last char 120")) << tmux_.screen();
  tmux_.keys("q");
  ASSERT_TRUE(tmux_.wait_for("status=0")) << tmux_.screen();
  EXPECT_TRUE(mode_unchanged());
}

}  // namespace
