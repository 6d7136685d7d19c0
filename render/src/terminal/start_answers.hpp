#pragma once
// The answers to an event loop's start questions that a probe asked in its
// own exchange, held for the next start on the same terminal, which takes
// them instead of asking again. Dropped when managed input ends: a position
// is true only until something is written.

#include <cstdint>
#include <optional>

#include "vantok/render/cluster_widths.hpp"
#include "vantok/render/geometry.hpp"
#include "vantok/render/mode_states.hpp"

namespace vantok::render {

// Each question asked holds a value: the answer, or none when the terminal
// did not give one (no cursor report). The keyboard flags' answers are held
// with their push (held_keyboard_push.hpp).
struct StartAnswers {
  std::optional<std::optional<Position>> cursor;
  // Kinds the terminal did not measure stay unmeasured.
  std::optional<ClusterWidths> cluster_widths;
  // Modes the terminal did not answer for are absent.
  std::optional<ModeStates> modes{};
};

namespace start_answers {

// Replaces what is held by the answers for the terminal on `fd`.
void keep(int fd, const StartAnswers& answers);
// True when what is held for `fd` answers the cursor (keyboard) question.
bool holds(int fd, bool cursor, bool keyboard, bool cluster_widths = false, bool modes = false);
// Takes one answer held for `fd`, once.
std::optional<std::optional<Position>> take_cursor(int fd);
std::optional<ClusterWidths> take_cluster_widths(int fd);
std::optional<ModeStates> take_mode_states(int fd);
void clear();

}  // namespace start_answers
}  // namespace vantok::render
