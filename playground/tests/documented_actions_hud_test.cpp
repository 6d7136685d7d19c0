// What the HUD's box offers on screen, clicked through the real input path:
// the terminal's bytes go through the overlay's mouse router, which hands
// the reports over the box to the HUD, and the box's next frame shows what
// happened. Its tabs, checkboxes and buttons are its documentation ("drag
// title", "Files · Tasks · Quick", "Clear done", "Reset", "cd here", the
// macros); Ctrl+] and typing to the shell are the session's, followed in
// the HUD's tmux test.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "documented_input.hpp"
#include "hud/overlay.hpp"
#include "vantok/overlay/mouse_router.hpp"
#include "vantok/render/text.hpp"

namespace vantok::playground::documented {
namespace {

using hud::build_hud_runtime;
using hud::HudAnchor;
using hud::HudOverlay;
using hud::HudState;
using hud::HudTab;
using hud::InjectionReceiver;

// Runs a HUD over a small real folder tree and keeps the receiving end of its injection channel,
// so a test can read what the HUD would type into the shell. Each batch of input is followed by a
// tick, because the text and positions the tests look up come from the last drawn frame.
class HudClicks : public ::testing::Test {
 protected:
  static constexpr std::uint16_t kCols = 120, kRows = 40;

  void SetUp() override {
    // The process id keeps test processes running side by side out of each other's folder. Tests
    // within one process share the path, so each must remove it when done.
    root_ = std::filesystem::temp_directory_path() / fmt::format("vantok_hud_actions_{}", ::getpid());
    std::filesystem::create_directories(root_ / "folder");
    std::ofstream(root_ / "folder" / "inner.txt") << "x";
    std::ofstream(root_ / "top.txt") << "x";
    auto [sender, receiver] = render::make_channel<std::string>();
    injected_.emplace(std::move(receiver));
    hud_.emplace(build_hud_runtime(HudState(root_.string(), HudTab::Files, {}), std::move(sender), "/bin/sh", clock_),
                 HudAnchor::TopRight);
    // Draws the first frame; a click needs one to find its text in.
    tick();
  }
  void TearDown() override {
    // The HUD is destroyed before its folder is deleted, so it never runs on a root that has gone.
    hud_.reset();
    std::filesystem::remove_all(root_);
  }

  // The bytes as the terminal sends them, through the router; then a tick.
  void send(std::string_view bytes) {
    // The context is rebuilt for each batch, while the router and the shell queue live as long as
    // the fixture. Nothing here drains the queue, so finding it empty at the end of a test speaks
    // for all the input before.
    overlay::MouseRouteContext context{{}, false, nullptr, *hud_, owned_, clock_.now()};
    router_.route(bytes, to_shell_, context);
    tick();
  }
  void tick() {
    overlay::OverlayFrame f;
    f.now = render::SystemClock().now();
    f.start = f.now;
    f.cols = kCols;
    f.rows = kRows;
    std::string out;
    ASSERT_TRUE(hud_->tick(f, out).has_value());
  }
  std::string box() const { return frame_text(hud_->runtime().frame()); }
  // Where `text` starts on the terminal: the box's cell plus where the box is.
  std::optional<std::pair<int, int>> on_screen(std::string_view text) const {
    const render::Buffer& frame = hud_->runtime().frame();
    for (std::uint16_t y = 0; y < frame.height(); ++y) {
      // Cells lie row after row in one span. Widening y first keeps the product out of int, which
      // two large 16-bit values could overflow.
      const std::string line = row_text(frame.cells().subspan(std::size_t{y} * frame.width(), frame.width()));
      if (const std::size_t at = line.find(text); at != std::string::npos) {
        // find returns a byte offset, but the mouse needs a column. A prefix of "│ " is four bytes
        // and, with a one-cell border, two columns.
        const int column = static_cast<int>(render::text::display_width(std::string_view(line).substr(0, at)));
        return std::pair{hud_->panel().rect.x + column, hud_->panel().rect.y + y};
      }
    }
    return std::nullopt;
  }
  void click_on(std::string_view text) {
    const auto at = on_screen(text);
    // A fatal assertion leaves only this helper, and does so before the empty position would be
    // read.
    ASSERT_TRUE(at) << "no \"" << text << "\" in the box\n" << box();
    send(click(at->first, at->second));
  }
  std::optional<std::string> injected() { return injected_->try_recv(); }

