// The grid track grammar on any text: every track is usable, and a list is
// never longer than its tokens or the largest repeat allow.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_check.hpp"
#include "vantok/tui/layout/grid_track.hpp"

using vantok::tui::GridTrack;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto tracks = GridTrack::parse_list(text);
  FUZZ_CHECK(tracks.size() <= std::max<std::size_t>(size, vantok::tui::kMaxRepeatCount));
  for (const GridTrack& t : tracks) {
    if (t.kind == GridTrack::Kind::Fr) FUZZ_CHECK(std::isfinite(t.fraction) && t.fraction > 0);
  }
  if (const auto one = GridTrack::parse(text); one && one->kind == GridTrack::Kind::Fr) {
    FUZZ_CHECK(std::isfinite(one->fraction) && one->fraction > 0);
  }
  return 0;
}
