#include "vantok/render/park_check.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace vantok::render {
namespace {

// Requests asked in order (the lines a frame moved between its reports, or
// none for a request without reports), then the answers that came, each
// after the rows reported before it.
struct Case {
  const char* name;
  std::vector<std::optional<std::uint16_t>> asked;
  std::vector<std::vector<std::uint16_t>> answers;
  std::optional<ParkCorrection> last;  // what the last answer asks for
  bool waiting;                        // after the answers
};

TEST(ParkCheck, FollowsAFrameTheTerminalMovedDownWhileItReadIt) {
  const std::vector<Case> cases{
      {"nothing moved", {3}, {{5, 8}}, std::nullopt, false},
      // Taller while it read the frame: 4 lines came back above it.
      {"moved down", {3}, {{5, 12}}, ParkCorrection{4, 9}, false},
      // Lower: the last line stayed on the screen's last row.
      {"cut short by a lower window", {20}, {{10, 19}}, std::nullopt, false},
      {"a report missing", {3}, {{12}}, std::nullopt, false},
      // A frame given up after its first report left that one before.
      {"a report left by a frame given up", {3}, {{0, 5, 12}}, ParkCorrection{4, 9}, false},
      {"a request without reports", {std::nullopt}, {{5, 12}}, std::nullopt, false},
      // A frame drew from the park as it was: too late to move it.
      {"a later frame asked", {3, 3}, {{5, 12}}, std::nullopt, true},
      {"the later frame answered", {3, 3}, {{5, 12}, {5, 8}}, std::nullopt, false},
      {"answered before the reports", {3, std::nullopt}, {}, std::nullopt, true},
      {"an answer nobody asked for", {}, {{5, 12}}, std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ParkCheck check;
    for (const auto& moves : c.asked) check.asked(moves);
    std::optional<ParkCorrection> last;
    for (const auto& rows : c.answers) last = check.answered(rows);
    EXPECT_EQ(last, c.last);
    EXPECT_EQ(check.waiting(), c.waiting);
  }
}

TEST(ParkCheck, ForgetsWhatWasAskedBeforeTheTerminalWasGivenAway) {
  ParkCheck check;
  check.asked(3);
  check.forget();
  EXPECT_FALSE(check.waiting());
  EXPECT_EQ(check.answered(std::vector<std::uint16_t>{5, 12}), std::nullopt);
}

}  // namespace
}  // namespace vantok::render
