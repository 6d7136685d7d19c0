/*
 * Replays short byte sequences into a KittyCsiReading and checks where kitty's reading then parts
 * from the scanner's: whether kitty takes as text what the scanner reads as a sequence, and
 * whether it reads on a CSI the scanner has ended. reading_after() picks the calls for each step,
 * and the table gives both answers after the last one.
 */
#include "vantok/overlay/kitty_csi_reading.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace vantok::overlay::kitty_csi_reading_test {
namespace {

// Where the scanner's own reading stands before each byte.
enum class At { Ground, Csi, Sequence };

struct Step {
  unsigned char byte;
  At at;
  bool encoded = false;
  bool skipping = false;  // a CSI left by a skipped byte is read on
};

struct Case {
  std::string_view name;
  std::initializer_list<Step> steps;
  bool text;
  bool csi_on;
};

KittyCsiReading reading_after(std::initializer_list<Step> steps) {
  KittyCsiReading reading;
  for (const Step& s : steps) {
    const bool raw = s.byte >= 0x80 && !s.encoded;
    // `at` is the state before the byte, so this comes ahead of the byte's own call; what that
    // call notes, such as a raw 0x9B in ground, must outlast it.
    if (s.at == At::Ground) reading.between_sequences();
    if (s.byte >= 0x80) {
      reading.c1_or_raw(s.byte, s.encoded, raw, s.at == At::Csi, s.at == At::Ground, s.skipping);
    } else if (s.byte == 0x1B && s.at != At::Ground) {
      // Only inside a sequence: an ESC or DEL in ground goes on to plain_byte() when a CSI is
      // still read on.
      reading.escape_in_sequence();
    } else if (s.byte == 0x7F && s.at != At::Ground) {
      reading.del_in_sequence();
    } else if (s.skipping) {
      // The last argument says that the byte leaves a CSI open: false for a final from 0x40 to
      // 0x7E, such as 'm' (0x6D), and for ESC, true for '1'.
      reading.plain_byte(s.byte, s.at == At::Ground, s.byte != 0x1B && (s.byte < 0x40 || s.byte > 0x7E));
    }
  }
  return reading;
}

TEST(KittyCsiReading, FollowsWhereKittyPartsFromTheScanner) {
  const Case cases[] = {
      {"a byte not UTF-8 ends the CSI here, kitty reads it on", {{0xFF, At::Csi}}, false, true},
      {"an ESC then drops kitty's CSI with the ESC: text follows",
       {{0xFF, At::Csi}, {0x1B, At::Ground, false, true}},
       true,
       false},
      {"a final ends the CSI kitty read on", {{0xFF, At::Csi}, {'m', At::Ground, false, true}}, false, false},
      {"a DEL drops it too", {{0xFF, At::Csi}, {0x7F, At::Ground, false, true}}, false, false},
      {"an ESC inside a sequence: kitty reads text", {{0x1B, At::Sequence}}, true, false},
      {"a second ESC: both read a sequence", {{0x1B, At::Sequence}, {0x1B, At::Sequence}}, false, false},
      {"a DEL inside a sequence: kitty reads text", {{0x7F, At::Sequence}}, true, false},
      {"a raw CSI control in ground opens nothing in kitty", {{0x9B, At::Ground}}, true, false},
      {"an encoded CSI control ends the CSI kitty read on",
       {{0xFF, At::Csi}, {0x9B, At::Ground, true, true}},
       true,
       false},
      {"an encoded CSI control where kitty read text opens one there",
       {{0x1B, At::Sequence}, {0x9B, At::Csi, true}},
       true,
       true},
      {"back between sequences kitty reads as the scanner", {{0x1B, At::Sequence}, {'x', At::Ground}}, false, false},
  };
  for (const Case& c : cases) {
    const KittyCsiReading r = reading_after(c.steps);
    EXPECT_EQ(r.sequence_text(), c.text) << c.name;
    EXPECT_EQ(r.reads_csi_on(), c.csi_on) << c.name;
  }
}

}  // namespace
}  // namespace vantok::overlay::kitty_csi_reading_test
