#pragma once
// The pet's speech: the line it is saying with its timers, and the rounded
// bubble that shows it (or the hint) next to the whale.

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <utility>

#include "vantok/render/chunk.hpp"
#include "vantok/render/error.hpp"
#include "vantok/render/geometry.hpp"
#include "vantok/tui/time.hpp"

namespace vantok::playground::wavelorn_pet {

// A line lives this long from the moment it is set or first shown...
inline constexpr tui::Duration kSpeechLife = std::chrono::seconds(3);
// ...and once shown stays at least this long, even when a newer one comes.
inline constexpr tui::Duration kSpeechMinimum = std::chrono::milliseconds(1500);

struct Speech {
  // (reaction kind, rule number) to the index of the line chosen last.
  std::map<std::pair<std::uint8_t, std::uint32_t>, std::size_t> last_line;
  // Lines belong to the pack, which outlives the pet.
  std::optional<std::string_view> current;
  std::optional<tui::Instant> deadline;
  std::optional<std::string_view> shown;
  std::optional<tui::Instant> show_until;

  // Says `line` from `now` on.
  void say(std::string_view line, tui::Instant now) {
    current = line;
    deadline = now + kSpeechLife;
  }
};

// The bubble's own background, black as most dark terminals' own.
inline constexpr std::uint8_t kBubbleGround = 16;

struct SpeechBubble {
  enum Side : std::uint8_t { Below = 0, Above = 1, None = 2 };

  std::string_view text;
  // The box in 0-based cells.
  std::uint16_t x = 0;
  std::uint16_t y = 0;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  // Inside the box, on the border next to the whale.
  std::uint16_t tail_column = 0;
  Side side = None;

  // Draws the box at the chunk's top-left corner.
  render::RenderResult<render::Size> draw(render::Chunk& chunk) const;
  friend bool operator==(const SpeechBubble&, const SpeechBubble&) = default;
};

// Where a bubble for `text` goes next to the whale's cell rect: right above
// it, else right below, centred on it; side None when it fits nowhere. The
// hint uses it directly.
SpeechBubble bubble_geometry(std::string_view text, const render::Rect& whale, std::uint16_t cols, std::uint16_t rows);

// This frame's bubble for the speech, advancing its timers.
SpeechBubble layout_bubble(Speech& speech, const render::Rect& whale, std::uint16_t cols, std::uint16_t rows,
                           tui::Instant now);

}  // namespace vantok::playground::wavelorn_pet
