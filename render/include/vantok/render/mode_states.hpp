#pragma once
// What a terminal says its modes are (DECRQM, `CSI ? n $ p` and `CSI n $ p`,
// answered `CSI ? n ; state $ y`), asked along with a probe's other
// questions, so that a program can later put back what it found.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vantok::render {

// A mode as DECRQM names it: a DEC private one, or an ANSI one.
struct ModeQuery {
  std::uint16_t number = 0;
  bool ansi = false;
  friend bool operator==(const ModeQuery&, const ModeQuery&) = default;
};

// The answer's state, as the terminal sends it.
enum class ModeState : std::uint8_t { Unknown = 0, Set = 1, Reset = 2, AlwaysSet = 3, AlwaysReset = 4 };

struct ModeStates {
  // In the order answered; a mode answered twice keeps its first answer.
  std::vector<std::pair<ModeQuery, ModeState>> answers;
  // The settings that are no modes, asked along with any mode: the
  // conformance level and the cursor style as DECRQSS answers them
  // ("63;1\"p", "2 q"), and the special colours (OSC 5) by number. Absent
  // or empty where the terminal gave no valid answer.
  std::optional<std::string> conformance;
  std::optional<std::string> cursor_style;
  std::vector<std::pair<std::uint8_t, std::string>> special_colours;

  // Unknown when the terminal did not answer.
  ModeState state(ModeQuery mode) const {
    for (const auto& [asked, answer] : answers) {
      if (asked == mode) return answer;
    }
    return ModeState::Unknown;
  }
  // The answers a probe asked along for the terminal on standard input
  // (StartQueries::modes), taken once; none when no probe asked.
  static std::optional<ModeStates> take();

  friend bool operator==(const ModeStates&, const ModeStates&) = default;
};

}  // namespace vantok::render
