// A real xterm on a virtual display: a child under `vantok hud` and under
// `vantok pet` switches every mode xterm reports changeable, every XTMODKEYS
// resource and every colour, hides an alternate screen behind XTRESTORE,
// designates G1 to G3 and shifts them, leaves a single shift pending, sets
// DECSCA, a cursor style, the special colours, the title modes, the title
// and icon, the tab stops, the size (DECSCPP, and CSI 8 t where window
// operations are allowed) and in half the runs the conformance level, in the
// other half ends in VT52 mode, and the session ends in each way; in runs of
// their own it turns full screen on; afterwards xterm's own answers (DECRQM,
// XTQMODKEYS, the OSC colour queries, DECCIR, DECTABSR, DECRQSS, CSI 18/20/21
// t), the size it gave its pseudo terminal and its window's title read as
// before the session. Each session runs in a terminal of its own, an xterm
// started with its defaults or with window operations allowed, or a kitty.
// Skipped when a program is missing.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "vantok/test_support/real_terminal.hpp"

namespace vantok::playground {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kHelperVariable = "VANTOK_MODES_HELPER";
// Which session the helper runs: its run, an index into kSessions.
constexpr const char* kSessionVariable = "VANTOK_MODES_SESSION";

// Every mode a terminal's DECRQM may answer for, ANSI ones as "n", private
// "?n" (kitty answers ANSI 32 n for private mode n, which it changes).
std::vector<std::string> every_mode() {
  std::vector<std::string> out;
  for (int m = 1; m <= 100; ++m) out.push_back(std::to_string(m));
  for (int m = 1; m <= 2100; ++m) out.push_back("?" + std::to_string(m));
  for (int m : {8452, 9001}) out.push_back("?" + std::to_string(m));
  return out;
}

// The colours asked: some palette entries, 10 to 19 and the special colours
// (OSC 5, which xterm 379 resets only to a resource that names one: the
// session writes back what it was answered).
std::vector<std::string> every_colour() {
  std::vector<std::string> out;
  for (int i : {0, 1, 7, 15, 100, 255}) out.push_back(fmt::format("4;{}", i));
  for (int i = 10; i <= 19; ++i) out.push_back(std::to_string(i));
  for (int i = 0; i <= 4; ++i) out.push_back(fmt::format("5;{}", i));
  return out;
}

// The window's title as the window manager sees it: xterm reports it
// (CSI 21 t) only with window operations allowed.
std::string window_title() {
  const char* window = std::getenv("WINDOWID");
  if (window == nullptr) return "(no window)";
  FILE* pipe = popen(fmt::format("xdotool getwindowname {} 2>/dev/null", window).c_str(), "r");
  if (pipe == nullptr) return "(no window)";
  std::string title;
  char buf[256];
  while (fgets(buf, sizeof buf, pipe) != nullptr) title += buf;
  pclose(pipe);
  return title;
}

std::string read_until_attributes(int fd) {
  std::string got;
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  const std::regex attributes("\x1b\\[\\?[0-9;]*c");
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 200) <= 0) continue;
    char buf[4096];
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, static_cast<std::size_t>(n));
    if (std::regex_search(got, attributes)) break;
  }
  return got;
}

// DECTABSR's stops ("1/9/17") up to `columns`.
std::string stops_within(const std::string& stops, unsigned columns) {
  std::string out;
  for (const std::string& stop : test_support::split_lines(stops, '/')) {
    if (std::stoul(stop) > columns) break;
    out += (out.empty() ? "" : "/") + stop;
  }
  return out;
}

