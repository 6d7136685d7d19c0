#pragma once
// The size of one grid column or row, written in a short track grammar:
// "4" or "4px" (fixed cells), "1.5fr" (a share of the free space), "auto"
// (sized by content), and whole lists such as "1fr 2fr auto" or
// "repeat(3, 1fr)".

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace vantok::tui {

struct GridTrack {
  enum class Kind : std::uint8_t { Fixed, Fr, Auto };
  Kind kind = Kind::Auto;
  std::uint16_t cells = 0;  // Fixed
  float fraction = 0;       // Fr

  static constexpr GridTrack fixed(std::uint16_t n) { return {Kind::Fixed, n, 0}; }
  static constexpr GridTrack fr(float x) { return {Kind::Fr, 0, x}; }
  static constexpr GridTrack automatic() { return {}; }

  // One token; none when it is no track. A fraction that is not a finite
  // positive number is no track.
  static std::optional<GridTrack> parse(std::string_view token);
  // A whole list; unusable tokens are dropped.
  static std::vector<GridTrack> parse_list(std::string_view text);

  friend bool operator==(const GridTrack&, const GridTrack&) = default;
};

// The largest count a "repeat(" list may ask for; a larger one makes the
// list empty instead of allocating it.
inline constexpr std::uint64_t kMaxRepeatCount = 1024;

}  // namespace vantok::tui
