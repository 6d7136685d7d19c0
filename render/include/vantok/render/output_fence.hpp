#pragma once
// Paces Sixel output to what the terminal can draw. A Sixel frame is far
// larger than the terminal's input buffer, and a terminal draws images as it
// reads them: frames sent back to back keep it drawing old pictures, and a
// frame that starts while the last one is still being drawn shows panels
// half old, half new. So a device-attributes request follows every frame
// with Sixel images, and the next such frame waits for the answer, which the
// terminal gives once it has drawn everything before it. A frame waits at
// most for the time-out; a terminal that never answered by then is not
// waited for again. Its answer is still read whenever it comes: the
// terminal layer counts it as owed (Terminal::ask).

#include <chrono>
#include <cstddef>
#include <optional>

#include "vantok/render/runtime.hpp"

namespace vantok::render {

class OutputFence {
 public:
  static constexpr std::chrono::milliseconds TIMEOUT{1000};

  // A request went out after a frame.
  void sent(Instant now);
  // `replies` device-attributes answers arrived.
  void answered(std::size_t replies);
  // Whether a new Sixel frame must wait at `now`. Once the time-out passed
  // it goes; without any answer so far, the fence turns off for good.
  bool blocks(Instant now);
  // When a waiting frame may go at the latest.
  std::optional<Instant> deadline() const;
  // Requests not answered yet, while the fence is on.
  std::size_t outstanding() const { return off_ ? 0 : outstanding_; }
  bool off() const { return off_; }
  // The terminal was given away and taken back: earlier requests no longer count.
  void forget();

 private:
  std::optional<Instant> until_;
  std::size_t outstanding_ = 0;
  bool heard_ = false;
  bool off_ = false;
};

}  // namespace vantok::render
