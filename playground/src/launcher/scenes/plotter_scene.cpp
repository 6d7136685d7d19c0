// The plotter card: one of the four presets rendered by the plotter, area
// averaged into the preview over a vignette, with 3D material, polar
// shimmer, bloom, orbit markers and a ring on a pulse.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "launcher/scenes/draw_helpers.hpp"
#include "launcher/scenes/scene_frame.hpp"
#include "vantok/render/panic.hpp"

namespace vantok::playground::launcher {
namespace {

// Renders the preset's plot to an image, averages that image to the preview's size and mixes it
// over a vignette. The distance of an averaged pixel from kBackground decides how much of it
// counts as ink; pixels close to it show the vignette. Bloom and the orbit markers come after the
// pixel loop because they build on finished bytes. A pulse's age drives the extra spin, the
// brightness boost and the expanding ring.
constexpr float kBackground[3]{18.0f / 255.0f, 22.0f / 255.0f, 30.0f / 255.0f};

// Half-open: from is included and to is not.
struct Span {
  std::size_t from;
  std::size_t to;
};

// The image rows (or columns) averaged into preview row i of n.
Span source_span(std::size_t i, std::size_t n, std::size_t image) {
  const std::size_t from = std::min(image * i / n, image);
  // At least one image row is taken even when the image is smaller than the preview: with 3 rows
  // for 4, preview rows 0 and 1 both read image row 0. When shrinking 78 rows to 40, preview row 1
  // averages image rows 1 and 2.
  const std::size_t to = std::min(std::max(image * i / n + 1, image * (i + 1) / n), image);
  return {from, to};
}

void bloom(PixelView view) {
  // The copy keeps the input fixed, so pixels already brightened do not feed into their
  // neighbours.
  const PixelBuffer source(view.bytes.begin(), view.bytes.end());
  const auto luminance = [&](std::size_t x, std::size_t y) {
    const std::uint8_t* p = &source[(y * view.width + x) * 3];
    return 0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2];
  };
  // Border pixels are left out so that all eight neighbours exist. Writing y + 1 < height instead
  // of height - 1 avoids unsigned wraparound at height 0.
  for (std::size_t y = 1; y + 1 < view.height; ++y) {
    for (std::size_t x = 1; x + 1 < view.width; ++x) {
      float sum[3]{};
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          if (dx == 0 && dy == 0) continue;
          // Adding -1 to an unsigned value wraps, but the sum still comes out as x - 1 because x
          // is at least 1.
          const std::size_t nx = x + dx;
          const std::size_t ny = y + dy;
          const float lum = luminance(nx, ny);
          if (!(lum > 105.0f)) continue;
          // Weight grows from 0 at luminance 105 to 0.2 for direct and 0.05 for diagonal
          // neighbours at 255. Eight white neighbours therefore sum to 255 per channel, adding
          // about 71 to the pixel.
          const float k = (lum - 105.0f) / 150.0f * (dx == 0 || dy == 0 ? 0.2f : 0.05f);
          const std::uint8_t* n = &source[(ny * view.width + nx) * 3];
          for (int c = 0; c < 3; ++c) sum[c] += n[c] * k;
        }
      }
      if (sum[0] + sum[1] + sum[2] > 1.0f) {
        std::uint8_t* p = view.at(x, y);
        for (int c = 0; c < 3; ++c) p[c] = channel_byte(p[c] + 0.28f * sum[c]);
      }
    }
  }
}

}  // namespace

PlotSize plot_image_size(std::size_t width, std::size_t height) {
  if (height < 40 && width < 80) {
    return {static_cast<std::uint32_t>(std::max<std::size_t>(2 * width, 1)),
            static_cast<std::uint32_t>(std::max<std::size_t>(2 * height, 1))};
  }
  // One factor for both axes keeps the proportions, limited by the 158 × 78 frame and by doubling.
  // A 200 × 100 preview gets 0.78 and so a 156 × 78 image; the inner floors avoid dividing by
  // zero.
  const double k = std::min({158.0 / static_cast<double>(std::max<std::size_t>(width, 1)),
                             78.0 / static_cast<double>(std::max<std::size_t>(height, 1)), 2.0});
  return {static_cast<std::uint32_t>(std::clamp(std::round(static_cast<double>(width) * k), 1.0, 158.0)),
          static_cast<std::uint32_t>(std::clamp(std::round(static_cast<double>(height) * k), 1.0, 78.0))};
}

