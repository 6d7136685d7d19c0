// A box drawn in the top right corner over a child whose prompt stands below
// it: output that changes no cell of the box passes by it, with neither an
// erase before nor a repaint after; output that writes into it, scrolls or
// clears repaints it. The host stream is read back on the VT oracle.

#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "support/session_terminal.hpp"
#include "vantok/overlay/overlay_session.hpp"
#include "vantok/test_support/vt_screen.hpp"

namespace vantok::overlay {
namespace {

using testing::SessionTerminal;

constexpr std::uint16_t kColumns = 80;
constexpr std::uint16_t kRows = 24;
constexpr render::Rect kBox{72, 0, 8, 3};
constexpr std::string_view kBoxRows[] = {"+------+", "| box  |", "+------+"};

// Draws the box once, and again only after a clear: as the HUD does, it
// tells the session where it stands.
class BoxHandler : public OverlayHandler {
 public:
  void invalidate() override { shown_ = false; }
  void clear(const OverlayFrame& frame, std::string& out) override {
    was_shown_ = shown_;
    if (shown_) frame.repaint_area(kBox, out);
    shown_ = false;
  }
  std::optional<render::Rect> drawn_area() const override {
    if (!shown_) return std::nullopt;
    return kBox;
  }
  void clear_dropped() override { shown_ = was_shown_; }
  std::expected<void, IoError> tick(const OverlayFrame&, std::string& out) override {
    if (shown_) return {};
    for (std::uint16_t y = 0; y < kBox.height; ++y) {
      fmt::format_to(std::back_inserter(out), "\x1b[{};{}H{}", kBox.y + y + 1, kBox.x + 1, kBoxRows[y]);
    }
    shown_ = true;
    return {};
  }

 private:
  bool shown_ = false;
  bool was_shown_ = false;
};

std::expected<std::uint32_t, IoError> run_box(const std::string& script) {
  BoxHandler handler;
  auto options = OverlayOptions::defaults().with_command({"sh", "-c", script});
  options.mouse_capture = true;
  return OverlaySession::run(std::move(options), handler);
}

// The screen the terminal shows after the whole host stream.
test_support::VtScreen screen_of(const std::string& host) {
  test_support::VtScreen vt(kRows, kColumns);
  vt.feed(host);
  return vt;
}

void expect_box_intact(const test_support::VtScreen& vt) {
  for (std::uint16_t y = 0; y < kBox.height; ++y) {
    std::string row = vt.row_text(y);
    row.resize(kColumns, ' ');
    EXPECT_EQ(row.substr(kBox.x), kBoxRows[y]) << "row " << y;
  }
}

// Whether `bytes` erase or draw the box.
bool touches_box(std::string_view bytes) {
  return bytes.find(kBoxRows[1]) != std::string_view::npos ||
         bytes.find(fmt::format("\x1b[{};{}H\x1b[{}X", kBox.y + 1, kBox.x + 1, kBox.width)) != std::string_view::npos;
}

// The screen filled, then "READY" on the last row: the prompt below the box.
constexpr std::string_view kFill = "seq 1 30; ";

TEST(SessionEcho, TypedKeysEchoedBelowTheBoxCostTheirEchoAlone) {
  SessionTerminal terminal([] { return run_box(std::string(kFill) + "printf READY; exec cat"); });
  ASSERT_TRUE(terminal.wait_until([](const std::string& host) {
    return host.find("READY") != std::string::npos && host.find(kBoxRows[2]) != std::string::npos;
  })) << ::testing::PrintToString(terminal.host());
  while (terminal.pump(200)) {
  }
  const std::size_t from = terminal.host().size();
  for (const char key : std::string_view("abc")) {
    terminal.send(std::string(1, key));
    ASSERT_TRUE(terminal.wait_until([&](const std::string& host) { return host.find(key, from) != std::string::npos; }));
    while (terminal.pump(100)) {
    }
  }
  // The terminal's own echo of each key, and nothing around it.
  EXPECT_EQ(terminal.host().substr(from), "abc");
  const auto vt = screen_of(terminal.host());
  expect_box_intact(vt);
  EXPECT_EQ(vt.row_text(kRows - 1), "READYabc");
  terminal.send("\x1d");
  EXPECT_EQ(terminal.wait_exit(), 0) << terminal.error();
}

struct BatchCase {
  const char* name;
  // printf's format, once the test's Enter is read.
  const char* output;
  bool repaints;
  // A row of the screen afterwards and its text; -1: none checked.
  int row;
  std::string text;
  // printf's format before the Enter is read, after "READY".
  const char* before = "";
};

void PrintTo(const BatchCase& c, std::ostream* os) { *os << c.name; }

class SessionBatch : public ::testing::TestWithParam<BatchCase> {};

TEST_P(SessionBatch, RepaintsTheBoxOnlyWhereTheBatchReachedIt) {
  const BatchCase& c = GetParam();
  SessionTerminal terminal([&] {
    return run_box(std::string(kFill) + "stty -echo; printf 'READY" + c.before + "'; read x; printf '" + c.output +
                   "'; printf '\\033[24;70HEND'; sleep infinity");
  });
  ASSERT_TRUE(terminal.wait_until([](const std::string& host) {
    return host.find("READY") != std::string::npos && host.find(kBoxRows[2]) != std::string::npos;
  })) << ::testing::PrintToString(terminal.host());
  while (terminal.pump(200)) {
  }
  const std::size_t from = terminal.host().size();
  terminal.send("\r");
  ASSERT_TRUE(terminal.wait_for("END")) << ::testing::PrintToString(terminal.host());
  while (terminal.pump(200)) {
  }
  const std::string batch = terminal.host().substr(from);
  EXPECT_EQ(touches_box(batch), c.repaints) << ::testing::PrintToString(batch);
  const auto vt = screen_of(terminal.host());
  expect_box_intact(vt);
  if (c.row >= 0) {
    EXPECT_EQ(vt.row_text(c.row), c.text);
  }
  terminal.send("\x1d");
  EXPECT_EQ(terminal.wait_exit(), 0) << terminal.error();
}

INSTANTIATE_TEST_SUITE_P(
    Batches, SessionBatch,
    ::testing::Values(BatchCase{"below_the_box", "\\033[24;10Hxyz", false, 23,
                                "READY    xyz" + std::string(57, ' ') + "END"},
                      BatchCase{"left_of_the_box", "\\033[2;1Hleft", false, 1, "left" + std::string(68, ' ') + "| box  |"},
                      BatchCase{"into_the_box", "\\033[2;75HX", true, -1, ""},
                      BatchCase{"erase_a_box_row", "\\033[2;1H\\033[K", true, 1, std::string(72, ' ') + "| box  |"},
                      BatchCase{"delete_a_character_on_a_box_row", "\\033[3;1H\\033[P", true, -1, ""},
                      BatchCase{"scroll", "\\n\\n", true, 20, "30"},
                      BatchCase{"clear", "\\033[2J", true, 5, ""},
                      // Starts in the child's insert mode and ends it, writing into the box: the
                      // erase before the batch gives the terminal back the insert mode the batch
                      // started in, not the one it ends in.
                      BatchCase{"insert_mode_ended_in_the_box", "**\\033[4l\\033[2;75HX", true, 4, "A**AAAAAAAAA",
                                "\\033[5;1H\\033[2KAAAAAAAAAA\\033[5;2H\\033[4h"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vantok::overlay
