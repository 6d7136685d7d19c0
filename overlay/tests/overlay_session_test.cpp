// The overlay session on a pseudo terminal pair: the test plays the user's
// terminal, a scripted handler plays the application.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/ioctl.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "support/session_terminal.hpp"
#include "support/test_terminal.hpp"
#include "vantok/overlay/exit_restore.hpp"
#include "vantok/overlay/overlay_session.hpp"
#include "vantok/render/cell_output.hpp"
#include "vantok/render/panic.hpp"
#include "vantok/render/posix_io.hpp"
#include "vantok/render/clock.hpp"
#include "vantok/test_support/thread_terminal.hpp"

namespace vantok::overlay {
namespace {

using testing::SessionTerminal;
using ThreadTerminal = test_support::ThreadTerminal<std::expected<std::uint32_t, IoError>>;

const std::string kModeResets = std::string(render::command::END_ANY_STRING) +
                                "\x1b[?2026l\x1b[?1000l\x1b[?1002l\x1b[?1003l\x1b[?1006l\x1b[?1016l\x1b[?9001l\x1b[?1004l";
// What a child may leave behind, the user's title taken back from the
// stack the start kept it on, then the plain rendition.
constexpr std::string_view kLeftBehind =
    "\x1b[?25h\x1b[?2004l\x1b[?1l\x1b>\x1b[4l\x1b[?7h\x0f\x1b(B\x1b" "7\x1b[r\x1b" "8\x1b[23;0t\x1b[0m";
// The attributes' restore shows the cursor once more.
constexpr std::string_view kAttributesRestored = "\x1b[?25h";
// The primary device attributes request.
const std::string kAttributesRequest = "\x1b[c";
// The start's row of spaces and CR, which leave a cursor in the first
// column on its row and another on the next, the erase of that row, then a
// line feed per row of the 24 but one: they scroll the user's screen above
// the cursor into the scrollback before the clear, and no blank cursor row.
const std::string kUserScreenKept = std::string(80, ' ') + "\r\x1b[2K" + std::string(23, '\n');

class ScriptedHandler : public OverlayHandler {
 public:
  std::string exit_bytes;
  std::string later_exit_bytes;  // when asked again, if any
  int exit_asks = 0;
  std::string draw;
  bool fail_tick = false;
  bool panic_tick = false;

