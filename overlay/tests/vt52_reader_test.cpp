#include "vantok/overlay/vt52_reader.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace vantok::overlay::vt52_reader_test {
namespace {

// One letter per byte: t text, c control, e ESC, f final, a ESC Y's Y,
// r row, k column.
std::string kinds(std::string_view bytes) {
  Vt52Reader reader;
  std::string out;
  for (const char c : bytes) {
    switch (reader.read(static_cast<unsigned char>(c))) {
      case Vt52Reader::Byte::Text: out += 't'; break;
      case Vt52Reader::Byte::Control: out += 'c'; break;
      case Vt52Reader::Byte::Escape: out += 'e'; break;
      case Vt52Reader::Byte::Final: out += 'f'; break;
      case Vt52Reader::Byte::Address: out += 'a'; break;
      case Vt52Reader::Byte::Row: out += 'r'; break;
      case Vt52Reader::Byte::Column: out += 'k'; break;
    }
  }
  return out;
}

TEST(Vt52Reader, SplitsBytesAsTheModeDoes) {
  struct Case {
    std::string_view bytes;
    std::string_view kinds;
  };
  const Case cases[] = {
      {"ab\r\n", "ttcc"},
      // ESC and one byte; ESC [ too, its parameters then text.
      {"\x1b" "A" "x", "eft"},
      {"\x1b[2J", "eftt"},
      // The address takes any two bytes: an ESC, a CR, a DEL.
      {"\x1bY\x1b\r" "x", "eark" "t"},
      {"\x1bY\x7f\x7f", "eark"},
      // A control inside an escape acts and the escape reads on.
      {"\x1b\rA", "ecf"},
      // A second ESC starts the escape afresh.
      {"\x1b\x1b" "A", "eef"},
      // A byte past ASCII is a final inside an escape, text outside.
      {"\x1b\xc3\xa9", "eft"},
      {"\x1b<x", "eft"},
  };
  for (const Case& c : cases) EXPECT_EQ(kinds(c.bytes), c.kinds) << ::testing::PrintToString(std::string(c.bytes.begin(), c.bytes.end()));
}

TEST(Vt52Reader, IsBetweenSequencesOnlyOutsideAnEscapeOrAddress) {
  Vt52Reader reader;
  EXPECT_TRUE(reader.between_sequences());
  for (const char c : std::string_view("\x1bY\x20")) {
    reader.read(static_cast<unsigned char>(c));
    EXPECT_FALSE(reader.between_sequences());
  }
  reader.read(0x20);
  EXPECT_TRUE(reader.between_sequences());
  reader.read(0x1B);
  reader.reset();
  EXPECT_TRUE(reader.between_sequences());
}

}  // namespace
}  // namespace vantok::overlay::vt52_reader_test
