/*
 * Checks how a LeftCsiReading counts the CSIs that some terminal still reads after the scanner's
 * own has ended at a skipped byte: begin_at() adds them, plain_byte() and plain_run() carry them
 * on or end them.
 */
#include "vantok/overlay/left_csi_reading.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace vantok::overlay::left_csi_reading_test {
namespace {

// A byte where the scanner's CSI ends and some terminal skips it, or a
// byte no terminal skips.
struct Step {
  unsigned char byte;
  bool left = false;
};

struct Case {
  std::string_view name;
  std::initializer_list<Step> steps;
  std::uint8_t count;
  bool room = true;  // every CSI left found room
};

TEST(LeftCsiReading, FollowsTheCsisReadOnPastASkippedByte) {
  const Case cases[] = {
      {"a byte not UTF-8 leaves one CSI read on", {{0xFF, true}}, 1},
      {"a CSI control leaves it and starts a fresh one", {{0x9B, true}}, 2},
      {"parameters, intermediates and controls are read on", {{0xFF, true}, {'1'}, {';'}, {' '}, {'\r'}}, 1},
      {"a DEL is read on", {{0xFF, true}, {0x7F}}, 1},
      {"a final byte ends it", {{0xFF, true}, {'1'}, {'m'}}, 0},
      {"an ESC drops it", {{0xFF, true}, {0x1B}}, 0},
      {"so do CAN and SUB", {{0x9C, true}, {0x18}, {0x9D, true}, {0x1A}}, 0},
      {"all end at the same byte", {{0xFF, true}, {0x9B, true}, {'h'}}, 0},
      {"no more than the most followed", {{0xFF, true}, {0x9B, true}, {0x9B, true}}, 3, false},
  };
  for (const Case& c : cases) {
    LeftCsiReading r;
    bool room = true;
    for (const Step& s : c.steps) {
      if (s.left) {
        // begin_at() stands first so that && cannot skip the call once `room` is false; one
        // refusal among the steps is enough to make it false for the case.
        room = r.begin_at(s.byte) && room;
      } else {
        r.plain_byte(s.byte);
      }
    }
    EXPECT_EQ(r.count(), c.count) << c.name;
    EXPECT_EQ(r.reads_on(), c.count != 0) << c.name;
    EXPECT_EQ(room, c.room) << c.name;
  }
}

TEST(LeftCsiReading, APrintableRunEndsItAtAFinalAnywhere) {
  const struct {
    std::string_view run;
    bool reads_on;
  } cases[] = {{"12;3", true}, {"12;3 ", true}, {"1m2", false}, {"~", false}, {"", true}};
  // The final may stand anywhere in the run: in "1m2" the m ends the CSI, and the 2 after it does
  // not bring it back. An empty run changes nothing and a space is an intermediate, so both read
  // on.
  for (const auto& c : cases) {
    LeftCsiReading r;
    r.begin_at(0xFF);
    const auto* p = reinterpret_cast<const unsigned char*>(c.run.data());
    r.plain_run(p, p + c.run.size());
    EXPECT_EQ(r.reads_on(), c.reads_on) << c.run;
  }
}

}  // namespace
}  // namespace vantok::overlay::left_csi_reading_test
