/*
 * Computes the contrast ratio of two colours from their relative luminance, after undoing the sRGB
 * transfer curve for each channel.
 */
#include "vantok/tui/contrast.hpp"

#include <algorithm>
#include <cmath>

namespace vantok::tui {
namespace {

double linear_channel(std::uint8_t value) {
  const double c = value / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

}  // namespace

double relative_luminance(render::Rgb colour) {
  return 0.2126 * linear_channel(colour.r) + 0.7152 * linear_channel(colour.g) + 0.0722 * linear_channel(colour.b);
}

double contrast_ratio(render::Rgb a, render::Rgb b) {
  const double la = relative_luminance(a);
  const double lb = relative_luminance(b);
  // The lighter colour goes on top, so argument order does not matter: black and white give 1.05 /
  // 0.05 = 21, equal colours 1.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace vantok::tui
