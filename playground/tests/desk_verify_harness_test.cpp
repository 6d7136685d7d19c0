// The desk verification's harness on a real desk runtime: moving the focus,
// settling frames and reading the frame as text.

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include <vantok/render/chunk.hpp>
#include <vantok/render/panic.hpp>

#include "desk/verify/harness.hpp"
#include "common/frame_text.hpp"

namespace vantok::playground::desk::verify {
namespace {

using namespace std::chrono_literals;

// Members are initialised from top to bottom, so the clock and the job executor exist before
// set_up receives them, and the runtime is destroyed before either.
struct Harness : ::testing::Test {
  tui::ManualClock clock;
  tui::ManualExecutor jobs;
  DeskRuntime runtime = *set_up(clock, &jobs);
};

TEST_F(Harness, TabUntilFocusedSendsNothingWhenTheKeyHasTheFocusAndNamesTheLastFocusOtherwise) {
  const std::optional<std::string> first(runtime.focused_key());
  ASSERT_TRUE(first);
  const Snapshot before(runtime);
  ASSERT_TRUE(tab_until_focused(runtime, *first));
  EXPECT_EQ(std::optional<std::string>(runtime.focused_key()), first) << "no Tab was pressed";
  EXPECT_FALSE(before.changed(runtime));

  // The throw is caught by hand because the message itself is compared: it must carry both the
  // requested key and the key that holds the focus when the search gives up.
  try {
    (void)tab_until_focused(runtime, "nowhere");
    FAIL() << "an unreachable key must stop the run";
  } catch (const Panic& stop) {
    EXPECT_EQ(stop.message(), "Could not focus nowhere, focus is " + show_focus(runtime.focused_key()));
    EXPECT_TRUE(stop.message().find("Some(\"") != std::string::npos);
  }
  EXPECT_EQ(show_focus(std::nullopt), "None");
}

TEST_F(Harness, AdvanceFramesMovesTheClock33MillisecondsPerStep) {
  const tui::Instant start = clock.now();
  const double uptime = runtime.state().uptime;
  ASSERT_TRUE(advance_frames(runtime, clock, 6));
  // Six steps of 33 ms make 198 ms. The clock is exact, while the uptime below is a double in
  // seconds and is compared with a small tolerance.
  EXPECT_EQ(clock.now() - start, 198ms);
  EXPECT_NEAR(runtime.state().uptime - uptime, 0.198, 1e-9) << "one desk tick per step";
}

TEST_F(Harness, TextHasOneLinePerRowAndSendAndStepDeliversAtOnce) {
  const std::string shown = text(runtime);
  EXPECT_EQ(std::ranges::count(shown, '\n'), 43);
  EXPECT_NE(shown.find("Less noise. More possibility."), std::string::npos);
  ASSERT_TRUE(send_and_step(runtime, DeskMsg{msg::ShowPage{"flows"}}));
  EXPECT_EQ(runtime.state().page, "flows");
}

TEST_F(Harness, FoundTextGivesItsCellAndRegionsReadTheirCells) {
  const render::Position at = where(runtime, "Less noise. More possibility.");
  EXPECT_EQ(symbol_at(runtime, at.x, at.y), "L");
  // The region is ten cells wide and one high: "Less" takes four, the space one and "noise" five,
  // so the full stop in the next cell stays out.
  EXPECT_EQ(text_in(runtime, {at.x, at.y, 10, 1}), "Less noise");
  EXPECT_FALSE(find_text(runtime, "nowhere on the desk"));
  EXPECT_THROW((void)where(runtime, "nowhere on the desk"), Panic);
}

TEST(Checks, AFailedEqualityWritesBothValues) {
  const struct {
    std::function<void()> run;
    std::string report;
  } cases[] = {
      {[] { check_eq(std::optional<std::string>("orbit"), std::optional<std::string>(), "running", "why"); },
       "check failed: running: why\n  left: Some(\"orbit\")\n right: None"},
      {[] { check_eq(Viewport{80, 24}, Viewport{60, 20}, "viewport"); },
       "check failed: viewport\n  left: 80 × 24\n right: 60 × 20"},
      {[] { check_eq(std::optional(DeskModal::NewFlow), std::optional(DeskModal::Commands), "modal"); },
       "check failed: modal\n  left: Some(NewFlow)\n right: Some(Commands)"},
  };
  // ADD_FAILURE lets the loop go on, so one case that does not throw still leaves the others to
  // run. Every report must match in full, line breaks and indents included.
  for (const auto& c : cases) {
    try {
      c.run();
      ADD_FAILURE() << "unequal values must stop the run";
    } catch (const Panic& stop) {
      EXPECT_EQ(stop.message(), c.report);
    }
  }
  EXPECT_NO_THROW(check_eq(1.0, 1.0, "equal"));
}

TEST(FrameText, AWideGlyphIsWrittenOnce) {
  render::Buffer frame(6, 1);
  render::Chunk chunk(frame);
  ASSERT_TRUE(chunk.set_string(0, 0, "a中b", {}));
  // The wide glyph covers two columns, so the text fills 1 + 2 + 1 = 4 of the six cells and two
  // blanks remain. Its second cell must add nothing to the text.
  EXPECT_EQ(row_text(frame.cells()), "a中b  ");
}

}  // namespace
}  // namespace vantok::playground::desk::verify
