// The screen model and the output scanner read the child's bytes the same
// way: the same state and the same screen and mouse modes after every byte,
// and no cell changes while the scanner is inside a string.

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "screen/screen.hpp"
#include "vantok/overlay/output_scanner.hpp"
#include "vantok/render/text.hpp"

namespace vantok::overlay {
namespace {

using render::text::escape_debug;

bool in_string(ScanState s) {
  return s == ScanState::IgnoredString || s == ScanState::Osc || s == ScanState::ApcStart || s == ScanState::KittyApc;
}

std::string cells(const screen::Screen& s) {
  std::string out;
  for (std::size_t y = 0; y < s.rows(); ++y) {
    s.dump_row(y, out);
    out += '\n';
  }
  return out;
}

// Random bytes weighted toward what opens, ends and breaks sequences.
std::string random_bytes(std::mt19937& rng, std::size_t n) {
  static const std::string pieces[] = {
      "\x1b", "[", "]", "_", "P", "X", "^", "\\", "G", "\x07", "\x18", "\x1a", "\x9c", "\x9b", "\x9d", "\x9f",
      "\x90", "\x98", "\x9e", "\xc2\x9c", "\xe2\x9c\x9c", "\xe2", "\xf0\x9f", "\x85", ";", "?", "1049", "2026",
      "a=t,m=1", "0", "9", "m", "h", "l", "H", "J", "K", "a", "b", " ", "\r", "\n", "\u4E00", "e\u0301", "(", "#",
      "\x1b[?", "01049", "1000", "1003", "1006", "1015", "c", "00000000", "!", ":",
      // C1 controls encoded as UTF-8, numbers too large to keep.
      "\xc2\x9b", "\xc2\x9d", "\xc2\x90", "\xc2\x85", "\xc2", "4294968345",
  };
  std::string out;
  while (out.size() < n) {
    if (rng() % 4 == 0) {
      out += static_cast<char>(rng() % 256);
    } else {
      out += pieces[rng() % std::size(pieces)];
    }
  }
  return out;
}

TEST(ScreenAgreement, ScannerAndModelReadBytesAlike) {
  std::mt19937 rng(42);
  for (int round = 0; round < 200; ++round) {
    const std::string bytes = random_bytes(rng, 400);
    OutputScanner scanner;
    screen::Screen model(6, 16, 20);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      const bool was_in_string = in_string(scanner.state);
      const std::string before = was_in_string ? cells(model) : std::string();
      scanner.scan(bytes.substr(i, 1));
      model.feed(bytes.substr(i, 1));
      ASSERT_EQ(scanner.state, model.parser_state())
          << "round " << round << " byte " << i << " of " << escape_debug(bytes.substr(0, i + 1));
      ASSERT_EQ(scanner.utf8_pending, model.utf8_pending()) << "round " << round << " byte " << i;
      ASSERT_EQ(scanner.alternate, model.alternate_active()) << escape_debug(bytes.substr(0, i + 1));
      ASSERT_EQ(scanner.mouse_mode, model.mouse_mode()) << escape_debug(bytes.substr(0, i + 1));
      ASSERT_EQ(scanner.mouse_encoding, model.mouse_encoding()) << escape_debug(bytes.substr(0, i + 1));
      ASSERT_EQ(scanner.synchronized, model.synchronized()) << escape_debug(bytes.substr(0, i + 1));
      if (was_in_string && in_string(scanner.state)) {
        ASSERT_EQ(cells(model), before) << "round " << round << " byte " << i;
      }
    }
    // However the bytes are cut into chunks, the model ends the same.
    screen::Screen whole(6, 16, 20), chunked(6, 16, 20);
    whole.feed(bytes);
    for (std::size_t i = 0; i < bytes.size();) {
      std::size_t n = 1 + rng() % 37;
      chunked.feed(std::string_view(bytes).substr(i, n));
      i += n;
    }
    std::string a, b;
    whole.dump_screen(a);
    chunked.dump_screen(b);
    ASSERT_EQ(a, b) << "round " << round;
  }
}

// A mode after more parameters than are kept counts for both, as it does for
// the terminal.
TEST(ScreenAgreement, LateModesAlike) {
  std::string late;
  for (int i = 0; i < 70; ++i) late += "1;";
  const std::string outputs[] = {
      "\x1b[?" + late + "1049h",
      "\x1b[?" + late + "47;1003;1015h",
      "\x1b[?" + late + "1049;1000;1006;2026h\x1b[?" + late + "2026;1049l",
      "\x1b[?" + late + "1047;1049;1047;1000;1002;1000h",
  };
  for (const auto& output : outputs) {
    OutputScanner scanner;
    screen::Screen model(6, 16, 20);
    scanner.scan(output);
    model.feed(output);
    EXPECT_TRUE(scanner.alternate || scanner.mouse_mode != 0) << escape_debug(output);
    EXPECT_EQ(scanner.alternate, model.alternate_active()) << escape_debug(output);
    EXPECT_EQ(scanner.mouse_mode, model.mouse_mode()) << escape_debug(output);
    EXPECT_EQ(scanner.mouse_encoding, model.mouse_encoding()) << escape_debug(output);
    EXPECT_EQ(scanner.synchronized, model.synchronized()) << escape_debug(output);
  }
  screen::Screen model(6, 16, 20);
  model.feed("\x1b[?" + late + "25;6l\x1b[2;5r\x1b[?" + late + "6h");
  EXPECT_TRUE(model.cursor_hidden());
  EXPECT_EQ(model.cursor_row(), 1);  // origin mode homes to the region's top
}

}  // namespace
}  // namespace vantok::overlay
