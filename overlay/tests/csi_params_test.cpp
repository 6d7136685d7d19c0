#include "vantok/overlay/csi_params.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantok::overlay {
namespace {

// The values read from the bytes between a CSI and its final byte.
std::vector<unsigned> param_values(const std::string& bytes) {
  CsiParams p;
  p.clear();
  for (char c : bytes) p.push(static_cast<unsigned char>(c));
  p.finish();
  std::vector<unsigned> out;
  for (const auto& param : p.params()) out.push_back(param.present ? param.value : 0u);
  return out;
}

// `n` parameters of a mode no reader here acts on.
std::string untracked_modes(std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += "31;";
  return out;
}

TEST(CsiParams, APrivateModeAnywhereInALongListIsKept) {
  for (unsigned mode : CsiParams::kTrackedModes) {
    const auto read = param_values("?" + untracked_modes(70) + std::to_string(mode));
    ASSERT_EQ(read.size(), CsiParams::kMaxParams + 1) << mode;
    EXPECT_EQ(read.back(), mode);
  }
}

TEST(CsiParams, LateParametersStayBounded) {
  struct Case {
    std::string bytes;
    std::vector<unsigned> late;  // what follows the first kMaxParams
  };
  const Case cases[] = {
      // Modes no reader here acts on, and any late parameter outside a
      // private-mode list, are dropped.
      {"?" + untracked_modes(40) + "31;33;2004", {}},
      {untracked_modes(40) + "1049", {}},
      {">" + untracked_modes(40) + "1049", {}},
      // Each mode once, where it last stood.
      {"?" + untracked_modes(40) + "1049;25;6;1049;0006", {25, 1049, 6}},
      {"?" + untracked_modes(40) + "1000;;1002:1003", {1000, 1002, 1003}},
  };
  for (const auto& c : cases) {
    auto read = param_values(c.bytes);
    ASSERT_GE(read.size(), CsiParams::kMaxParams) << c.bytes;
    read.erase(read.begin(), read.begin() + CsiParams::kMaxParams);
    EXPECT_EQ(read, c.late) << c.bytes;
  }
  // Every tracked mode many times over: one entry each.
  std::string flood = "?" + untracked_modes(32);
  for (int round = 0; round < 50; ++round) {
    for (unsigned mode : CsiParams::kTrackedModes) flood += std::to_string(mode) + ";";
  }
  EXPECT_EQ(param_values(flood).size(), CsiParams::kMaxParams + CsiParams::kTrackedModes.size());
}

// A sequence cut short (CAN, SUB, ESC) leaves nothing to the next one.
TEST(CsiParams, ACancelledListLeavesNoLateModes) {
  CsiParams p;
  p.clear();
  for (char c : "?" + untracked_modes(40) + "1049;1003;") p.push(static_cast<unsigned char>(c));
  p.clear();
  for (char c : std::string("?5")) p.push(static_cast<unsigned char>(c));
  p.finish();
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p.params()[0].value, 5);
}

// A number too large to keep is unknown: a terminal may read it as anything
// (kitty wraps it at 32 bits). Leading zeros keep a number exact.
TEST(CsiParams, ANumberTooLargeToKeepIsUnknown) {
  struct Case {
    std::string bytes;
    std::vector<bool> unknown;
    bool any;
  };
  const Case cases[] = {
      {"?65535;" + std::string(300, '0') + "5", {false, false}, false},
      {"?65536", {true}, true},
      {"?4294967301;5", {true, false}, true},
      {">1;" + std::string(300, '9'), {false, true}, true},
      // Past the parameters kept, where no mode is kept: unknown all the same.
      {"?" + untracked_modes(40) + "99999999", std::vector<bool>(CsiParams::kMaxParams, false), true},
  };
  for (const auto& c : cases) {
    CsiParams p;
    p.clear();
    for (char b : c.bytes) p.push(static_cast<unsigned char>(b));
    p.finish();
    std::vector<bool> unknown;
    for (std::size_t i = 0; i < p.size(); ++i) unknown.push_back(p.unknown(i));
    EXPECT_EQ(unknown, c.unknown) << c.bytes;
    EXPECT_EQ(p.any_unknown(), c.any) << c.bytes;
    // A new sequence starts known.
    p.clear();
    p.push('5');
    p.finish();
    EXPECT_FALSE(p.any_unknown());
  }
}

}  // namespace
}  // namespace vantok::overlay
