#include "doctor/probe.hpp"

namespace vantok::playground::doctor {

// Until the rendering core's capability probe is merged, the terminal is
// not asked: every probe ends as if it had timed out.
GraphicsProbes GraphicsProbes::system() {
  return {
      [](render::RasterBackend, std::chrono::nanoseconds) -> std::expected<RasterSupport, IoError> {
        return std::unexpected(IoError(IoError::Kind::TimedOut));
      },
      [](std::chrono::nanoseconds) -> std::expected<CellPixels, IoError> {
        return std::unexpected(IoError(IoError::Kind::TimedOut));
      },
  };
}

}  // namespace vantok::playground::doctor
