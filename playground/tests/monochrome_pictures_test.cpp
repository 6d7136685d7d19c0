// The clockwork and the jellyfish drawn for a terminal that writes no
// colours: the same picture as in colour, each half-block dot lit by its
// brightness alone. The dark background stays empty, the brightest parts are
// solid, and nothing carries a colour the terminal would drop.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "clockwork/demo.hpp"
#include "jellyfish/app.hpp"
#include "vantok/render/buffer.hpp"

namespace vantok::playground {
namespace {

constexpr std::uint16_t kWidth = 60;
constexpr std::uint16_t kHeight = 20;

// A picture of kWidth x kHeight cells, drawn in colour or not.
using DrawPicture = std::function<render::Buffer(bool monochrome)>;

render::Buffer clockwork_picture(bool monochrome) {
  clockwork::ClockworkDemo demo;
  demo.clean = true;  // no status bar: every row is picture
  demo.machine.time = 30.0;
  demo.monochrome = monochrome;
  render::Buffer buffer(kWidth, kHeight);
  render::Chunk chunk(buffer);
  EXPECT_TRUE(demo.draw(chunk));
  return buffer;
}

render::Buffer jellyfish_picture(bool monochrome) {
  jellyfish::JellyfishApp app;
  app.time = 8.0;
  app.monochrome = monochrome;
  render::Buffer buffer(kWidth, kHeight);
  render::Chunk chunk(buffer);
  EXPECT_TRUE(app.draw(chunk));
  return buffer;
}

float luminance(const render::Color& c) {
  const render::Rgb v = c.rgb_value();
  return (0.2126f * v.r + 0.7152f * v.g + 0.0722f * v.b) / 255.0f;
}

// The upper and lower dot's colours of a half-block cell of a coloured picture.
std::pair<render::Color, render::Color> coloured_halves(const render::Cell& cell) {
  const render::Style& style = cell.content.style;
  const render::Color fg = style.foreground().value_or(render::Color::Reset);
  const render::Color bg = style.background().value_or(render::Color::Reset);
  const std::string glyph = cell.content.symbol_text();
  if (glyph == "▄") return {bg, fg};
  if (glyph == "█") return {fg, fg};
  return {fg, bg};
}

// Whether the upper and lower dot of a cell of a monochrome picture are lit.
std::pair<bool, bool> lit_halves(const render::Cell& cell) {
  const std::string glyph = cell.content.symbol_text();
  return {glyph == "▀" || glyph == "█", glyph == "▄" || glyph == "█"};
}

TEST(MonochromePictures, DotsAreLitByBrightnessAndTheBackgroundStaysEmpty) {
  const struct {
    const char* name;
    DrawPicture draw;
  } pictures[] = {{"clockwork", clockwork_picture}, {"jellyfish", jellyfish_picture}};
  for (const auto& picture : pictures) {
    SCOPED_TRACE(picture.name);
    const render::Buffer coloured = picture.draw(false);
    const render::Buffer mono = picture.draw(true);
    std::size_t dark = 0, bright = 0, lit = 0;
    // Mid-tone dots by luminance, in steps of 1/40: how many, how many lit.
    std::map<int, std::pair<std::size_t, std::size_t>> mid;
    for (std::uint16_t y = 0; y < kHeight; ++y) {
      for (std::uint16_t x = 0; x < kWidth; ++x) {
        const render::Cell& cell = mono.cell(x, y);
        const std::string glyph = cell.content.symbol_text();
        ASSERT_TRUE(glyph == " " || glyph == "▀" || glyph == "▄" || glyph == "█") << glyph << " at " << x << "," << y;
        const std::optional<render::Color> fg = cell.content.style.foreground();
        const std::optional<render::Color> bg = cell.content.style.background();
        EXPECT_FALSE(fg && fg->is_rgb()) << x << "," << y;
        EXPECT_FALSE(bg && bg->is_rgb()) << x << "," << y;
        const auto [upper, lower] = coloured_halves(coloured.cell(x, y));
        const auto [upper_lit, lower_lit] = lit_halves(cell);
        for (const auto& [colour, on] : {std::pair{upper, upper_lit}, std::pair{lower, lower_lit}}) {
          // Margins around the thresholds: the colours are the dots' means rounded to bytes.
          if (luminance(colour) < 0.07f) {
            ++dark;
            EXPECT_FALSE(on) << "a dark dot lit at " << x << "," << y;
          } else if (luminance(colour) > 0.47f) {
            ++bright;
            EXPECT_TRUE(on) << "a bright dot left out at " << x << "," << y;
          } else if (luminance(colour) > 0.12f && luminance(colour) < 0.40f) {
            auto& [dots, lit_dots] = mid[static_cast<int>(luminance(colour) * 40)];
            ++dots;
            lit_dots += on ? 1 : 0;
          }
          lit += on ? 1 : 0;
        }
      }
    }
    // The picture has both: a background (a third of its dots at least), and a subject lit in part.
    EXPECT_GT(3 * dark, 2 * std::size_t{kWidth} * kHeight);
    EXPECT_GT(lit, 50U);
    // Mid tones are dithered: dots of about the same brightness are lit in
    // part, not all or none as one threshold would have them.
    int mixed = 0;
    for (const auto& [step, count] : mid) mixed += count.first >= 6 && count.second > 0 && count.second < count.first;
    EXPECT_GE(mixed, 3) << "of " << mid.size() << " mid-tone steps";
  }
}

}  // namespace
}  // namespace vantok::playground
