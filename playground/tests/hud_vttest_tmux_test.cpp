// vttest's screens through `vantok hud` against vttest alone in tmux: each
// screen of a menu is drawn with the box over vttest's 80 x 24, then the box
// is dragged away and the terminal loses a row (and, in a pane as wide as
// vttest's lines, gains a column and loses it again); after each the panes
// agree cell by cell outside the box, and in whole once Ctrl+] closed the HUD
// at the walk's end. The walks of the menus run together.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hud_mirror_steps.hpp"
#include "temp_dir.hpp"

namespace vantok::playground {
namespace {

using Tmux = test_support::TmuxServer;

// vttest runs as 24 x 80 ("24x80.80": no 132-column screens); the panes are
// tall enough that the box fits below its rows after a row goes at each
// screen, and wide enough for the box beside them (but where a walk wants
// vttest's lines wrapped at the pane's edge).
constexpr int kWalkColumns = 140;
constexpr int kWalkRows = 58;
constexpr int kVttestRows = 24;
constexpr std::string_view kMenu = "Enter choice number (0 - 12):";

constexpr std::string_view kBugsMenu = "Enter choice number (0 - 9):";
constexpr std::string_view kVt220Menu = "Enter choice number (0 - 7):";
constexpr std::string_view kVt220ScreenMenu = "Enter choice number (0 - 4):";

struct Walk {
  std::string name;
  // The menu choices from the main menu to the walk's first screen.
  std::vector<std::string> choices;
  // Where the walk is over: it shows this again.
  std::string_view end;
  // Screens not compared, where tmux and xterm draw differently and the HUD
  // may follow either: why, by screen.
  std::map<int, std::string_view> differ = {};
  // The pane's width: vttest's lines wrap at its edge only where it is 80.
  int columns = kWalkColumns;
  // After the row goes, the pane a column wider and back: tmux joins and
  // wraps its lines again.
  bool width_change = false;
};

const std::vector<Walk>& walks() {
  static const std::vector<Walk> table = {
      {"cursor_movements", {"1"}, kMenu},
      {"cursor_movements_at_80_columns", {"1"}, kMenu, {}, 80, true},
      {"screen_features", {"2"}, kMenu},
      {"character_sets", {"3"}, kMenu},
      {"insert_delete", {"8"}, kMenu},
      {"colour_pattern", {"11", "6", "2"}, "Enter choice number (0 - 9):"},
      {"bce_erase", {"11", "6", "4"}, "Enter choice number (0 - 9):"},
      {"sgr_22_27", {"11", "6", "9"}, "Enter choice number (0 - 9):"},
      {"repeat", {"11", "7", "2"}, "Enter choice number (0 - 6):"},
      {"scroll_down", {"11", "7", "3"}, "Enter choice number (0 - 6):"},
      {"scroll_up", {"11", "7", "6"}, "Enter choice number (0 - 6):"},
      {"bug_a_smooth_scroll", {"9", "1"}, kBugsMenu},
      {"bug_b_scrolling_region", {"9", "2"}, kBugsMenu},
      {"bug_c_wide_to_narrow", {"9", "3"}, kBugsMenu},
      {"bug_d_narrow_to_wide", {"9", "4"}, kBugsMenu},
      {"bug_e_double_to_single", {"9", "5"}, kBugsMenu},
      {"bug_f_column_mode", {"9", "6"}, kBugsMenu},
      {"wrap_with_addressing", {"9", "7"}, kBugsMenu},
      {"erase_right_half", {"9", "8"}, kBugsMenu},
      {"funny_scroll_regions", {"9", "9"}, kBugsMenu},
      {"vt220_send_receive", {"11", "1", "2", "1"}, kVt220ScreenMenu},
      {"vt220_cursor_visibility", {"11", "1", "2", "2"}, kVt220ScreenMenu},
      {"vt220_erase_char", {"11", "1", "2", "3"}, kVt220ScreenMenu},
      {"vt220_protected_areas", {"11", "1", "2", "4"}, kVt220ScreenMenu},
      {"vt220_8_bit_controls", {"11", "1", "3"}, kVt220Menu},
      {"vt220_soft_reset", {"11", "1", "6"}, kVt220Menu},
  };
  return table;
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// vttest waits for a key: asleep reading its terminal, and it wrote nothing
// since the last look (a write blocked on a full terminal sleeps the same
// way) but something since the last screen.
class Waiting {
 public:
  explicit Waiting(std::filesystem::path pid_file) : pid_file_(std::move(pid_file)) {}
  bool operator()() {
    const std::string pid = read_file(pid_file_);
    if (pid.empty()) return false;
    const std::filesystem::path proc = "/proc/" + pid.substr(0, pid.find('\n'));
    const std::string stat = read_file(proc / "stat");
    const std::size_t state = stat.rfind(')');
    const std::string io = read_file(proc / "io");
    const std::string written = io.substr(0, io.find("read_bytes"));
    // Where the kernel names no wait channel ("0"), the unchanged count of
    // bytes written stands for it.
    const std::string channel = read_file(proc / "wchan");
    const bool asleep = state != std::string::npos && state + 2 < stat.size() && stat[state + 2] == 'S' &&
                        (channel == "wait_woken" || channel == "n_tty_read" || channel == "0" || channel.empty());
    const bool same = written == last_written_;
    last_written_ = written;
    return asleep && same && !written.empty() && written != screen_;
  }
  // The present screen is done with: the next one writes more.
  void next() { screen_ = last_written_; }

 private:
  std::filesystem::path pid_file_;
  std::string last_written_;
  std::string screen_;
};

void PrintTo(const Walk& w, std::ostream* out) { *out << w.name; }

std::vector<std::string> run_walk(const Walk& walk) {
  TempDir dir("vantok-vttest");
  const auto child = [&](const char* name) {
    return "echo $$ > " + Tmux::quote((dir.path() / name).string()) + "; exec vttest 24x80.80";
  };
  const std::string env = "exec env -i VANTOK_TEST_OWNER=\"$VANTOK_TEST_OWNER\" PATH=/usr/bin:/bin TERM=screen LC_ALL=C.UTF-8 ";
  const int columns = walk.columns;
  PanePair panes(columns, kWalkRows);
  panes.start(env + "sh -c " + Tmux::quote(std::string("'") + VANTOK_EXECUTABLE + "' hud -- sh -c " +
                                           Tmux::quote(child("hud")) +
                                           "; printf '\\033]2;closed\\007'; exec sleep infinity"),
              env + "sh -c " + Tmux::quote(child("alone")));
  HudSteps steps(panes);
  Waiting overlaid_waits(dir.path() / "hud");
  Waiting alone_waits(dir.path() / "alone");
  // Both vttests wait for a key and tmux has drawn all they wrote: the
  // pane alone read the same twice after that.
  const auto settled = [&](std::string_view want, std::optional<std::pair<int, int>> box) {
    std::string last;
    const bool done = panes.wait_until(
        [&](const PaneShot& o, const PaneShot& a) {
          const bool waiting = overlaid_waits() && alone_waits();
          const bool same = a.text == last;
          last = a.text;
          return waiting && same && a.text.find(want) != std::string::npos && (!box || locate(o, kHudTitle) == box);
        },
        HudSteps::kActs);
    overlaid_waits.next();
    alone_waits.next();
    return done;
  };

  std::pair title(columns - 1 - kHudWidth, 0);
  if (!settled(kMenu, title)) {
    steps.fail("start: vttest's menu and the box never both showed; the pane under hud:\n" +
               plain_text(panes.last_overlaid()));
    return steps.failures();
  }
  // The box goes over vttest's text before each screen is drawn, and away
  // once it is.
  title = steps.drag(title, {20, 8});
  // vttest drops what was typed ahead of a menu: one choice per menu shown.
  for (std::size_t i = 0; i < walk.choices.size(); ++i) {
    if (i > 0 && !settled("Enter choice number", std::nullopt)) {
      steps.fail(walk.name + ": vttest's menu " + walk.choices[i - 1] + " never showed");
      return steps.failures();
    }
    panes.keys_both("-l " + walk.choices[i]);
    panes.keys_both("Enter");
  }
  int rows = kWalkRows;
  int compared = 0;
  for (int screen = 1;; ++screen) {
    if (!settled("", std::nullopt)) {
      steps.fail(walk.name + " screen " + std::to_string(screen) + ": vttest never waited for a key again");
      break;
    }
    if (panes.last_alone().text.find(walk.end) != std::string::npos) break;
    if (rows - 1 < kVttestRows + kHudHeight) {
      steps.fail(walk.name + " has more screens than the pane has rows to lose: make kWalkRows larger");
      break;
    }
    const std::string name = walk.name + " screen " + std::to_string(screen);
    if (const auto why = walk.differ.find(screen); why != walk.differ.end()) {
      std::printf("%s: not compared, tmux and xterm differ: %.*s\n", name.c_str(), static_cast<int>(why->second.size()),
                  why->second.data());
      panes.keys_both("Enter");
      continue;
    }
    steps.drag(title, {columns, rows});
    title = {columns - kHudWidth - 1, rows - kHudHeight};
    if (!steps.box_step(name + ", box moved away", title, "the box never reached the bottom-right corner")) break;
    panes.resize(columns, --rows);
    title.second = rows - kHudHeight;
    if (!steps.box_step(name + ", a row less", title, "the box never came back a row higher")) break;
    if (walk.width_change) {
      panes.resize(columns + 1, rows);
      if (!steps.box_step(name + ", a column more", {columns - kHudWidth, title.second},
                          "the box never reached the wider pane's edge")) {
        break;
      }
      panes.resize(columns, rows);
      if (!steps.box_step(name + ", the column back", title, "the box never came back from the edge")) break;
    }
    ++compared;
    title = steps.drag(title, {20, 8});
    panes.keys_both("Enter");
  }
  std::printf("%s: %d screens compared\n", walk.name.c_str(), compared);
  // Closed over vttest's last screen: the whole pane as vttest left it.
  panes.keys_overlaid("C-]");
  steps.step(
      walk.name + " closed", [](const PaneShot& o, const PaneShot&) { return o.title == "closed"; },
      "the HUD never ended on Ctrl+]", std::nullopt, false);
  return steps.failures();
}

class HudVttest : public ::testing::TestWithParam<Walk> {
 protected:
  static bool available() { return Tmux::available() && std::system("vttest -V >/dev/null 2>&1") == 0; }
  static void SetUpTestSuite() {
    results_.clear();
    if (available()) results_ = run_selected<Walk>(walks(), run_walk, 6);
  }
  static inline std::map<std::string, std::vector<std::string>> results_;
};

TEST_P(HudVttest, ScreensAgreeAfterTheBoxMovesAndARowGoes) {
  if (!available()) GTEST_SKIP() << "tmux or vttest is not installed (scripts/install-deps installs both)";
  const auto found = results_.find(GetParam().name);
  ASSERT_NE(found, results_.end());
  for (const std::string& failure : found->second) ADD_FAILURE() << failure;
}

INSTANTIATE_TEST_SUITE_P(Menus, HudVttest, ::testing::ValuesIn(walks()),
                         [](const ::testing::TestParamInfo<Walk>& info) { return info.param.name; });

}  // namespace
}  // namespace vantok::playground
