#include "doctor/probe.hpp"

namespace vantok::playground::doctor {

GraphicsProbes GraphicsProbes::system() {
  return {
      [](render::RasterBackend backend, std::chrono::nanoseconds timeout) {
        return render::RasterCapabilities::probe(backend, std::nullopt, timeout);
      },
      [](std::chrono::nanoseconds timeout) { return render::CellPixels::probe(timeout); },
  };
}

}  // namespace vantok::playground::doctor
