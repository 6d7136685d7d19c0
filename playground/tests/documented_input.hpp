#pragma once
// The documented-action tables: the bytes a terminal sends for a key, a
// click or a wheel turn, read by the decoder the live program reads its
// input with, and the drawn frame read back as text.

#include <algorithm>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <vantok/render/buffer.hpp>
#include <vantok/render/input_decoder.hpp>

#include "common/frame_text.hpp"

namespace vantok::playground::documented {

// The decoder of one run: a sequence split between two rows still joins,
// and a lone Esc is settled as its timeout would settle it.
class ByteInput {
 public:
  std::vector<render::Event> decode(std::string_view bytes) {
    std::vector<render::DecodedInput> out;
    decoder_.feed(bytes, out);
    if (decoder_.awaiting_timeout()) decoder_.timeout(out);
    std::vector<render::Event> events;
    for (render::DecodedInput& d : out) {
      if (auto* event = std::get_if<render::Event>(&d)) events.push_back(std::move(*event));
    }
    return events;
  }

 private:
  render::InputDecoder decoder_;
};

// An SGR mouse report at a 0-based cell: `code` 0 left, 1 middle, 2 right,
// +32 motion with the button held, 64/65 the wheel up/down; `press` false
// gives the release.
inline std::string sgr(int code, int column, int row, bool press = true) {
  return fmt::format("\x1b[<{};{};{}{}", code, column + 1, row + 1, press ? 'M' : 'm');
}
inline std::string click(int column, int row, int button = 0) {
  return sgr(button, column, row) + sgr(button, column, row, false);
}
inline std::string wheel_up(int column, int row) { return sgr(64, column, row); }
inline std::string wheel_down(int column, int row) { return sgr(65, column, row); }

inline constexpr std::string_view kUp = "\x1b[A", kDown = "\x1b[B", kRight = "\x1b[C", kLeft = "\x1b[D";
inline constexpr std::string_view kEsc = "\x1b", kEnter = "\r", kTab = "\t", kBackTab = "\x1b[Z";
inline constexpr std::string_view kCtrlC = "\x03", kHome = "\x1b[H", kDelete = "\x1b[3~";
inline constexpr std::string_view kF1 = "\x1bOP", kF2 = "\x1bOQ", kF3 = "\x1bOR", kF4 = "\x1bOS", kF5 = "\x1b[15~";

// The frame's rows, one text line each.
inline std::string frame_text(const render::Buffer& frame) {
  std::string text;
  for (std::uint16_t y = 0; y < frame.height(); ++y) {
    text += row_text(frame.cells().subspan(std::size_t{y} * frame.width(), frame.width()));
    text += '\n';
  }
  return text;
}

inline bool shows(std::string_view frame, std::string_view text) { return frame.find(text) != std::string_view::npos; }

// How many cells differ between two frames of one size.
inline std::size_t cells_differing(std::span<const render::Cell> a, std::span<const render::Cell> b) {
  std::size_t count = a.size() == b.size() ? 0 : std::max(a.size(), b.size());
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) count += !(a[i] == b[i]);
  return count;
}

// An opposite action takes back what the action changed: at most a
// `1/share` of the cells it changed still differ, as a turn there and back
// in floating point may leave an edge a cell off, and a scene that moves on
// by itself meanwhile changes a few more.
inline ::testing::AssertionResult takes_back(std::span<const render::Cell> before, std::span<const render::Cell> after,
                                             std::span<const render::Cell> undone, std::size_t share = 20) {
  const std::size_t changed = cells_differing(before, after), left = cells_differing(before, undone);
  if (changed > 0 && left * share <= changed) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the action changed " << changed << " cells; after its opposite " << left
                                       << " still differ";
}

}  // namespace vantok::playground::documented