// Everything the terminal answers, by name: "?1034" → "1", "OSC 11" →
// "rgb:…", "modkeys 1" → "2".
std::map<std::string, std::string> ask_terminal() {
  termios saved{};
  tcgetattr(0, &saved);
  termios raw = saved;
  cfmakeraw(&raw);
  tcsetattr(0, TCSANOW, &raw);
  std::string query;
  for (const std::string& m : every_mode()) query += "\x1b[" + m + "$p";
  for (int r : {0, 1, 2, 4}) query += fmt::format("\x1b[?{}m", r);
  for (const std::string& c : every_colour()) query += "\x1b]" + c + ";?\x1b\\";
  // DECCIR, DECTABSR, the size, the title and icon, and the settings
  // DECRQSS reports.
  query += "\x1b[1$w\x1b[2$w\x1b[18t\x1b[20t\x1b[21t";
  for (std::string_view setting : {"\"p", "\"q", " q", "$|", "t"}) query += fmt::format("\x1bP$q{}\x1b\\", setting);
  query += "\x1b[c";
  (void)!write(1, query.data(), query.size());
  const std::string got = read_until_attributes(0);
  tcsetattr(0, TCSANOW, &saved);
  std::map<std::string, std::string> out;
  const std::regex mode("\x1b\\[(\\??[0-9]+);([0-9])\\$y"), keys("\x1b\\[>([0-9]+);?(-?[0-9]*)m"),
      colour("\x1b\\]([0-9]+(;[0-9]+)?);(rgb:[0-9a-fA-F/]+)(\x1b\\\\|\x07)");
  for (std::sregex_iterator it(got.begin(), got.end(), mode), end; it != end; ++it) {
    if ((*it)[2] != "0") out[(*it)[1]] = (*it)[2];
  }
  for (std::sregex_iterator it(got.begin(), got.end(), keys), end; it != end; ++it) {
    out["modkeys " + (*it)[1].str()] = (*it)[2];
  }
  for (std::sregex_iterator it(got.begin(), got.end(), colour), end; it != end; ++it) {
    out["OSC " + (*it)[1].str()] = (*it)[3];
  }
  // DECCIR past the cursor's row and column: the page, the rendition and
  // flags, GL, GR, the sets' sizes and G0 to G3.
  const std::regex cursor("\x1bP1\\$u[0-9]+;[0-9]+;([^\x1b]*)\x1b\\\\"),
      status("\x1bP1\\$r([^\x1b]*?)(\"p|\"q| q|\\$\\||t)\x1b\\\\"), size("\x1b\\[8;([0-9]+;[0-9]+)t"),
      label("\x1b\\]([lL])([^\x1b]*)\x1b\\\\");
  for (std::sregex_iterator it(got.begin(), got.end(), cursor), end; it != end; ++it) out["DECCIR"] = (*it)[1];
  // The tab stops across the width: xterm lists those past it too, which
  // no cursor reaches to set again once cleared.
  winsize window{};
  const bool sized = ioctl(0, TIOCGWINSZ, &window) == 0;
  const std::regex tabs("\x1bP2\\$u([0-9/]*)\x1b\\\\");
  for (std::sregex_iterator it(got.begin(), got.end(), tabs), end; it != end; ++it) {
    out["DECTABSR"] = sized ? stops_within((*it)[1], window.ws_col) : (*it)[1].str();
  }
  for (std::sregex_iterator it(got.begin(), got.end(), status), end; it != end; ++it) {
    out["DECRQSS " + (*it)[2].str()] = (*it)[1];
  }
  // Styles 0 and 1 are both the blinking block (ctlseqs); kitty answers
  // either for it.
  if (const auto style = out.find("DECRQSS  q"); style != out.end() && style->second == "0") style->second = "1";
  for (std::sregex_iterator it(got.begin(), got.end(), size), end; it != end; ++it) out["CSI 18 t"] = (*it)[1];
  for (std::sregex_iterator it(got.begin(), got.end(), label), end; it != end; ++it) {
    out[(*it)[1] == "l" ? "CSI 21 t" : "CSI 20 t"] = (*it)[2];
  }
  out["window title"] = window_title();
  // The size the terminal gave its pseudo terminal, window operations
  // allowed or not.
  if (sized) out["window size"] = fmt::format("{}x{}", window.ws_col, window.ws_row);
  return out;
}

std::string in_hex(const std::string& text) {
  std::string out;
  for (unsigned char c : text) out += fmt::format("{:02X}", c);
  return out;
}