  std::filesystem::path root_;
  tui::ManualClock clock_;
  std::optional<InjectionReceiver> injected_;
  std::optional<HudOverlay> hud_;
  overlay::MouseRouter router_;
  overlay::ChildInputQueue to_shell_;
  std::uint16_t owned_ = 0;
};

TEST_F(HudClicks, TabsEachWayAndTheirContents) {
  struct Row {
    std::string_view tab, shows;
  };
  // Starting from Files, the six clicks make each possible change between two of the three tabs
  // exactly once: Files to Tasks, Tasks to Quick, Quick to Files, then the same pairs the other
  // way.
  const Row rows[] = {
      {"Tasks", "Review git status"}, {"Quick", "One-click commands"}, {"Files", "cd here"},
      {"Quick", "One-click commands"}, {"Tasks", "Review git status"}, {"Files", "cd here"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.tab);
    click_on(row.tab);
    EXPECT_TRUE(shows(box(), row.shows)) << box();
  }
  EXPECT_TRUE(to_shell_.empty()) << "clicks on the box never reach the shell";
}

TEST_F(HudClicks, TasksCheckUncheckClearAndReset) {
  click_on("Tasks 0/3");
  click_on("Review git status");
  EXPECT_TRUE(shows(box(), "Tasks 1/3")) << box();
  click_on("Review git status");
  EXPECT_TRUE(shows(box(), "Tasks 0/3")) << "a second click unchecks: " << box();
  // Checking one task and clearing it lowers the total as well as the done count, from 1/3 to 0/2.
  // Reset then has to bring the removed task back, unchecked.
  click_on("Run test suite");
  click_on("Clear done");
  EXPECT_TRUE(shows(box(), "Tasks 0/2")) << box();
  EXPECT_FALSE(shows(box(), "Run test suite")) << box();
  click_on("Reset");
  EXPECT_TRUE(shows(box(), "Tasks 0/3")) << box();
  EXPECT_TRUE(shows(box(), "Run test suite")) << box();
}

TEST_F(HudClicks, AMacroGoesToTheShell) {
  click_on("Quick");
  click_on("git status -sb");
  EXPECT_TRUE(shows(box(), "✓ Sent: git status -sb")) << box();
  const std::optional<std::string> line = injected();
  ASSERT_TRUE(line);
  // The carriage return is what Enter sends, so the shell runs the command instead of leaving it
  // on its prompt.
  EXPECT_NE(line->find("git status -sb\r"), std::string::npos) << *line;
}

TEST_F(HudClicks, AFolderOpensClosesAndCdHereGoesToTheShell) {
  ASSERT_FALSE(shows(box(), "top.txt")) << box();
  // Only the fixed part of the folder name is searched, since the process id after it varies.
  click_on("+ vantok_hud_actions");
  ASSERT_TRUE(shows(box(), "top.txt")) << "a click opens the root\n" << box();
  ASSERT_FALSE(shows(box(), "inner.txt")) << box();
  click_on("folder");
  EXPECT_TRUE(shows(box(), "inner.txt")) << "a click opens the folder\n" << box();
  click_on("folder");
  EXPECT_FALSE(shows(box(), "inner.txt")) << "a second click closes it\n" << box();
  // The folder was clicked last and is closed again; the command must still name it and not the
  // root.
  click_on("cd here");
  const std::optional<std::string> line = injected();
  ASSERT_TRUE(line) << box();
  EXPECT_NE(line->find("cd "), std::string::npos) << *line;
  EXPECT_NE(line->find((root_ / "folder").string()), std::string::npos) << *line;
}

TEST_F(HudClicks, TheTitleDragsTheBoxAndBack) {
  const render::Rect start = hud_->panel().rect;
  const int x = start.x + 5, y = start.y;
  // Press, motion and release arrive as one batch, with 32 marking motion with the left button
  // held. The box starts at the top right, so it is dragged left and down, where there is room.
  send(sgr(0, x, y) + sgr(32, x - 30, y + 8) + sgr(0, x - 30, y + 8, false));
  // The box moves by the pointer's travel, not to the pointer: the grab stays five columns in from
  // the left edge, and the size is unchanged.
  EXPECT_EQ(hud_->panel().rect, (render::Rect{static_cast<std::uint16_t>(start.x - 30), static_cast<std::uint16_t>(start.y + 8),
                                              start.width, start.height}));
  EXPECT_TRUE(on_screen("drag title")) << box();
  // The return drag must press where the title is now; pressing at the old spot would miss it.
  send(sgr(0, x - 30, y + 8) + sgr(32, x, y) + sgr(0, x, y, false));
  EXPECT_EQ(hud_->panel().rect, start);
  EXPECT_TRUE(to_shell_.empty());
}

}  // namespace
}  // namespace vantok::playground::documented