  void exit_sequence(std::string& out) override {
    out += exit_asks++ > 0 && !later_exit_bytes.empty() ? later_exit_bytes : exit_bytes;
  }
  std::expected<void, IoError> tick(const OverlayFrame&, std::string& out) override {
    if (fail_tick) return std::unexpected(IoError(IoError::Kind::Other, "tick failed"));
    if (panic_tick) vantok::panic("tick panicked");
    out += draw;
    return {};
  }
};

// Runs the session; a terminal left with other attributes is an error of its own.
std::expected<std::uint32_t, IoError> run_checked(OverlayOptions options, OverlayHandler& handler) {
  termios before{};
  tcgetattr(STDIN_FILENO, &before);
  auto result = OverlaySession::run(std::move(options), handler);
  termios after{};
  tcgetattr(STDIN_FILENO, &after);
  if (!testing::same_attributes(before, after)) return std::unexpected(IoError(IoError::Kind::Other, "attributes changed"));
  return result;
}

OverlayOptions command(std::vector<std::string> args) { return OverlayOptions::defaults().with_command(std::move(args)); }

// The host stream without escape sequences and the session's string end
// and SI.
std::string text_only(std::string_view host) {
  std::string text;
  for (std::size_t i = 0; i < host.size(); ++i) {
    const char c = host[i];
    if (host.substr(i).starts_with(render::command::END_ANY_STRING)) {
      i += render::command::END_ANY_STRING.size() - 1;
      continue;
    }
    if (c == '\x0f') continue;
    if (c != '\x1b') {
      text += c;
      continue;
    }
    if (++i >= host.size()) break;
    if (host[i] == '[') {
      while (++i < host.size() && !(host[i] >= 0x40 && host[i] <= 0x7e)) {
      }
    } else if (host[i] == '(' || host[i] == ')') {
      ++i;
    }
  }
  return text;
}

struct StartCase {
  const char* name;
  bool alt_screen;
  bool mouse_capture;
  std::string start;
  std::string_view end;
};

class SessionStart : public ::testing::TestWithParam<StartCase> {};

TEST_P(SessionStart, WritesTheStartBytesAndRestoresExactlyAtTheEnd) {
  const StartCase& c = GetParam();
  SessionTerminal terminal([&] {
    ScriptedHandler handler;
    handler.exit_bytes = "<exit>";
    auto options = command({"sh", "-c", "exit 3"});
    options.alt_screen = c.alt_screen;
    options.mouse_capture = c.mouse_capture;
    return run_checked(std::move(options), handler);
  });
  ASSERT_TRUE(terminal.started());
  ASSERT_EQ(terminal.wait_exit(), 3) << terminal.error();
  const std::string& host = terminal.host();
  EXPECT_TRUE(host.starts_with(c.start)) << ::testing::PrintToString(host);
  const std::string end = std::string(kModeResets) + "<exit>" + std::string(c.end) + std::string(kLeftBehind) +
                          std::string(kAttributesRestored);
  EXPECT_TRUE(host.ends_with(end)) << ::testing::PrintToString(host);
}

INSTANTIATE_TEST_SUITE_P(
    Options, SessionStart,
    ::testing::Values(StartCase{"plain", false, false, kUserScreenKept + "\x1b[2J\x1b[H", ""},
                      StartCase{"alternate", true, false, "\x1b[?1049h\x1b[2J\x1b[H", "\x1b[?1049l"},
                      StartCase{"mouse", false, true, kUserScreenKept + "\x1b[2J\x1b[H\x1b[?1006h\x1b[?1003h", ""},
                      StartCase{"both", true, true, "\x1b[?1049h\x1b[2J\x1b[H\x1b[?1006h\x1b[?1003h", "\x1b[?1049l"}),
    [](const auto& info) { return std::string(info.param.name); });

// What the handler left since its start (pictures kept with the terminal)
// is taken away at a normal end, past what a signal's way out can hold.
TEST(SessionEnd, ANormalEndWritesTheExitBytesTheHandlerHasThen) {
  const std::string later = "<exit>" + std::string(4 * kLongestHandlerExit, 'k');
  SessionTerminal terminal([&] {
    ScriptedHandler handler;
    handler.exit_bytes = "<exit>";
    handler.later_exit_bytes = later;
    return run_checked(command({"sh", "-c", "exit 3"}), handler);
  });
  ASSERT_TRUE(terminal.started());
  ASSERT_EQ(terminal.wait_exit(), 3) << terminal.error();
  const std::string end = std::string(kModeResets) + later + std::string(kLeftBehind) + std::string(kAttributesRestored);
  EXPECT_TRUE(terminal.host().ends_with(end)) << ::testing::PrintToString(terminal.host());
}

TEST(SessionEnd, HotKeyEndsWithZeroAfterTypedKeysReachedTheChild) {
  SessionTerminal terminal([] {
    ScriptedHandler handler;
    return run_checked(command({"cat"}), handler);
  });
  ASSERT_TRUE(terminal.wait_for("\x1b[2J\x1b[H"));
  terminal.send("typed\r");
  // cat echoes the line back after the terminal's own echo.
  ASSERT_TRUE(terminal.wait_for("typed\r\ntyped\r\n")) << ::testing::PrintToString(terminal.host());
  terminal.send("\x1d");
  EXPECT_EQ(terminal.wait_exit(), 0) << terminal.error();
}

TEST(SessionEnd, OutputEndingInsideASequenceIsCancelledBeforeTheRestore) {
  SessionTerminal terminal([] {
    ScriptedHandler handler;
    return run_checked(command({"printf", "\\033[1"}), handler);
  });
  ASSERT_EQ(terminal.wait_exit(), 0) << terminal.error();
  EXPECT_NE(terminal.host().find("\x1b[1" + std::string(render::command::END_ANY_STRING) + kAttributesRequest +
                                 kModeResets),
            std::string::npos)
      << ::testing::PrintToString(terminal.host());
}

// Runs the session, then reports as "<left>{hex}</left>" what the shell
// would read next: every byte the terminal sent up to the line the test
// types once it sees "<ended>".
std::expected<std::uint32_t, IoError> run_then_report_left_input(OverlayOptions options, OverlayHandler& handler) {
  auto result = run_checked(std::move(options), handler);
  render::write_best_effort(STDOUT_FILENO, "<ended>");
  constexpr std::string_view kMark = "<mark>\n";
  std::string typed;
  char byte;
  while (!typed.ends_with(kMark) && read(STDIN_FILENO, &byte, 1) == 1) typed += byte;
  std::string report = "<left>";
  for (const char c : std::string_view(typed).substr(0, typed.size() - std::min(typed.size(), kMark.size()))) {
    report += fmt::format("{:02x}", static_cast<unsigned char>(c));
  }
  report += "</left>";
  render::write_best_effort(STDOUT_FILENO, report);
  return result;
}

struct EndAnswerCase {
  const char* name;
  // The child's whole output.
  const char* child;
  bool left_open;
  // The terminal answers the device attributes request.
  bool answers_attributes;
};

class SessionEndAnswers : public ::testing::TestWithParam<EndAnswerCase> {};

// A query the child left open is completed by the end's closer; the
// terminal answers it then (and the attributes request behind it, if it
// answers that), and the session reads both before the shell could.
TEST_P(SessionEndAnswers, NothingTheTerminalAnsweredIsLeftForTheShell) {
  const EndAnswerCase& c = GetParam();
  SessionTerminal terminal([&] {
    ScriptedHandler handler;
    return run_then_report_left_input(command({"printf", c.child}), handler);
  });
  const std::string closer(render::command::END_ANY_STRING);
  if (c.left_open && c.answers_attributes) {
    ASSERT_TRUE(terminal.wait_for("AAAA" + closer)) << ::testing::PrintToString(terminal.host());
    terminal.send("\x1b_Gi=9;OK\x1b\\");
    ASSERT_TRUE(terminal.wait_for(closer + kAttributesRequest)) << ::testing::PrintToString(terminal.host());
    terminal.send("\x1b[?62;c");
  }
  ASSERT_TRUE(terminal.wait_for("<ended>")) << ::testing::PrintToString(terminal.host());
  terminal.send("<mark>\n");
  ASSERT_EQ(terminal.wait_exit(), 0) << terminal.error();
  const std::string& host = terminal.host();
  EXPECT_NE(host.find("<left></left>"), std::string::npos) << ::testing::PrintToString(host);
  // The request goes once, right behind the closer, only when something was left open.
  const std::size_t request = host.find(kAttributesRequest);
  EXPECT_EQ(request != std::string::npos, c.left_open) << ::testing::PrintToString(host);
  if (c.left_open) {
    EXPECT_NE(host.find(closer + kAttributesRequest + kModeResets), std::string::npos) << ::testing::PrintToString(host);
    EXPECT_EQ(host.find(kAttributesRequest, request + 1), std::string::npos) << ::testing::PrintToString(host);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Ends, SessionEndAnswers,
    ::testing::Values(EndAnswerCase{"graphics_query_left_open", "\\033_Ga=q,i=9;AAAA", true, true},
                      EndAnswerCase{"attributes_never_answered", "\\033_Ga=q,i=9;AAAA", true, false},
                      EndAnswerCase{"nothing_left_open", "\\033_Ga=q,i=9;AAAA\\033\\\\done", false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SessionEnd, TickErrorEndsWithItAndTheTerminalRestored) {
  SessionTerminal terminal([] {
    ScriptedHandler handler;
    handler.fail_tick = true;
    return run_checked(command({"sleep", "30"}), handler);
  });
  ASSERT_EQ(terminal.wait_exit(), testing::kErrorStatus);
  EXPECT_EQ(terminal.error(), "tick failed");
  EXPECT_TRUE(terminal.host().ends_with(std::string(kLeftBehind) + std::string(kAttributesRestored))) << ::testing::PrintToString(terminal.host());
}

TEST(SessionEnd, APanicUnwindsWithTheTerminalRestored) {
  SessionTerminal terminal([]() -> std::expected<std::uint32_t, IoError> {
    ScriptedHandler handler;
    handler.panic_tick = true;
    try {
      return run_checked(command({"sleep", "30"}), handler);
    } catch (const vantok::Panic&) {
      termios now{};
      tcgetattr(STDIN_FILENO, &now);
      // Raw mode has no echo; the saved attributes have.
      return std::unexpected(IoError(IoError::Kind::Other, (now.c_lflag & ECHO) ? "restored" : "raw"));
    }
  });
  ASSERT_EQ(terminal.wait_exit(), testing::kErrorStatus);
  EXPECT_EQ(terminal.error(), "restored");
  EXPECT_TRUE(terminal.host().ends_with(std::string(kLeftBehind) + std::string(kAttributesRestored)))
      << ::testing::PrintToString(terminal.host());
}

// At its first tick the terminal's input stops being a terminal and the
// process is continued, as after a stop: raw mode cannot come back.
class InputGoneOnResumeHandler : public ScriptedHandler {
 public:
  std::expected<void, IoError> tick(const OverlayFrame& frame, std::string& out) override {
    if (!continued_) {
      continued_ = true;
      int ends[2];
      if (pipe(ends) == 0) dup2(ends[0], STDIN_FILENO);
      raise(SIGCONT);
    }
    return ScriptedHandler::tick(frame, out);
  }

 private:
  bool continued_ = false;
};

TEST(SessionEnd, AResumeThatCannotEnterRawModeEndsWithItAndTheTerminalRestored) {
  SessionTerminal terminal([] {
    InputGoneOnResumeHandler handler;
    return OverlaySession::run(command({"sleep", "30"}), handler);
  });
  ASSERT_EQ(terminal.wait_exit(), testing::kErrorStatus);
  EXPECT_EQ(terminal.error(), IoError::from_os(ENOTTY).message());
  EXPECT_TRUE(terminal.host().ends_with(std::string(kLeftBehind) + std::string(kAttributesRestored)))
      << ::testing::PrintToString(terminal.host());
}

struct EmptyProgramCase {
  const char* name;
  std::vector<std::string> command;
  const char* shell;
};

class EmptyProgram : public ::testing::TestWithParam<EmptyProgramCase> {};

TEST_P(EmptyProgram, FailsWithoutTouchingTheTerminal) {
  const EmptyProgramCase& c = GetParam();
  SessionTerminal terminal([&] {
    if (c.shell) setenv("SHELL", c.shell, 1);
    ScriptedHandler handler;
    return run_checked(command(c.command), handler);
  });
  ASSERT_EQ(terminal.wait_exit(), testing::kErrorStatus);
  EXPECT_EQ(terminal.error(), "empty program path");
  EXPECT_EQ(terminal.host(), "");
}

INSTANTIATE_TEST_SUITE_P(Programs, EmptyProgram,
                         ::testing::Values(EmptyProgramCase{"empty_first_element", {"", "x"}, nullptr},
                                           EmptyProgramCase{"empty_shell", {}, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SessionOutput, NoByteOfACatIsLost) {
  const auto path = std::filesystem::temp_directory_path() / ("vantok-overlay-cat-" + std::to_string(getpid()));
  std::string file;
  for (int i = 0; file.size() < 600000; ++i) file += "line " + std::to_string(i) + " of the file, some text\n";
  std::ofstream(path) << file;
  SessionTerminal terminal([&] {
    ScriptedHandler handler;
    return run_checked(command({"cat", path.string()}), handler);
  });
  const auto status = terminal.wait_exit();
  std::filesystem::remove(path);
  ASSERT_EQ(status, 0) << terminal.error();
  std::string expected = text_only(kUserScreenKept);
  for (char c : file) expected += c == '\n' ? std::string("\r\n") : std::string(1, c);
  const std::string text = text_only(terminal.host());
  ASSERT_EQ(text.size(), expected.size());
  EXPECT_TRUE(text == expected);
}

TEST(SessionEnd, TheChildRunsWithTheCallersTimerSlack) {
  std::string slack;
  std::ifstream("/proc/self/timerslack_ns") >> slack;
  ASSERT_FALSE(slack.empty());
  SessionTerminal terminal([] {
    ScriptedHandler handler;
    return run_checked(command({"sh", "-c", "echo slack=$(cat /proc/self/timerslack_ns)."}), handler);
  });
  ASSERT_EQ(terminal.wait_exit(), 0) << terminal.error();
  EXPECT_NE(text_only(terminal.host()).find("slack=" + slack + "."), std::string::npos)
      << ::testing::PrintToString(terminal.host());
}

// The handler's drawing "<T>" as the session frames it: in plain placement,
// between DECSC and DECRC, which keep the cursor where the terminal has it
// (the child saved none, and no wrap pends).
constexpr std::string_view kDrawn = "\x1b" "7\x0f\x1b(B\x1b)B\x1b*B\x1b+B\x1b[?6l\x1b[4l\x1b[?69l<T>\x1b" "8";

struct ComposeCase {
  const char* name;
  // Printed before and after the test's Enter; the child does not echo.
  const char* first;
  const char* second;
  std::string expected;
};

class SessionCompose : public ::testing::TestWithParam<ComposeCase> {};

TEST_P(SessionCompose, DrawsWhereTheChildsStreamAllows) {
  const ComposeCase& c = GetParam();
  SessionTerminal terminal([&] {
    ScriptedHandler handler;
    handler.draw = "<T>";
    const std::string script = std::string("stty -echo; printf '") + c.first + "'; read x; printf '" + c.second +
                               "'; read x";
    return run_checked(command({"sh", "-c", script}), handler);
  });
  ASSERT_TRUE(terminal.wait_for("READY")) << ::testing::PrintToString(terminal.host());
  terminal.send("\r");
  ASSERT_TRUE(terminal.wait_for(c.expected)) << ::testing::PrintToString(terminal.host());
  terminal.send("\x1d");
  EXPECT_EQ(terminal.wait_exit(), 0) << terminal.error();
}

INSTANTIATE_TEST_SUITE_P(
    Modes, SessionCompose,
    ::testing::Values(
        // Quiet before and after: output and drawing in one update of the session's.
        ComposeCase{"wrapped", "READY", "abc", "\x1b[?2026habc" + std::string(kDrawn) + "\x1b[?2026l"},
        // Inside the child's update: its end is taken out and the session closes it after drawing.
        ComposeCase{"patched_sync_end", "READY\\033[?2026h", "abc\\033[?2026l",
                    "abc" + std::string(kDrawn) + "\x1b[?2026l"},
        // An end split over two batches stays; the drawing follows in an update of its own.
        ComposeCase{"unpatched_sync_end", "READY\\033[?2026habc\\033[?20", "26l",
                    "26l\x1b[?2026h" + std::string(kDrawn) + "\x1b[?2026l"}),
    [](const auto& info) { return std::string(info.param.name); });

// Plain placement takes the child's left and right margins off for the
// drawing (text would wrap at them); the mirror puts them back after it, as
// DECRC cannot.
TEST(SessionCompose, PutsTheChildsMarginsBackAfterTheDrawing) {
  SessionTerminal terminal([&] {
    ScriptedHandler handler;
    handler.draw = "<T>";
    return run_checked(
        command({"sh", "-c", "stty -echo; printf '\\033[?69h\\033[5;15sREADY'; read x; printf 'abc'; read x"}),
        handler);
  });
  ASSERT_TRUE(terminal.wait_for("READY")) << ::testing::PrintToString(terminal.host());
  terminal.send("\r");
  ASSERT_TRUE(terminal.wait_until([](const std::string& host) {
    const std::size_t drawn = host.find("<T>", host.find("abc"));
    return drawn != std::string::npos && host.find("\x1b[?69h\x1b[5;15s", drawn) != std::string::npos;
  })) << ::testing::PrintToString(terminal.host());
  terminal.send("\x1d");
  EXPECT_EQ(terminal.wait_exit(), 0) << terminal.error();
}

// A child asks for a mode the session keeps on the terminal for itself; the
// child prints, in hex, the 11 bytes it is answered. The query's second part
// waits for a byte from the test, so that it comes in a batch of its own.
struct ModeQueryCase {
  const char* name;
  bool alt_screen;
  bool mouse_capture;
  const char* first;
  const char* second;
  std::string_view reply;
  // What reaches the terminal of the query.
  std::string_view host;
};

class SessionModeQuery : public ::testing::TestWithParam<ModeQueryCase> {};

TEST_P(SessionModeQuery, TheChildIsAnsweredWithWhatItLeft) {
  const ModeQueryCase& c = GetParam();
  SessionTerminal terminal([&] {
    ScriptedHandler handler;
    const std::string script = std::string("stty raw -echo; printf '") + c.first +
                               "'; [ -z '" + c.second + "' ] || { head -c 1 >/dev/null; printf '" + c.second +
                               "'; }; printf '\\033[?2004$p'; r=$(head -c 11 | od -An -tx1 | tr -d ' \\n'); "
                               "printf 'REPLY<%s>' \"$r\"; sleep infinity";
    auto options = command({"sh", "-c", script});
    options.alt_screen = c.alt_screen;
    options.mouse_capture = c.mouse_capture;
    return run_checked(std::move(options), handler);
  });
  std::string hex;
  for (unsigned char b : c.reply) hex += fmt::format("{:02x}", b);
  if (*c.second != '\0') {
    ASSERT_TRUE(terminal.wait_for(c.host.substr(0, c.host.size() - 1))) << ::testing::PrintToString(terminal.host());
    terminal.send("x");
  }
  ASSERT_TRUE(terminal.wait_for("REPLY<" + hex + ">")) << ::testing::PrintToString(terminal.host());
  // The query is the session's; any other goes to the terminal as it is.
  EXPECT_NE(terminal.host().find(std::string(c.host) + "\x1b[?2004$p"), std::string::npos)
      << ::testing::PrintToString(terminal.host());
  EXPECT_EQ(terminal.host().find("$p\x1b[?2004$p"), std::string::npos) << ::testing::PrintToString(terminal.host());
  terminal.send("\x1d");
  EXPECT_EQ(terminal.wait_exit(), 0) << terminal.error();
}

INSTANTIATE_TEST_SUITE_P(
    Modes, SessionModeQuery,
    ::testing::Values(
        ModeQueryCase{"never_set", false, true, "A\\033[?1006$p", "", "\x1b[?1006;2$y", "A"},
        ModeQueryCase{"set_by_the_child", false, true, "A\\033[?1006h\\033[?1006$p", "", "\x1b[?1006;1$y",
                      "A\x1b[?1006h\x1b[?1003l\x1b[?1006l\x1b[?1006h\x1b[?1003h"},
        ModeQueryCase{"tracking_the_session_set", false, true, "A\\033[?1006h\\033[?1003$p", "", "\x1b[?1003;2$y",
                      "A\x1b[?1006h\x1b[?1003l\x1b[?1006l\x1b[?1006h\x1b[?1003h"},
        ModeQueryCase{"split_over_reads", false, true, "A\\033[?10", "06$p", "\x1b[?1006;2$y", "A\x1b[?10\x18"},
        ModeQueryCase{"session_screen", true, false, "A\\033[?1049$p", "", "\x1b[?1049;2$y", "A"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SessionScrollback, OutputWhileScrolledBackIsWrittenInOneUpdate) {
  const auto flag = std::filesystem::temp_directory_path() / ("vantok-overlay-flag-" + std::to_string(getpid()));
  SessionTerminal terminal([&] {
    ScriptedHandler handler;
    auto options = command({"sh", "-c", "seq 1 60; echo READY; while [ ! -e " + flag.string() +
                                            " ]; do sleep 0.02; done; echo more; sleep infinity"});
    options.mouse_capture = true;
    return run_checked(std::move(options), handler);
  });
  ASSERT_TRUE(terminal.wait_for("READY"));
  terminal.send("\x1b[<64;10;10M");
  // The view is drawn on the host's alternate screen.
  ASSERT_TRUE(terminal.wait_for("\x1b[?1049h")) << ::testing::PrintToString(terminal.host());
  std::ofstream{flag};
  const bool more = terminal.wait_for("more");
  std::filesystem::remove(flag);
  ASSERT_TRUE(more);
  terminal.send("\x1d");
  ASSERT_EQ(terminal.wait_exit(), 0) << terminal.error();
  // Live screen back, the output, the view again: one synchronized update.
  const std::string& host = terminal.host();
  const std::size_t at = host.find("more");
  const std::size_t open = host.rfind("\x1b[?2026h", at);
  const std::size_t close = host.find("\x1b[?2026l", at);
  ASSERT_NE(open, std::string::npos);
  ASSERT_NE(close, std::string::npos);
  const std::string update = host.substr(open, close - open);
  EXPECT_LT(update.find("\x1b[?1049l"), update.find("more")) << ::testing::PrintToString(update);
  EXPECT_NE(update.find("\x1b[?1049h", update.find("more")), std::string::npos) << ::testing::PrintToString(update);
}

// Offers "<I>" after every tick from the child's "ARM" until the child
// accepts typed input again; the first offer creates `offered`.
class InjectingHandler : public ScriptedHandler {
 public:
  explicit InjectingHandler(std::filesystem::path offered) : offered_(std::move(offered)) {}

  void on_output(std::string_view bytes, const OverlayFrame&) override {
    if (bytes.find("ARM") != std::string_view::npos) armed_ = true;
  }
  void on_input(std::string_view, render::Instant) override { armed_ = false; }
  std::optional<std::string> take_input() override {
    if (!armed_) return std::nullopt;
    if (!std::filesystem::exists(offered_)) std::ofstream{offered_};
    return "<I>";
  }

 private:
  std::filesystem::path offered_;
  bool armed_ = false;
};

TEST(SessionInput, HandlerInputIsDiscardedWhileTypedInputWaits) {
  const auto dir = std::filesystem::temp_directory_path();
  const auto arm = dir / ("vantok-overlay-arm-" + std::to_string(getpid()));
  const auto offered = dir / ("vantok-overlay-offered-" + std::to_string(getpid()));
  // More than the child's terminal and the session's together hold (about
  // 20 KiB each): once it is all sent, part of it waits in the session until
  // the child reads.
  constexpr std::size_t kTyped = std::size_t{64} << 10;
  SessionTerminal terminal([&] {
    InjectingHandler handler(offered);
    // The child reads nothing until the handler has offered its input, then
    // exactly what was typed: a handler's bytes queued behind it would be
    // the next byte read, in place of the one typed after.
    return run_checked(command({"sh", "-c",
                                "stty raw -echo; printf READY; while [ ! -e " + arm.string() +
                                    " ]; do sleep 0.02; done; printf ARM; while [ ! -e " + offered.string() +
                                    " ]; do sleep 0.02; done; head -c " + std::to_string(kTyped) +
                                    " >/dev/null; printf DONE; printf 'NEXT<%s>' \"$(head -c 1)\"; sleep infinity"}),
                       handler);
  });
  ASSERT_TRUE(terminal.wait_for("READY"));
  // Typed while the child reads nothing: it waits in the session.
  const bool sent = terminal.send(std::string(kTyped, 'a'));
  std::ofstream{arm};
  const bool done = sent && terminal.wait_for("DONE");
  // The next byte the child reads: the key typed now, not a handler's.
  if (done) terminal.send("x");
  const bool next = done && terminal.wait_until([](const std::string& host) {
    const std::size_t at = host.find("NEXT<");
    return at != std::string::npos && host.find('>', at) != std::string::npos;
  });
  std::filesystem::remove(arm);
  std::filesystem::remove(offered);
  ASSERT_TRUE(done) << ::testing::PrintToString(terminal.host());
  ASSERT_TRUE(next) << ::testing::PrintToString(terminal.host());
  EXPECT_NE(terminal.host().find("NEXT<x>"), std::string::npos) << ::testing::PrintToString(terminal.host());
  terminal.send("\x1d");
  EXPECT_EQ(terminal.wait_exit(), 0) << terminal.error();
}

// Counts the batches of output that filled the session's buffer and the ticks
// that followed such a batch.
class BurstHandler : public ScriptedHandler {
 public:
  int full_batches = 0;
  int ticks_after_full = 0;

  void on_output(std::string_view bytes, const OverlayFrame&) override {
    last_batch_ = bytes.size();
    if (last_batch_ == OverlaySession::kOutputCapacity) ++full_batches;
  }
  std::expected<void, IoError> tick(const OverlayFrame&, std::string&) override {
    if (last_batch_ == OverlaySession::kOutputCapacity) ++ticks_after_full;
    last_batch_ = 0;
    return {};
  }

 private:
  std::size_t last_batch_ = 0;
};

// Counts the pasted 'a's handed to the child before the first 'b'.
class PasteCountingHandler : public ScriptedHandler {
 public:
  std::atomic<std::size_t> pasted = 0;
  std::atomic<bool> marked = false;

  void on_input(std::string_view bytes, render::Instant) override {
    if (marked) return;
    const std::size_t mark = bytes.find('b');
    pasted += std::min(mark, bytes.size());
    if (mark != std::string_view::npos) marked = true;
  }
};

// A paste past the session's bound for held input, into a child that reads
// nothing until it has all been typed: the child gets what the bound holds
// (and what the terminal itself buffered), the rest is dropped, and keys
// typed once the child has caught up go through.
TEST(SessionInput, APastePastTheBoundIsCutThereForAChildThatReadsLate) {
  const auto flag = std::filesystem::temp_directory_path() / ("vantok-overlay-bound-" + std::to_string(getpid()));
  constexpr std::size_t kBeyond = std::size_t{4} << 20;
  PasteCountingHandler handler;
  ThreadTerminal terminal([&] {
    return run_checked(command({"sh", "-c",
                                "stty raw -echo; printf READY; while [ ! -e " + flag.string() +
                                    " ]; do sleep 0.02; done; cat >/dev/null"}),
                       handler);
  });
  const bool ready = terminal.wait_for("READY");
  // Told once standard output is the test's again.
  std::atomic<bool> stalled = false;
  std::thread paste([&] {
    if (!ready) return;
    stalled = !terminal.send(std::string(OverlaySession::kInputCapacity + kBeyond, 'a'));
    std::ofstream{flag};
    // A mark typed until the child gets one: everything pasted before has
    // then been handed over or dropped.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!handler.marked && std::chrono::steady_clock::now() < deadline) {
      terminal.send("b");
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    terminal.send("\x1d");
  });
  // The host stream is read meanwhile so that the session's writes never block.
  const auto result = terminal.wait_exit(std::chrono::seconds(180));
  paste.join();
  std::filesystem::remove(flag);
  ASSERT_TRUE(ready) << ::testing::PrintToString(terminal.host());
  EXPECT_FALSE(stalled) << "the session stopped reading the paste";
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(*result, 0u);
  ASSERT_TRUE(handler.marked);
  EXPECT_GE(handler.pasted, OverlaySession::kInputCapacity);
  EXPECT_LT(handler.pasted, OverlaySession::kInputCapacity + kBeyond / 4);
}

// A paste far larger than what the child's terminal takes waits whole in the
// session until the child reads.
TEST(SessionInput, APasteWaitsWholeForAChildThatReadsLate) {
  const auto flag = std::filesystem::temp_directory_path() / ("vantok-overlay-late-" + std::to_string(getpid()));
  constexpr std::size_t kPaste = std::size_t{1} << 20;
  SessionTerminal terminal([&] {
    ScriptedHandler handler;
    return run_checked(command({"sh", "-c",
                                "stty raw -echo; printf READY; while [ ! -e " + flag.string() +
                                    " ]; do sleep 0.02; done; head -c " + std::to_string(kPaste) +
                                    " >/dev/null; printf DONE; sleep infinity"}),
                       handler);
  });
  ASSERT_TRUE(terminal.wait_for("READY"));
  std::thread paste([&] {
    EXPECT_TRUE(terminal.send(std::string(kPaste, 'a'))) << "the session stopped reading the paste";
    std::ofstream{flag};
  });
  const bool done = terminal.wait_for("DONE", std::chrono::seconds(60));
  paste.join();
  std::filesystem::remove(flag);
  EXPECT_TRUE(done) << ::testing::PrintToString(terminal.host().substr(0, 200));
  terminal.send("\x1d");
  EXPECT_EQ(terminal.wait_exit(), 0) << terminal.error();
}

constexpr auto kInterval = std::chrono::milliseconds(20);

// Draws the terminal's width, and counts the batches holding a digit.
class CountingHandler : public ScriptedHandler {
 public:
  int digit_batches = 0;
  void on_output(std::string_view bytes, const OverlayFrame&) override {
    if (bytes.find_first_of("0123456789") != std::string_view::npos) ++digit_batches;
  }
  std::expected<void, IoError> tick(const OverlayFrame& frame, std::string& out) override {
    out += "<cols=" + std::to_string(frame.cols) + ">";
    return {};
  }
};

// A session over `script` on a clock that stands still until the test moves
// it, run on this process's terminal so that the test shares its clock and
// its handler.
struct TimedSession {
  explicit TimedSession(const std::string& script)
      : terminal([this, script] {
          auto options = command({"sh", "-c", script});
          options.clock = std::make_shared<const render::ManualClock>(clock);
          return run_checked(std::move(options), handler);
        }) {}

  render::ManualClock clock;
  CountingHandler handler;
  // Last: the session starts once the clock and the handler are there.
  ThreadTerminal terminal;
};

// A flood on a clock that moves a period at a time: every batch the clock
// does not cut short fills the buffer, and however many of them come (a
// hundred and more for 8 MB), the session ticks once a period, not once a
// batch, whatever the machine's speed.
TEST(SessionTiming, FullBatchesTickOnlyOnceAPeriod) {
  constexpr int kPeriods = 5;
  render::ManualClock clock;
  BurstHandler handler;
  ThreadTerminal terminal([&] {
    auto options = command({"sh", "-c", "stty -echo; printf READY; read x; yes 'a line of output' | head -c 8388608"});
    options.clock = std::make_shared<const render::ManualClock>(clock);
    return run_checked(std::move(options), handler);
  });
  const bool ready = terminal.wait_for("READY");
  terminal.send("\r");
  // A few periods pass while the flood runs (or after it, on a fast machine).
  for (int i = 0; ready && i < kPeriods; ++i) {
    terminal.pump(20);
    clock.advance(std::chrono::milliseconds(100));
  }
  const auto result = terminal.wait_exit(std::chrono::seconds(120));
  ASSERT_TRUE(ready) << ::testing::PrintToString(terminal.host().substr(0, 200));
  ASSERT_TRUE(result.has_value());
  ASSERT_EQ(*result, 0u);
  // The periods since the start, the first one included.
  const int periods = kPeriods + 1;
  ASSERT_GT(handler.full_batches, 2 * periods);
  EXPECT_LE(handler.ticks_after_full, periods) << handler.full_batches << " full batches";
}

TEST(SessionTiming, OutputAfterAQuietIntervalIsProcessedWithoutWaitingForIt) {
  TimedSession session("stty -echo; printf READY; read x; printf LONE; read x");
  const bool ready = session.terminal.wait_for("READY");
  // Quiet for a whole interval; the clock then stands still: the echo must
  // not wait for an interval of its own.
  session.clock.advance(kInterval);
  session.terminal.send("\r");
  const bool lone = ready && session.terminal.wait_for("LONE");
  session.terminal.send("\x1d");
  const auto result = session.terminal.wait_exit();
  const std::string& host = session.terminal.host();
  ASSERT_TRUE(ready) << ::testing::PrintToString(host);
  EXPECT_TRUE(lone) << ::testing::PrintToString(host);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(*result, 0u);
}

TEST(SessionTiming, AFloodIsProcessedAtMostOnceAnInterval) {
  TimedSession session("stty -echo; printf READY; read x; seq 1 9000; printf END; read x");
  const bool ready = session.terminal.wait_for("READY");
  session.clock.advance(kInterval);
  session.terminal.send("\r");
  // Each interval the clock moves lets one more batch through.
  int intervals = 0;
  while (ready && session.terminal.host().find("END") == std::string::npos && intervals < 1000) {
    if (!session.terminal.pump(50)) {
      session.clock.advance(kInterval);
      ++intervals;
    }
  }
  session.terminal.send("\x1d");
  const auto result = session.terminal.wait_exit();
  ASSERT_TRUE(ready) << ::testing::PrintToString(session.terminal.host());
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(*result, 0u);
  // About 53 KB (less than the buffer holds) arrive in reads of at most 8 KiB.
  EXPECT_GT(session.handler.digit_batches, 0);
  EXPECT_LE(session.handler.digit_batches, intervals + 1) << intervals << " intervals";
}

// Counts the requests for a whole redraw.
class InvalidationHandler : public ScriptedHandler {
 public:
  std::atomic<int> invalidations = 0;
  void invalidate() override { ++invalidations; }
};

// What the child writes may drop what the overlay left with the terminal (a
// reset, a graphics deletion, the other screen, an erase of the display or
// the scrollback, after which kitty holds no picture): the overlay is then
// asked for all of itself again; plain output and smaller erases are not
// such cases.
TEST(SessionOutput, WhatMayDropTheOverlaysImagesAsksForAWholeRedraw) {
  struct Step {
    const char* output;  // as printf reads it
    bool invalidates;
  };
  const std::vector<Step> steps = {
      {"text", false},
      {"\\033c", true},
      {"\\033[!p", true},
      {"\\033_Ga=d,d=A\\033\\\\", true},
      {"\\033[?1049h", true},
      {"\\033[J", false},
      {"\\033[2J", true},
      {"\\033[?1049l", true},
      {"\\033[1J", false},
      {"\\033[3J", true},
      {"\\033[H\\033[2J\\033[3J", true},
  };
  std::string script = "stty -echo; printf READY";
  for (std::size_t i = 0; i < steps.size(); ++i) script += fmt::format("; read x; printf '{}<{}>'", steps[i].output, i);
  script += "; read x";
  render::ManualClock clock;
  InvalidationHandler handler;
  ThreadTerminal terminal([&] {
    auto options = command({"sh", "-c", script});
    options.clock = std::make_shared<const render::ManualClock>(clock);
    return run_checked(std::move(options), handler);
  });
  bool shown = terminal.wait_for("READY");
  for (std::size_t i = 0; i < steps.size() && shown; ++i) {
    const int before = handler.invalidations;
    clock.advance(kInterval);
    terminal.send("\r");
    shown = terminal.wait_for(fmt::format("<{}>", i));
    EXPECT_EQ(handler.invalidations > before, steps[i].invalidates) << steps[i].output;
  }
  terminal.send("\r\x1d");
  const auto result = terminal.wait_exit();
  ASSERT_TRUE(shown) << ::testing::PrintToString(terminal.host());
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(*result, 0u);
}

// A child in VT52 mode, where the session's sequences would print as text:
// in a terminal that has the mode (xterm, or one not told apart) the session
// writes nothing of its own from CSI ? 2 l to ESC <, then draws again; in
// one without it (kitty) it draws on.
struct Vt52Case {
  const char* terminal;
  std::uint8_t joiner, jamo;  // the layout a probe tells the terminal by
  bool vt52;
};

class SessionVt52 : public ::testing::TestWithParam<Vt52Case> {};

TEST_P(SessionVt52, NothingIsDrawnWhileTheChildHasTheTerminalInVt52Mode) {
  const Vt52Case& c = GetParam();
  const char* const steps[] = {"A\\033[?2lB", "C\\033Y<<D", "\\033<E"};
  std::string script = "stty -echo; printf READY";
  for (std::size_t i = 0; i < std::size(steps); ++i) script += fmt::format("; read x; printf '{}<{}>'", steps[i], i);
  script += "; read x";
  render::ManualClock clock;
  ScriptedHandler handler;
  handler.draw = "<T>";
  ThreadTerminal terminal([&] {
    auto options = command({"sh", "-c", script});
    options.clock = std::make_shared<const render::ManualClock>(clock);
    options.cluster_widths.advance[static_cast<std::size_t>(render::ClusterKind::Joiner)] = c.joiner;
    options.cluster_widths.advance[static_cast<std::size_t>(render::ClusterKind::Jamo)] = c.jamo;
    return run_checked(std::move(options), handler);
  });
  bool shown = terminal.wait_for("READY");
  for (std::size_t i = 0; i < std::size(steps) && shown; ++i) {
    clock.advance(kInterval);
    terminal.send("\r");
    shown = terminal.wait_for(fmt::format("<{}>", i));
  }
  // Drawn again once the mode is left.
  shown = shown && terminal.wait_until([](const std::string& host) {
    const std::size_t left = host.find("E<2>");
    return left != std::string::npos && host.find("<T>", left) != std::string::npos;
  });
  terminal.send("\r\x1d");
  const auto result = terminal.wait_exit();
  ASSERT_TRUE(shown) << ::testing::PrintToString(terminal.host());
  const std::string host = terminal.host();
  const std::size_t entered = host.find("B<0>"), left = host.find("\x1b<E<2>");
  ASSERT_LT(entered, left);
  const std::string between = host.substr(entered, left - entered);
  EXPECT_EQ(between.find("<T>") == std::string::npos, c.vt52) << ::testing::PrintToString(between);
  if (c.vt52) {
    EXPECT_EQ(between, "B<0>C\x1bY<<D<1>");
  }
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(*result, 0u);
}

INSTANTIATE_TEST_SUITE_P(Terminals, SessionVt52,
                         ::testing::Values(Vt52Case{"xterm", 6, 2, true}, Vt52Case{"kitty", 6, 3, false}),
                         [](const auto& info) { return std::string(info.param.terminal); });

// Writes `bytes` to `fd` until all went or `deadline`; false on the deadline.
bool send_until(int fd, std::string_view bytes, std::chrono::steady_clock::time_point deadline) {
  while (!bytes.empty()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    pollfd out{fd, POLLOUT, 0};
    if (poll(&out, 1, 50) <= 0) continue;
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n > 0) bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// The session reads the user's keys whatever the child's pace: the hot key
// behind a paste the child never takes ends it, with the clock standing
// still (no time-out lets it through).
TEST(SessionTiming, HotKeyBehindAPasteTheChildNeverTakesEndsTheSession) {
  TimedSession session("stty raw -echo; printf READY; sleep infinity");
  const bool ready = session.terminal.wait_for("READY");
  const int master = session.terminal.master();
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  std::atomic<bool> sent = false;
  std::thread paste([&] {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    sent = ready && send_until(master, std::string(std::size_t{4} << 20, 'a') + "\x1d", deadline);
  });
  const auto result = session.terminal.wait_exit(std::chrono::seconds(60));
  paste.join();
  // The hung-up child is reaped here, so that no later test finds it.
  for (int i = 0; i < 1000 && waitpid(-1, nullptr, WNOHANG) == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(ready) << ::testing::PrintToString(session.terminal.host());
  EXPECT_TRUE(sent);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(*result, 0u);
}

TEST(SessionTiming, AWindowChangeRepaintsWithoutWaitingForTheClock) {
  TimedSession session("stty -echo; printf READY; read x");
  ThreadTerminal& terminal = session.terminal;
  const bool drawn = terminal.wait_for("<cols=80>") && terminal.wait_for("READY");
  if (drawn) terminal.resize(winsize{30, 100, 0, 0});
  const bool redrawn = drawn && terminal.wait_for("<cols=100>");
  terminal.send("\x1d");
  const auto result = terminal.wait_exit();
  const std::string& host = terminal.host();
  ASSERT_TRUE(drawn) << ::testing::PrintToString(host);
  ASSERT_TRUE(redrawn) << ::testing::PrintToString(host);
  // The child's screen is put back from the mirror before the drawing.
  const std::size_t repainted = host.find("READY", host.find("READY") + 1);
  EXPECT_LT(repainted, host.find("<cols=100>")) << ::testing::PrintToString(host);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(*result, 0u);
}

}  // namespace
}  // namespace vantok::overlay
