#pragma once
// The colours a terminal shows for what a program drew, on a terminal whose
// own background is white or black: indexed colours through xterm's
// palette, the default ones as the terminal's own; and how far the text
// stands from its ground, as the web's accessibility guidelines measure it.

#include <vterm.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "vantok/render/style.hpp"
#include "vantok/tui/contrast.hpp"

namespace vantok::playground {

struct TerminalColours {
  const char* name;
  render::Rgb background;
  render::Rgb foreground;
};
inline constexpr TerminalColours kWhiteTerminal{"white background", {255, 255, 255}, {0, 0, 0}};
inline constexpr TerminalColours kBlackTerminal{"black background", {0, 0, 0}, {255, 255, 255}};
inline constexpr std::array<TerminalColours, 2> kBothTerminals{kWhiteTerminal, kBlackTerminal};

// xterm's own 256 colours.
inline render::Rgb xterm_colour(std::uint8_t index) {
  static constexpr std::array<render::Rgb, 16> kSystem{{{0, 0, 0},
                                                        {205, 0, 0},
                                                        {0, 205, 0},
                                                        {205, 205, 0},
                                                        {0, 0, 238},
                                                        {205, 0, 205},
                                                        {0, 205, 205},
                                                        {229, 229, 229},
                                                        {127, 127, 127},
                                                        {255, 0, 0},
                                                        {0, 255, 0},
                                                        {255, 255, 0},
                                                        {92, 92, 255},
                                                        {255, 0, 255},
                                                        {0, 255, 255},
                                                        {255, 255, 255}}};
  if (index < 16) return kSystem[index];
  if (index >= 232) {
    const auto v = static_cast<std::uint8_t>(8 + 10 * (index - 232));
    return {v, v, v};
  }
  static constexpr std::array<std::uint8_t, 6> kLevels{0, 95, 135, 175, 215, 255};
  const int i = index - 16;
  return {kLevels[i / 36], kLevels[(i / 6) % 6], kLevels[i % 6]};
}

inline render::Rgb shown_colour(const VTermColor& colour, bool background, const TerminalColours& terminal) {
  if (background ? VTERM_COLOR_IS_DEFAULT_BG(&colour) : VTERM_COLOR_IS_DEFAULT_FG(&colour)) {
    return background ? terminal.background : terminal.foreground;
  }
  if (VTERM_COLOR_IS_INDEXED(&colour)) return xterm_colour(colour.indexed.idx);
  return {colour.rgb.red, colour.rgb.green, colour.rgb.blue};
}

// A text cell's (text, ground) colours.
inline std::pair<render::Rgb, render::Rgb> shown_pair(const VTermScreenCell& cell, const TerminalColours& terminal) {
  const render::Rgb fg = shown_colour(cell.fg, false, terminal), bg = shown_colour(cell.bg, true, terminal);
  return cell.attrs.reverse ? std::pair{bg, fg} : std::pair{fg, bg};
}

// The (ink, ground) colours of a block of RGBA pixels over the terminal: a
// transparent pixel shows the terminal's background, the colour most
// pixels show is the ground, and each other one is ink. A block of one
// colour is its own ink.
inline std::vector<std::pair<render::Rgb, render::Rgb>> pixel_pairs(std::span<const std::array<std::uint8_t, 4>> pixels,
                                                                    const TerminalColours& terminal) {
  std::map<std::tuple<int, int, int>, std::size_t> counts;
  for (const auto& p : pixels) {
    const render::Rgb rgb = p[3] >= 128 ? render::Rgb{p[0], p[1], p[2]} : terminal.background;
    ++counts[{rgb.r, rgb.g, rgb.b}];
  }
  std::vector<std::pair<render::Rgb, render::Rgb>> pairs;
  if (counts.empty()) return pairs;
  const auto ground = std::ranges::max_element(counts, {}, [](const auto& c) { return c.second; })->first;
  const auto rgb = [](const std::tuple<int, int, int>& c) {
    return render::Rgb{static_cast<std::uint8_t>(std::get<0>(c)), static_cast<std::uint8_t>(std::get<1>(c)),
                       static_cast<std::uint8_t>(std::get<2>(c))};
  };
  for (const auto& [colour, n] : counts) {
    if (colour != ground || counts.size() == 1) pairs.emplace_back(rgb(colour), rgb(ground));
  }
  return pairs;
}

inline double contrast(const std::pair<render::Rgb, render::Rgb>& pair) {
  return tui::contrast_ratio(pair.first, pair.second);
}

// The pair that stands least apart, as "text r,g,b on r,g,b: ratio"; empty
// when there is none.
inline std::string least_contrast(std::span<const std::pair<render::Rgb, render::Rgb>> pairs) {
  const auto least = std::ranges::min_element(pairs, {}, [](const auto& pair) { return contrast(pair); });
  if (least == pairs.end()) return {};
  const auto rgb = [](render::Rgb c) { return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b); };
  return "text " + rgb(least->first) + " on " + rgb(least->second) + ": " + std::to_string(contrast(*least));
}

}  // namespace vantok::playground
