/*
 * Moves the aquarium's scene time forward and draws the sea into a terminal area. update turns the
 * loop's instants into `time`, draw renders the sea at that time and averages blocks of its pixels
 * into canvas dots, and dispatch_event raises `quit`, which should_quit reports. The raster and
 * the canvas are members that are reused from frame to frame.
 */
#include "jellyfish/app.hpp"

#include <algorithm>
#include <cmath>
#include <variant>

#include "common/monochrome_dot.hpp"

namespace vantok::playground::jellyfish {
namespace {

// The longest step of one update: after a pause of 5 s the scene moves on by 0.1 s instead of
// jumping.
constexpr double kMaxFrameSeconds = 0.1;

// Clamped to 0..1 (NaN as 0) and rounded to a byte.
std::uint8_t channel_byte(float average) {
  // The comparison is false for NaN, which therefore becomes 0. With 0.5 the product is 127.5,
  // which rounds to 128.
  const float v = average > 0.0f ? std::min(average, 1.0f) : 0.0f;
  return static_cast<std::uint8_t>(std::lround(v * 255.0f));
}

}  // namespace

bool is_quit_key(const render::KeyEvent& key) {
  if (key.kind != render::KeyEventKind::Press) return false;
  if (key.code.is(render::KeyCode::Kind::Esc)) return true;
  // The character may only be read once the key is known to be one.
  if (!key.code.is(render::KeyCode::Kind::Char)) return false;
  const char32_t c = key.code.character();
  return c == U'q' || (c == U'c' && key.modifiers.contains(render::KeyModifiers::CONTROL));
}

bool is_quit_key(const render::Event& event) {
  const auto* key = std::get_if<render::KeyEvent>(&event);
  return key != nullptr && is_quit_key(*key);
}

render::RenderResult<void> JellyfishApp::dispatch_event(std::span<const render::Event> batch) {
  if (std::any_of(batch.begin(), batch.end(), [](const render::Event& e) { return is_quit_key(e); })) quit = true;
  return {};
}

render::RenderResult<bool> JellyfishApp::update(render::Instant now) {
  // The first update has nothing to measure from; it only records the instant.
  if (last_frame) {
    const std::chrono::duration<double> elapsed = now - *last_frame;
    time += std::min(elapsed.count(), kMaxFrameSeconds);
  }
  last_frame = now;
  return true;
}

render::RenderResult<render::Size> JellyfishApp::draw(render::Chunk& chunk) {
  const std::uint16_t width = chunk.area().width;
  const std::uint16_t height = chunk.area().height;
  // An empty area would give bounds that end at -1.
  if (width == 0 || height == 0) return render::Size{width, height};
  const std::size_t pixels_x = 2 * std::size_t{width};
  // Two sea pixels per column and four per row: an area of 80x28 needs 160x112.
  render_sea(sea, pixels_x, 4 * std::size_t{height}, time);
  canvas.clear();
  canvas.fixed_bounds = true;
  canvas.set_bounds(0, width - 1, 0, height - 1);
  const std::size_t dot_rows = 2 * std::size_t{height};
  for (std::size_t r = 0; r < dot_rows; ++r) {
    // Dot row r averages sea rows 2r and 2r + 1, two pixels wide.
    const ColorF* upper = &sea.pixels[2 * r * pixels_x];
    const ColorF* lower = upper + pixels_x;
    for (std::size_t c = 0; c < width; ++c) {
      std::array<float, 3> average{};
      for (std::size_t k = 0; k < 3; ++k) {
        average[k] = 0.25f * upper[2 * c][k] + 0.25f * upper[2 * c + 1][k] + 0.25f * lower[2 * c][k] +
                     0.25f * lower[2 * c + 1][k];
      }
      const auto x = static_cast<std::int32_t>(c);
      // Sea rows run downwards, canvas y upwards: with 56 dot rows, row 0 goes to y 55.
      const auto y = static_cast<std::int32_t>(dot_rows - 1 - r);
      if (monochrome) {
        if (monochrome_dot_lit(average[0], average[1], average[2], c, r)) canvas.plot_int(x, y);
        continue;
      }
      canvas.plot_int(x, y,
                      render::Color::rgb(channel_byte(average[0]), channel_byte(average[1]), channel_byte(average[2])));
    }
  }
  if (auto drawn = canvas.render(chunk); !drawn) return std::unexpected(drawn.error());
  return render::Size{width, height};
}

}  // namespace vantok::playground::jellyfish
