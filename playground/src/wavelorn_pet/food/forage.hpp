#pragma once
// Food on the screen: the search for the character nearest the whale's
// mouth, and the bite that blanks a rounded chunk of output.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "vantok/overlay/screen_mirror.hpp"
#include "vantok/render/geometry.hpp"

namespace vantok::playground::wavelorn_pet {

// Where the user's typed characters were last seen echoed; tag 2 found,
// 255 none.
struct TypedEchoLocation {
  static constexpr std::uint8_t kFound = 2;
  static constexpr std::uint8_t kNone = 255;
  std::uint16_t col = 0;
  std::uint16_t row = 0;
  std::uint8_t tag = kNone;
  std::uint8_t count = 0;
  friend bool operator==(const TypedEchoLocation&, const TypedEchoLocation&) = default;
};

// Rows after `first` (0-based mark) up to `end` (1-based, inclusive).
struct OutputRows {
  std::uint16_t first = 0;
  std::uint16_t end = 0;
};

struct ForageCandidate {
  std::uint16_t col = 0;  // 1-based
  std::uint16_t row = 0;
  std::uint8_t kind = 0;  // 1 output bite, 2 typed-input nibble
  std::uint8_t count = 0;
  std::uint16_t low = 0;
  std::uint16_t high = 0;
  friend bool operator==(const ForageCandidate&, const ForageCandidate&) = default;
};

// The visually nearest food to the origin within the reach rectangle
// (0-based x, y) and the output rows.
std::optional<ForageCandidate> find_forage_target(const overlay::ScreenMirror& mirror, std::optional<OutputRows> rows,
                                                  const TypedEchoLocation& typed, std::uint16_t origin_col,
                                                  std::uint16_t origin_row, std::uint16_t cell_w,
                                                  std::uint16_t cell_h, const render::Rect& reach);

// Cells of shell text blanked on the terminal only.
struct ErasedSpan {
  std::uint16_t col = 0;  // 1-based
  std::uint16_t row = 0;
  std::uint16_t width = 0;
  friend bool operator==(const ErasedSpan&, const ErasedSpan&) = default;
};

// One frame of a bite: up to 7 rows of a rounded chunk around the centre,
// within rows first..last and columns first_col..last_col.
void write_bite(const overlay::ScreenMirror& screen, std::uint16_t center_col, std::uint16_t center_row,
                std::uint16_t first_row, std::uint16_t last_row, std::uint16_t first_col, std::uint16_t last_col,
                std::string& out, std::vector<ErasedSpan>* erased = nullptr);

}  // namespace vantok::playground::wavelorn_pet
