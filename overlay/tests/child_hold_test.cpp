// A child that keeps a cursor saved or a synchronized update open holds the
// overlay back until a deadline, on a clock that stands still until the test
// moves it; the box then draws, and a new size repaints, without taking the
// child's saved cursor: what the child writes afterwards lands as on the
// terminal alone (the VT oracle fed with the child's bytes).

#include <atomic>
#include <chrono>
#include <memory>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "session/session_schedule.hpp"
#include "vantok/overlay/overlay_session.hpp"
#include "vantok/render/clock.hpp"
#include "vantok/render/text.hpp"
#include "vantok/test_support/thread_terminal.hpp"
#include "vantok/test_support/vt_screen.hpp"

namespace vantok::overlay::child_hold_test {
namespace {

using test_support::VtScreen;
using ThreadTerminal = test_support::ThreadTerminal<std::expected<std::uint32_t, IoError>>;

constexpr std::string_view kBox = "[BOX]";

// Draws the box on the first row at every tick.
class BoxHandler : public OverlayHandler {
 public:
  std::atomic<bool> resized = false;
  void on_resize() override { resized = true; }
  std::expected<void, IoError> tick(const OverlayFrame&, std::string& out) override {
    out += fmt::format("\x1b[1;70H\x1b[7m{}\x1b[m", kBox);
    return {};
  }
};

enum class Repaint { None, ResizeAfterTheDeadline, ResizeDuringTheHold };

struct HoldCase {
  const char* name;
  // What the child writes first (it holds the overlay back), then after a
  // key; as the terminal reads them.
  std::string setup;
  std::string after;
  Repaint repaint;
};

void PrintTo(const HoldCase& c, std::ostream* os) { *os << c.name; }

// A printf argument writing `bytes`.
std::string printf_of(std::string_view bytes) {
  std::string s;
  for (const char c : bytes) s += fmt::format("\\{:03o}", static_cast<unsigned char>(c));
  return s;
}

constexpr winsize kWider{30, 100, 0, 0};

class ChildHold : public ::testing::TestWithParam<HoldCase> {};

TEST_P(ChildHold, TheBoxDrawsAfterTheDeadlineAndTheChildKeepsItsSavedCursor) {
  const HoldCase& c = GetParam();
  const std::string script = "stty -echo; printf '" + printf_of(c.setup) + "READY'; read x; printf '" +
                             printf_of(c.after) + "DONE'; read x";
  render::ManualClock clock;
  BoxHandler handler;
  ThreadTerminal terminal([&] {
    auto options = OverlayOptions::defaults().with_command({"sh", "-c", script});
    options.clock = std::make_shared<const render::ManualClock>(clock);
    return OverlaySession::run(std::move(options), handler);
  });
  ASSERT_TRUE(terminal.wait_for("READY")) << ::testing::PrintToString(terminal.host());
  const std::size_t ready = terminal.host().find("READY");
  EXPECT_EQ(terminal.host().find(kBox, ready), std::string::npos) << "drawn while the child holds";

  if (c.repaint == Repaint::ResizeDuringTheHold) {
    terminal.resize(kWider);
    // The session took the new size before the clock moves.
    for (int i = 0; i < 2000 && !handler.resized; ++i) terminal.pump(5);
    ASSERT_TRUE(handler.resized);
  }
  clock.advance(SessionSchedule::kChildHold);
  // A key the child reads as part of its line wakes the session.
  terminal.send(" ");
  const bool boxed = terminal.wait_until(
      [&](const std::string& host) { return host.find(kBox, ready) != std::string::npos; },
      std::chrono::seconds(5));
  ASSERT_TRUE(boxed) << "no box after the deadline: " << ::testing::PrintToString(terminal.host().substr(ready));
  if (c.repaint == Repaint::ResizeAfterTheDeadline) {
    const std::size_t before = terminal.host().size();
    terminal.resize(kWider);
    ASSERT_TRUE(terminal.wait_until([&](const std::string& host) { return host.find(kBox, before) != std::string::npos; },
                                    std::chrono::seconds(5)));
  }
  terminal.send("\r");
  ASSERT_TRUE(terminal.wait_for("DONE")) << ::testing::PrintToString(terminal.host());
  terminal.send("\r");
  const auto result = terminal.wait_exit();
  ASSERT_TRUE(result && *result) << terminal.host();
  EXPECT_EQ(**result, 0u);

  // The terminal alone, given the child's bytes (a space read into the line).
  const int rows = c.repaint == Repaint::None ? 24 : kWider.ws_row;
  const int columns = c.repaint == Repaint::None ? 80 : kWider.ws_col;
  VtScreen alone(24, 80);
  alone.feed(c.setup + "READY");
  if (c.repaint != Repaint::None) alone.resize(rows, columns);
  alone.feed(c.after + "DONE");
  VtScreen overlaid(24, 80);
  const std::string& host = terminal.host();
  const std::size_t resized = c.repaint == Repaint::None ? std::string::npos : host.find("\x1b[?2026h", ready);
  overlaid.feed(host.substr(0, resized));
  if (resized != std::string::npos) {
    overlaid.resize(rows, columns);
    overlaid.feed(host.substr(resized));
  }
  // A pseudo terminal repaints nothing: the session put the screen back.
  if (resized != std::string::npos) {
    EXPECT_NE(host.find("READY", resized), std::string::npos) << render::text::escape_debug(host.substr(ready));
  }
  // The box's row aside.
  for (int y = 1; y < rows; ++y) {
    EXPECT_EQ(overlaid.row_text(y), alone.row_text(y)) << "row " << y << "\n"
                                                       << render::text::escape_debug(host.substr(ready));
  }
}

const std::string kSaved = "\x1b[5;10H\x1b" "7\x1b[8;1Hheld";
const std::string kSavedAfter = "\x1b" "8back";
const std::string kOpen = "\x1b[5;10H\x1b[?2026hheld";
const std::string kOpenAfter = "\x1b[?2026lback";

INSTANTIATE_TEST_SUITE_P(
    Holds, ChildHold,
    ::testing::Values(HoldCase{"saved_cursor", kSaved, kSavedAfter, Repaint::None},
                      HoldCase{"saved_cursor_resize_after_the_deadline", kSaved, kSavedAfter,
                               Repaint::ResizeAfterTheDeadline},
                      HoldCase{"saved_cursor_resize_during_the_hold", kSaved, kSavedAfter,
                               Repaint::ResizeDuringTheHold},
                      HoldCase{"open_update", kOpen, kOpenAfter, Repaint::None},
                      HoldCase{"open_update_resize_after_the_deadline", kOpen, kOpenAfter,
                               Repaint::ResizeAfterTheDeadline},
                      HoldCase{"open_update_resize_during_the_hold", kOpen, kOpenAfter,
                               Repaint::ResizeDuringTheHold}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vantok::overlay::child_hold_test
