#include "vantok/render/output_fence.hpp"

#include <gtest/gtest.h>

namespace vantok::render {
namespace {

constexpr Instant kStart{std::chrono::seconds(100)};
constexpr auto kMs = [](int ms) { return kStart + std::chrono::milliseconds(ms); };

TEST(OutputFence, AFrameWaitsForTheAnswerToTheLastRequest) {
  OutputFence fence;
  EXPECT_FALSE(fence.blocks(kStart));  // nothing sent yet
  EXPECT_EQ(fence.deadline(), std::nullopt);

  fence.sent(kStart);
  EXPECT_TRUE(fence.blocks(kMs(10)));
  EXPECT_EQ(fence.deadline(), kStart + OutputFence::TIMEOUT);
  EXPECT_EQ(fence.outstanding(), 1u);
  fence.answered(0);
  EXPECT_TRUE(fence.blocks(kMs(20)));
  fence.answered(1);
  EXPECT_FALSE(fence.blocks(kMs(30)));
  EXPECT_EQ(fence.outstanding(), 0u);
  EXPECT_EQ(fence.deadline(), std::nullopt);

  // A late answer to an older request does not open the fence for the newer one.
  fence.sent(kMs(40));
  fence.sent(kMs(50));
  fence.answered(1);
  EXPECT_TRUE(fence.blocks(kMs(60)));
  fence.answered(3);  // more answers than requests: nothing goes below zero
  EXPECT_FALSE(fence.blocks(kMs(70)));
  EXPECT_EQ(fence.outstanding(), 0u);
}

TEST(OutputFence, ATerminalThatDoesNotAnswerIsNotWaitedForAgain) {
  OutputFence fence;
  fence.sent(kStart);
  EXPECT_TRUE(fence.blocks(kStart + OutputFence::TIMEOUT - std::chrono::milliseconds(1)));
  EXPECT_FALSE(fence.blocks(kStart + OutputFence::TIMEOUT));
  EXPECT_TRUE(fence.off());
  EXPECT_EQ(fence.outstanding(), 0u);  // no frame waits for it; the terminal layer still reads it
  fence.sent(kMs(2000));
  EXPECT_FALSE(fence.blocks(kMs(2001)));
  EXPECT_EQ(fence.deadline(), std::nullopt);
}

TEST(OutputFence, ASlowAnswerLetsOneFrameGoAndPacingGoesOn) {
  OutputFence fence;
  fence.sent(kStart);
  fence.answered(1);
  fence.sent(kMs(10));
  EXPECT_FALSE(fence.blocks(kMs(10) + OutputFence::TIMEOUT));  // this frame goes
  EXPECT_FALSE(fence.off());
  EXPECT_EQ(fence.outstanding(), 1u);  // its answer is still to come
  fence.sent(kMs(2000));
  EXPECT_TRUE(fence.blocks(kMs(2001)));
  fence.answered(1);  // the late answer to the older request
  EXPECT_TRUE(fence.blocks(kMs(2002)));
  fence.answered(1);
  EXPECT_FALSE(fence.blocks(kMs(2003)));
}

TEST(OutputFence, ForgetsRequestsOfATerminalGivenAway) {
  OutputFence fence;
  fence.sent(kStart);
  fence.forget();
  EXPECT_FALSE(fence.blocks(kMs(1)));
  EXPECT_EQ(fence.outstanding(), 0u);
  EXPECT_FALSE(fence.off());
  fence.sent(kMs(2));
  EXPECT_TRUE(fence.blocks(kMs(3)));
}

}  // namespace
}  // namespace vantok::render
