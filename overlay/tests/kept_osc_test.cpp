/*
 * Feeds bytes one at a time to a KeptOsc that was told to keep an OSC, and checks what it makes of
 * each byte and whether the OSC is still kept afterwards.
 */
#include "vantok/overlay/kept_osc.hpp"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace vantok::overlay::kept_osc_test {
namespace {

using Byte = KeptOsc::Byte;

struct Case {
  std::string_view name;
  std::string_view bytes;  // after the OSC was kept; ESC sets `after_escape` for the next
  std::vector<Byte> read;
  bool kept;
};

TEST(KeptOsc, ReadsOnToABelOrAnEscBackslash) {
  const Case cases[] = {
      {"text is read into it", "1;x", {Byte::Text, Byte::Text, Byte::Text}, true},
      {"a BEL ends it", "a\x07" "b", {Byte::Text, Byte::Bel, Byte::None}, false},
      {"ESC \\ ends it, the ESC doubted", "\x1b\\", {Byte::Doubted, Byte::St}, false},
      {"a backslash alone is text", "\\", {Byte::Text}, true},
      {"an ST ends it in one terminal only", "\x9c" "a", {Byte::Doubted, Byte::Text}, true},
      {"an ESC then another byte reads on", "\x1b]", {Byte::Doubted, Byte::Text}, true},
  };
  for (const Case& c : cases) {
    KeptOsc osc;
    ASSERT_TRUE(osc.keep());
    std::vector<Byte> read;
    bool after_escape = false;
    for (const char ch : c.bytes) {
      const auto b = static_cast<unsigned char>(ch);
      read.push_back(osc.read(b, after_escape));
      after_escape = b == 0x1B;
    }
    EXPECT_EQ(read, c.read) << c.name;
    EXPECT_EQ(osc.kept(), c.kept) << c.name;
  }
}

TEST(KeptOsc, ASecondKeptWhileOneIsIsNotFollowed) {
  KeptOsc osc;
  // With nothing kept a read gives None; the BEL below ends the first one, so keep() succeeds
  // again.
  EXPECT_EQ(osc.read('a', false), Byte::None);
  EXPECT_TRUE(osc.keep());
  EXPECT_FALSE(osc.keep());
  EXPECT_EQ(osc.read(0x07, false), Byte::Bel);
  EXPECT_TRUE(osc.keep());
}

}  // namespace
}  // namespace vantok::overlay::kept_osc_test
