#pragma once
// The records an overlay session hands its application: once at the start,
// and afresh with every tick, clear and output batch.

#include <chrono>
#include <cstdint>
#include <string>

#include "vantok/render/clock.hpp"
#include "vantok/render/geometry.hpp"
#include "vantok/render/terminal_probe.hpp"

namespace vantok::overlay {

class ScreenMirror;


// How the cell size was learnt: 0 measured (possibly 0x0), 1 Kitty, 2 Sixel.
enum CellPixelsKind : std::uint8_t { CellPixelsMeasured = 0, CellPixelsKitty = 1, CellPixelsSixel = 2 };

struct OverlayStart {
  render::Instant start;
  render::CellPixels cell_pixels;
  std::uint16_t cols = 0;
  std::uint16_t rows = 0;
  std::uint8_t cell_pixels_kind = CellPixelsMeasured;
  // This session always reports 255; handlers may test it.
  std::uint8_t start_tag = 255;
};

struct OverlayFrame {
  render::Instant now;
  render::Instant start;
  // Lent for the duration of one call; null when the session keeps none.
  // Mutable: a handler may feed its own erasures into it.
  ScreenMirror* restore = nullptr;
  render::CellPixels cell_pixels;
  std::uint16_t cols = 0;
  std::uint16_t rows = 0;
  // The child's alternate screen is active.
  bool alternate = false;
  std::uint8_t cell_pixels_kind = CellPixelsMeasured;

  // Repaints `rect` of the child's screen from the restore mirror (erases it
  // when there is none) at the frame's terminal size.
  void repaint_area(render::Rect rect, std::string& out) const;
};

}  // namespace vantok::overlay
