#pragma once
// Runs a child program on a pseudo terminal behind the user's terminal: the
// child's output passes through nearly unchanged, the user's keys and mouse
// reach the child, and the handler draws over the child's screen at quiet
// points of its output.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "vantok/overlay/overlay_handler.hpp"
#include "vantok/overlay/overlay_options.hpp"
#include "vantok/render/io_error.hpp"
#include "vantok/render/channel.hpp"

namespace vantok::overlay {

using InjectedInput = render::ChannelReceiver<std::string>;

class OverlaySession {
 public:
  // Bytes of child output processed at once.
  static constexpr std::size_t kOutputCapacity = 65536;
  // Typed bytes held while the child is behind: a paste of tens of megabytes
  // waits whole for it. Past this, typed bytes are dropped (with a warning in
  // the log) until the child has taken what is held; the hot key still works.
  static constexpr std::size_t kInputCapacity = std::size_t{64} << 20;

  // Runs on standard input and output until the child's output ends or the
  // hot key is pressed. The child's exit code when a given command ended by
  // itself; 0 for the default shell or the hot key. `input` is typed into the
  // child as if the user had typed it.
  static std::expected<std::uint32_t, IoError> run(OverlayOptions options, OverlayHandler& handler,
                                                   std::optional<InjectedInput> input = std::nullopt);
};

}  // namespace vantok::overlay
