/*
 * Feeds byte strings to Utf8Reading one byte at a time and checks how the bytes are classified.
 * The caller's pending count travels through the reads and must end at the number of continuation
 * bytes still owed.
 */
#include "vantok/overlay/utf8_reading.hpp"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace vantok::overlay::utf8_reading_test {
namespace {

using Byte = Utf8Reading::Byte;

struct Case {
  std::string_view name;
  std::string_view bytes;
  std::vector<Byte> read;
  // F0 9F ends at 2: the lead owes three continuation bytes and one has arrived.
  std::uint8_t pending;
};

TEST(Utf8Reading, ReadsAC1ControlOnlyAsTheLeadC2EncodesIt) {
  const Case cases[] = {
      {"C2 9B is the CSI control", "\xc2\x9b", {Byte::Other, Byte::EncodedC1}, 0},
      {"C2 A0 is a character", "\xc2\xa0", {Byte::Other, Byte::Continuation}, 0},
      {"after another lead 9B continues the character", "\xc3\x9b", {Byte::Other, Byte::Continuation}, 0},
      {"inside a longer character too", "\xe2\x9c\x9b", {Byte::Other, Byte::Continuation, Byte::Continuation}, 0},
      {"a C1 byte with nothing owed stands alone", "\x9b", {Byte::Other}, 0},
      {"a lead owes its continuations", "\xf0\x9f", {Byte::Other, Byte::Continuation}, 2},
      {"a new lead drops what was owed", "\xe2\xc2\x9d", {Byte::Other, Byte::Other, Byte::EncodedC1}, 0},
  };
  for (const Case& c : cases) {
    Utf8Reading reading;
    // A new reader and a zero count keep one case's unfinished character out of the next.
    std::uint8_t pending = 0;
    std::vector<Byte> read;
    for (const char ch : c.bytes) read.push_back(reading.read(static_cast<unsigned char>(ch), pending));
    EXPECT_EQ(read, c.read) << c.name;
    EXPECT_EQ(pending, c.pending) << c.name;
  }
}

}  // namespace
}  // namespace vantok::overlay::utf8_reading_test