// What the child writes: XTRESTORE bringing back an alternate screen unseen,
// every changeable mode the other way, every resource and colour changed,
// then a title that tells the helper all of it went through.
std::string child_bytes(const std::map<std::string, std::string>& before, bool keyboard_needed, bool level,
                        const std::string& marker) {
  std::string out = "\x1b[?1049h\x1b[?1049s\x1b[?1049l\x1b[?1049r";
  // 132 columns switch only while allowed.
  out += "\x1b[?40h";
  for (const auto& [name, state] : before) {
    if (name.starts_with("OSC") || name.starts_with("modkeys")) continue;
    if (state != "1" && state != "2") continue;
    // Not switched: VT52 and Tektronix modes read nothing after them, the
    // screens are switched above, the locked keyboard keeps the quit key out.
    if (name == "?2" || name == "?38" || name == "?1047" || name == "?1048" || name == "?1049" || name == "?47") {
      continue;
    }
    if (name == "2" && keyboard_needed) continue;
    out += "\x1b[" + name + (state == "1" ? "l" : "h");
  }
  for (int r : {0, 1, 2, 4}) out += fmt::format("\x1b[>{};3m", r);
  for (const std::string& c : every_colour()) out += "\x1b]" + c + ";rgb:12/34/56\x1b\\";
  // G2 into GL, G1 into GR, G3 of 96 characters, a single shift pending;
  // DECSCA; a blinking bar; titles reported in hex; 132 columns, and a
  // size of their own where window operations are allowed.
  out += "\x1b*0\x1bn\x1b)0\x1b~\x1b/A\x1b[1\"q\x1b[5 q\x1b[>0;1t\x1b]1;child-icon\x07";
  // Every tab stop cleared and one of its own.
  out += "\x1b[3g\x1b[5G\x1bH";
  out += "\x1b[132$|\x1b[8;20;60t";
  // A level 2 terminal: in half the runs, last, as its soft reset undoes
  // some of the above.
  if (level) out += "\x1b[62;1\"p";
  out += "\x1bN";
  // Titles are set in hex now where the terminal reads them so.
  out += "\x1b]2;" + in_hex(marker) + "\x07";
  // VT52 mode, in the other half, last: xterm reads nothing else there.
  if (!level) out += "\x1b[?2l";
  return out;
}

enum class End { ChildExits, ChildKilled, QuitKey, Terminated, HungUp };

// The title as xterm reads it after `CSI > 0 t`, or as a terminal without
// hex titles shows it.
bool window_titled(const std::string& title) {
  return std::system(fmt::format("xdotool search --name '^({}|{})$' >/dev/null 2>&1", title, in_hex(title)).c_str()) == 0;
}

// One session in this terminal; what differs afterwards, one line each.
// Full screen alone, which xterm takes without window operations: xterm
// leaves it a while after CSI 10 ; 0 t and takes a width set meanwhile at
// the full screen's height (measured), so it is not mixed with the sizes.
std::string full_screen_bytes(const std::string& marker) { return "\x1b[10;1t\x1b]2;" + marker + "\x07"; }

