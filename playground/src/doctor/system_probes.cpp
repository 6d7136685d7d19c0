#include <charconv>
#include <memory>
#include <optional>

#include "doctor/probe.hpp"
#include "common/environment.hpp"
#include "vantok/render/raster_probe_each.hpp"

namespace vantok::playground::doctor {
namespace {

// A test seam: tests that drive the executable on a loaded machine set
// VANTOK_TEST_PROBE_TIMEOUT_MS (1 to 600000) to give every probe that
// deadline instead of the one asked for; an answered probe ends with its
// answer either way.
std::optional<std::chrono::nanoseconds> test_probe_timeout() {
  const std::optional<std::string> text = ProcessEnvironment().text("VANTOK_TEST_PROBE_TIMEOUT_MS");
  if (!text) return std::nullopt;
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
  if (error != std::errc() || end != text->data() + text->size() || value == 0 || value > 600'000) return std::nullopt;
  return std::chrono::milliseconds(value);
}

}  // namespace

std::chrono::nanoseconds probe_deadline(std::chrono::nanoseconds asked) { return test_probe_timeout().value_or(asked); }

GraphicsProbes GraphicsProbes::system(render::StartQueries start) {
  const std::optional<std::chrono::nanoseconds> seam = test_probe_timeout();
  // Kitty and Sixel, asked for one after the other, are answered by one
  // exchange: the first asks both.
  auto each = std::make_shared<std::optional<render::RasterAnswers>>();
  return {
      [seam, start, each](render::RasterBackend backend, std::chrono::nanoseconds timeout) -> ProtocolAnswer {
        if (backend == render::RasterBackend::Auto) {
          auto found = render::RasterCapabilities::probe(backend, std::nullopt, seam.value_or(timeout), start);
          const bool advertised = found.has_value();
          return {std::move(found), advertised};
        }
        if (!*each) *each = render::probe_each_raster(std::nullopt, seam.value_or(timeout), start);
        const render::RasterAnswers& a = **each;
        return backend == render::RasterBackend::Kitty ? ProtocolAnswer{a.kitty, a.kitty_advertised}
                                                       : ProtocolAnswer{a.sixel, a.sixel_advertised};
      },
      [seam](std::chrono::nanoseconds timeout) { return render::CellPixels::probe(seam.value_or(timeout)); },
  };
}

}  // namespace vantok::playground::doctor
