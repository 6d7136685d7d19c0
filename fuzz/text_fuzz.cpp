// Text segmentation, width and wrapping on any bytes (the first byte picks
// the width and the East-Asian flag):
// - the graphemes put together give the text back;
// - measuring a text gives the sum of its graphemes, also when it is cut at
//   a grapheme boundary and the pieces are measured apart;
// - no wrapped line is wider than asked, unless one grapheme alone is;
// - truncation stays within its width.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.hpp"
#include "vantok/render/text.hpp"
#include "vantok/tui/text.hpp"

namespace {

namespace rt = vantok::render::text;
namespace tt = vantok::tui::text;

// Graphemes of non-zero width in `line`.
std::size_t visible_graphemes(std::string_view line, bool east_asian) {
  std::size_t n = 0;
  for (std::string_view g : rt::Graphemes(line)) n += rt::grapheme_width(4, east_asian, g, 0) > 0 ? 1 : 0;
  return n;
}

void check_segmentation(std::string_view text, bool east_asian) {
  std::string joined;
  std::size_t column = 0;
  for (std::string_view g : rt::Graphemes(text)) {
    FUZZ_CHECK(!g.empty());
    joined += g;
    column += rt::grapheme_width(4, east_asian, g, column);
  }
  FUZZ_CHECK(joined == text);
  FUZZ_CHECK(rt::display_width_with(4, east_asian, text) == column);
}

// Without tabs a width does not depend on the column: a text cut at a
// grapheme boundary measures as its two pieces.
void check_cuts(std::string_view text, bool east_asian) {
  if (text.find('\t') != std::string_view::npos) return;
  const std::size_t whole = rt::display_width_with(4, east_asian, text);
  rt::Graphemes graphemes(text);
  for (auto it = graphemes.begin(); it != graphemes.end(); ++it) {
    const std::size_t cut = it.offset();
    FUZZ_CHECK(rt::display_width_with(4, east_asian, text.substr(0, cut)) +
                   rt::display_width_with(4, east_asian, text.substr(cut)) ==
               whole);
  }
}

void check_wrap(std::string_view text, std::uint16_t width, bool east_asian) {
  const tt::TextMetrics metrics{4, east_asian};
  for (const tt::WrapMode mode : {tt::WrapMode::Word, tt::WrapMode::Char}) {
    for (const std::string& line : tt::wrap(text, std::nullopt, mode, width, metrics)) {
      FUZZ_CHECK(rt::display_width_with(4, east_asian, line) <= width || visible_graphemes(line, east_asian) <= 1);
    }
  }
  const std::string_view cut = rt::truncate_to_width(4, east_asian, text, width);
  FUZZ_CHECK(rt::display_width_with(4, east_asian, cut) <= width);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > 512) return 0;
  const bool east_asian = (data[0] & 0x80) != 0;
  const auto width = static_cast<std::uint16_t>(1 + (data[0] & 0x1F));
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  check_segmentation(text, east_asian);
  check_cuts(text, east_asian);
  check_wrap(text, width, east_asian);
  return 0;
}