std::string one_session(const fs::path& dir, const std::string& overlay, End end, int run, bool full_screen = false) {
  const auto before = ask_terminal();
  const std::string marker = fmt::format("vantok-modes-{}", run);
  const std::string bytes =
      full_screen ? full_screen_bytes(marker) : child_bytes(before, end == End::QuitKey, run % 2 == 1, marker);
  std::ofstream(dir / "bytes") << bytes;
  // A child in full screen ends once xterm has made the window so, as one
  // a user ran would: a leave read while xterm was still entering it left
  // the window full (measured).
  const std::string tail = full_screen ? "; s=$(stty size); i=0; while [ \"$(stty size)\" = \"$s\" ] && "
                                         "[ $i -lt 200 ]; do sleep 0.1; i=$((i + 1)); done"
                           : end == End::ChildExits  ? ""
                           : end == End::ChildKilled ? "; kill -9 $$"
                                                     : "; sleep infinity";
  const std::string script = "cat '" + (dir / "bytes").string() + "'" + tail;
  std::vector<std::string> args = {VANTOK_EXECUTABLE};
  if (overlay == "hud") {
    args.insert(args.end(), {"hud", "--"});
  } else {
    args.insert(args.end(), {"pet", "--lang", "en", "--features", "", "--"});
  }
  args.insert(args.end(), {"sh", "-c", script});
  const pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  if (end != End::ChildExits && end != End::ChildKilled) {
    // Once xterm shows the title, the session has read everything before it.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!window_titled(marker) && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(100ms);
    if (end == End::QuitKey) {
      (void)!std::system("xdotool mousemove 20 20 key ctrl+bracketright >/dev/null 2>&1");
    } else {
      kill(pid, end == End::Terminated ? SIGTERM : SIGHUP);
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (const auto size = before.find("window size"); full_screen && size != before.end()) {
    // xterm leaves full screen a while after it read CSI 10 ; 0 t: its
    // window takes the old size back once the X server has moved it.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    for (winsize window{}; std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(100ms)) {
      if (ioctl(0, TIOCGWINSZ, &window) != 0 || fmt::format("{}x{}", window.ws_col, window.ws_row) == size->second) {
        break;
      }
    }
  }
  const auto after = ask_terminal();
  std::string differences;
  for (const auto& [name, value] : before) {
    const auto now = after.find(name);
    const std::string was = now == after.end() ? "(no answer)" : now->second;
    if (was != value) differences += fmt::format("{} {} run {}: {} was {}\n", overlay, name, run, was, value);
  }
  return differences;
}

struct ModesSession {
  const char* name;
  const char* overlay;
  End end;
  bool full_screen;
};

// Every session, each overlay ended in each way and then full screen. A
// session's index is its run, which picks its bytes (a conformance level in
// odd runs, VT52 mode in even ones) and names its marker.
constexpr ModesSession kSessions[] = {
    {"hud_child_exits", "hud", End::ChildExits, false},    {"hud_child_killed", "hud", End::ChildKilled, false},
    {"hud_quit_key", "hud", End::QuitKey, false},          {"hud_terminated", "hud", End::Terminated, false},
    {"hud_hung_up", "hud", End::HungUp, false},            {"pet_child_exits", "pet", End::ChildExits, false},
    {"pet_child_killed", "pet", End::ChildKilled, false},  {"pet_quit_key", "pet", End::QuitKey, false},
    {"pet_terminated", "pet", End::Terminated, false},     {"pet_hung_up", "pet", End::HungUp, false},
    {"hud_full_screen", "hud", End::ChildExits, true},     {"pet_full_screen", "pet", End::ChildExits, true},
};
constexpr int kSessionCount = static_cast<int>(std::size(kSessions));

int run_helper(const fs::path& dir, int run) {
  if (run < 0 || run >= kSessionCount) {
    std::ofstream(dir / "differences") << fmt::format("no session {}\n", run);
    return 1;
  }
  const ModesSession& session = kSessions[run];
  std::ofstream(dir / "differences") << one_session(dir, session.overlay, session.end, run, session.full_screen);
  const auto answers = ask_terminal();
  std::ofstream(dir / "answered") << answers.size();
  std::ofstream names(dir / "names");
  for (const auto& [name, value] : answers) names << name << "\n";
  return 0;
}

const bool kHelperRan = [] {
  if (const char* dir = std::getenv(kHelperVariable)) {
    const char* run = std::getenv(kSessionVariable);
    const int status = run_helper(dir, run == nullptr ? -1 : std::atoi(run));
    std::ofstream(fs::path(dir) / "done") << "";
    std::_Exit(status);
  }
  return false;
}();

// One session in one terminal: `command` starts the terminal and takes the
// program to run last; the test is skipped without `program`.
struct ModesCase {
  const char* terminal;
  const char* program;
  const char* command;
  int run;
};

void PrintTo(const ModesCase& c, std::ostream* os) { *os << c.terminal << " " << kSessions[c.run].name; }

std::vector<ModesCase> every_session_in(const char* terminal, const char* program, const char* command) {
  std::vector<ModesCase> out;
  for (int run = 0; run < kSessionCount; ++run) out.push_back({terminal, program, command, run});
  return out;
}

// Runs the helper's session in the case's terminal on a virtual display;
// what differed after it, or why it did not run.
std::string session_in_terminal(const ModesCase& c) {
  const std::string name = c.terminal;
  const std::string session = kSessions[c.run].name;
  const fs::path dir = fs::temp_directory_path() / fmt::format("vantok-modes-{}-{}-{}", name, session, getpid());
  test_support::remove_run_directory(dir);
  fs::create_directories(dir / "tmp");
  const std::string command = fmt::format(
      "{}='{}' {}={} TMPDIR='{}' exec xvfb-run -a -n {} -s '-screen 0 1280x800x24' {} '{}' >/dev/null 2>&1",
      kHelperVariable, dir.string(), kSessionVariable, c.run, (dir / "tmp").string(), 100 + getpid() % 800, c.command,
      fs::read_symlink("/proc/self/exe").string());
  test_support::TerminalGroup terminal_group(command);
  terminal_group.wait_until([&] { return fs::exists(dir / "done"); }, 300s, 100ms);
  terminal_group.end();
  std::string out = fs::exists(dir / "done") ? test_support::read_text_file(dir / "differences")
                                             : name + " did not run the helper for " + session + "\n";
  // The terminal answered for its modes and colours at all, and xterm for
  // what it keeps besides them.
  if (std::stoul("0" + test_support::read_text_file(dir / "answered")) < 20) out += name + " answered no query\n";
  const std::string names = test_support::read_text_file(dir / "names");
  if (name.starts_with("xterm")) {
    for (const char* kept : {"DECCIR", "DECRQSS \"p", "DECRQSS \"q", "DECRQSS  q", "DECRQSS $|", "OSC 5;0"}) {
      if (names.find(std::string(kept) + "\n") == std::string::npos) out += name + " did not answer " + kept + "\n";
    }
  }
  test_support::remove_run_directory(dir);
  return out;
}

class RealTerminalModes : public ::testing::TestWithParam<ModesCase> {};

TEST_P(RealTerminalModes, ReadsAsBeforeAfterTheSession) {
  const ModesCase& c = GetParam();
  for (const char* program : {"xvfb-run", c.program, "xdotool"}) {
    if (!test_support::have_program(program)) GTEST_SKIP() << program << " missing";
  }
  EXPECT_EQ(session_in_terminal(c), "");
}

std::string session_name(const ::testing::TestParamInfo<ModesCase>& info) { return kSessions[info.param.run].name; }

// A VT340 with Sixel, as users run it: window operations not allowed.
INSTANTIATE_TEST_SUITE_P(Xterm, RealTerminalModes,
                         ::testing::ValuesIn(every_session_in(
                             "xterm", "xterm",
                             "xterm -ti vt340 -geometry 80x24+0+0 -xrm 'XTerm*decTerminalID: vt340' "
                             "-xrm 'XTerm*numColorRegisters: 256' -e")),
                         session_name);

// As users who allow window operations run it: resizes and the title
// reports too.
INSTANTIATE_TEST_SUITE_P(XtermWithWindowOperations, RealTerminalModes,
                         ::testing::ValuesIn(every_session_in(
                             "xterm-window-ops", "xterm",
                             "xterm -ti vt340 -geometry 80x24+0+0 -xrm 'XTerm*decTerminalID: vt340' "
                             "-xrm 'XTerm*numColorRegisters: 256' -xrm 'XTerm*allowWindowOps: true' -e")),
                         session_name);

INSTANTIATE_TEST_SUITE_P(Kitty, RealTerminalModes,
                         ::testing::ValuesIn(every_session_in(
                             "kitty", "kitty",
                             "kitty --config NONE -o remember_window_size=no -o initial_window_width=80c "
                             "-o initial_window_height=24c")),
                         session_name);

}  // namespace
}  // namespace vantok::playground

