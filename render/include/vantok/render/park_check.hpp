#pragma once
// Checks where an inline frame parked against where the terminal says it
// stands. A frame drawn down from its first line goes back there by the
// position it saved there. A terminal made taller while it reads the frame
// may take lines back from its scrollback (xterm and tmux do, measured): the
// frame and the cursor move down with them, the saved position does not, and
// the next frame would be drawn over the lines taken back. So such a frame
// has the terminal report the cursor's row where it saves it and on its last
// line, and a device-attributes request follows (Terminal::ask): when the two
// rows lie further apart than the frame moved, the park lies that much above
// the frame's first line.

#include <cstdint>
#include <deque>
#include <optional>
#include <span>

namespace vantok::render {

// How far the park lies above the frame's first line, and that line's row.
struct ParkCorrection {
  std::uint16_t down = 0;
  std::uint16_t first_row = 0;
  friend bool operator==(const ParkCorrection&, const ParkCorrection&) = default;
};

class ParkCheck {
 public:
  // A device-attributes request went out after a frame; `moves`: the lines
  // between the two cursor reports the frame wrote, when it wrote them.
  void asked(std::optional<std::uint16_t> moves) { asked_.push_back(moves); }
  // The answer to the oldest request came, after the rows reported since the
  // last answer. A correction only for the last request asked: a frame drawn
  // after it started from the park as it was.
  std::optional<ParkCorrection> answered(std::span<const std::uint16_t> rows);
  // A request with reports still unanswered.
  bool waiting() const;
  // The terminal was given away and taken back: nothing asked counts.
  void forget() { asked_.clear(); }

 private:
  std::deque<std::optional<std::uint16_t>> asked_;
};

}  // namespace vantok::render
