// A line too wide for its room loses whole pieces from its end, never part
// of one.

#include <gtest/gtest.h>

#include "vantok/tui/whole_pieces.hpp"

namespace vantok::tui::text {
namespace {

TEST(WholePieces, DropsPiecesFromTheEndNeverCutsOne) {
  struct Case {
    std::string_view text, separator;
    std::size_t room;
    std::string_view fits;
  };
  constexpr std::string_view kHints = "  F1 commands  F2 palette  F3 motion";
  const Case cases[] = {
      {"CREATIVE / infinite blocks", " / ", 26, "CREATIVE / infinite blocks"},
      {"CREATIVE / infinite blocks", " / ", 25, "CREATIVE"},
      {"CREATIVE / infinite blocks", " / ", 8, "CREATIVE"},
      {"CREATIVE / infinite blocks", " / ", 7, ""},
      {"CREATIVE / infinite blocks", " ", 22, "CREATIVE / infinite"},
      // A separator that leads the text leads every piece kept.
      {kHints, "  ", 36, kHints},
      {kHints, "  ", 35, "  F1 commands  F2 palette"},
      {kHints, "  ", 13, "  F1 commands"},
      {kHints, "  ", 12, ""},
      // Widths are columns, not bytes.
      {"界界 / x", " / ", 4, "界界"},
      {"界界 / x", " / ", 3, ""},
      {"", " / ", 0, ""},
      {"one piece", "", 8, ""},
  };
  const TextMetrics metrics;
  for (const Case& c : cases) {
    EXPECT_EQ(whole_pieces(c.text, c.separator, c.room, metrics), c.fits) << c.text << " in " << c.room;
  }
}

}  // namespace
}  // namespace vantok::tui::text