void render_plotter_scene(const ScenePreviews& previews, const SceneFrame& frame) {
  if (previews.presets.empty()) vantok::panic("the launcher has no plot presets");
  const std::size_t index = frame.variant;
  const PlotPreset& preset = previews.presets[index];
  const bool pulse = frame.pulse_active(2.2);
  const float dt = frame.dtf();
  const float t = frame.t;
  // The extra turn eases from 0 towards 2.4 radians, while the boost starts at 1 and decays.
  const float spin = pulse ? 2.4f * (1.0f - std::exp(-2.3f * dt)) : 0.0f;
  const float boost = pulse ? std::exp(-1.9f * dt) : 0.0f;
  double angle = 0.0;
  if (preset.is_3d) {
    // The angle is brought into one turn; fmod may return a negative value, which the next step
    // lifts by a full circle. Flat plots keep 0.
    angle = std::fmod(0.68 * frame.time + spin, 2.0 * std::numbers::pi);
    if (angle < 0.0) angle += 2.0 * std::numbers::pi;
  }
  const std::size_t w = frame.width();
  const std::size_t h = frame.height();
  const PlotSize size = plot_image_size(w, h);
  // A plot that cannot be drawn leaves the backdrop alone.
  const auto image = preset.plot->render(preset.bounds, size.width, size.height, angle);
  const float aspect = static_cast<float>(w) / static_cast<float>(h);

  for (std::size_t y = 0; y < h; ++y) {
    const Span rows = source_span(y, h, size.height);
    const float dv = frame.v(y) - 0.5f;
    for (std::size_t x = 0; x < w; ++x) {
      const float du = frame.u(x) - 0.5f;
      const float vig = std::exp(-1.35f * ((1.45f * du) * (1.45f * du) + (1.65f * dv) * (1.65f * dv)));
      const float background[3]{0.03f + 0.032f * vig + 0.015f * boost * vig,
                                0.044f + 0.056f * vig + 0.028f * boost * vig,
                                0.086f + 0.095f * vig + 0.045f * boost * vig};
      float colour[3]{background[0], background[1], background[2]};
      if (image) {
        const Span columns = source_span(x, w, size.width);
        float mean[3]{};
        for (std::size_t sy = rows.from; sy < rows.to; ++sy) {
          for (std::size_t sx = columns.from; sx < columns.to; ++sx) {
            const render::Rgb s = image->pixel(static_cast<std::uint32_t>(sx), static_cast<std::uint32_t>(sy));
            mean[0] += s.r;
            mean[1] += s.g;
            mean[2] += s.b;
          }
        }
        const float count = static_cast<float>((rows.to - rows.from) * (columns.to - columns.from));
        for (float& c : mean) c = count > 0.0f ? c / count / 255.0f : 0.0f;
        const float d = std::min(std::abs(mean[0] - kBackground[0]) + std::abs(mean[1] - kBackground[1]) +
                                     std::abs(mean[2] - kBackground[2]),
                                 1.0f);
        // Differences under 0.025 count as background. Above that m climbs to 1 at 0.205, so 0.115
        // mixes ink and vignette half and half.
        if (d >= 0.025f) {
          const float m = std::clamp((d - 0.025f) / 0.18f, 0.0f, 1.0f);
          const float gain = 1.0f + 0.16f * m + 0.22f * boost * m;
          float ink[3]{mean[0] * gain, mean[1] * gain, mean[2] * gain};
          // The material needs m above 0.35, which keeps it off the faint edges of the drawing.
          if (preset.is_3d && !preset.bloom && m > 0.35f) {
            const float lum = std::clamp(0.25f * mean[0] + 0.55f * mean[1] + 0.2f * mean[2], 0.0f, 1.0f);
            // Preset 0 keeps its own hues and is tinted by brightness, whereas the others have
            // their colour rebuilt from luminance alone.
            if (index == 0) {
              const float s = std::clamp((lum - 0.42f) / 0.45f, 0.0f, 1.0f);
              ink[0] = ink[0] * (0.76f + 0.52f * s) + 0.08f * s;
              ink[1] = ink[1] * (0.86f + 0.24f * s) + 0.04f * s;
              ink[2] = ink[2] * (1.06f - 0.04f * s);
            } else {
              const float s = std::clamp((lum - 0.36f) / 0.48f, 0.0f, 1.0f);
              ink[0] = (0.45f + 0.65f * lum) * (0.34f + 0.72f * s);
              ink[1] = (0.45f + 0.62f * lum) * (0.28f + 0.56f * s);
              ink[2] = (0.5f + 0.58f * lum) * (0.88f - 0.36f * s);
            }
          }
          // Shading is exactly 1 where the vignette is 1 and sinks to about 0.93 as it fades out.
          const float shade = 0.84f + 0.16f * (0.58f + 0.42f * vig);
          for (int k = 0; k < 3; ++k) colour[k] = (background[k] * (1.0f - m) + ink[k] * m) * shade;
          if (!preset.is_3d && m > 0.35f) {
            const float theta = std::atan2(dv, aspect * du);
            // The whole factor 2 gives two bright lobes and lets the wave close where atan2 jumps.
            // Cubing it below narrows the lobes.
            const float wave = 0.5f + 0.5f * std::sin(2.0f * theta - 2.6f * t);
            const float sh = wave * wave * wave * (0.24f + 0.35f * boost);
            colour[0] += 0.3f * sh;
            colour[1] += 0.24f * sh;
            colour[2] += 0.36f * sh;
          }
        }
      }
      if (pulse) {
        // The ring spreads from 0.05 to 0.9 over 2.2 s, and its fade hits zero at the same moment.
        const float radius = 0.05f + 0.85f * std::pow(dt / 2.2f, 0.75f);
        const float fade = 1.0f - dt / 2.2f;
        const float d = (std::hypot(1.15f * du, dv) - radius) / 0.042f;
        const float e = 0.38f * fade * fade * std::exp(-d * d);
        colour[0] += 0.45f * e;
        colour[1] += 0.72f * e;
        colour[2] += e;
      }
      std::uint8_t* p = frame.view.at(x, y);
      for (int k = 0; k < 3; ++k) p[k] = unit_byte(colour[k]);
    }
  }

  // Bloom runs before the markers are added, so their glow is not spread again.
  if (preset.bloom && w > 3 && h > 3) bloom(frame.view);
  if (!preset.is_3d && w >= 8 && h >= 8) {
    const float marker_aspect = std::max(aspect, 0.8f);
    const float phi = spin + 1.35f * t;
    // This radius traces a heart-shaped curve, from 0.44 at angle 0 down to 0 at pi, where the
    // marker touches (0.42, 0.5). Dividing the x offset by the aspect keeps the shape from
    // stretching in wide previews.
    const float k = 0.22f * (1.0f + std::cos(phi));
    add_glow(frame.view, 0.42f + std::cos(phi) * k / marker_aspect, 0.5f - std::sin(phi) * k, 0.065f,
             pack_rgb(150, 236, 255), 0.85f);
    const float psi = -1.85f * t;
    // Three petals: a negative radius carries the marker through the centre to the opposite side.
    const float rho = 0.25f * std::sin(3.0f * psi);
    add_glow(frame.view, 0.42f + std::cos(psi) * rho / marker_aspect, 0.5f - rho * std::sin(psi), 0.055f,
             pack_rgb(255, 196, 118), 0.78f);
  }
}

}  // namespace vantok::playground::launcher
