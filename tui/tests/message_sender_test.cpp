/*
 * Checks what a sender puts into the runtime's channel and when it wakes the other side. Wiring
 * joins a sender, a receiver and a shared wake handle; the tests send through the first, drain the
 * second and look at the type and order of the items. Dropping the receiver stands for a runtime
 * that has ended.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "vantok/tui/message_sender.hpp"

namespace vantok::tui {
namespace {

struct Ping {
  int n = 0;
};

struct Wiring {
  Wiring() : wake(render::WakeHandle::create()) {
    auto [tx, rx] = render::make_channel<RuntimeMessage>();
    sender.emplace(std::move(tx), wake);
    receiver.emplace(std::move(rx));
  }
  render::WakeHandle wake;
  // Both ends are optional because the channel is made in the constructor body, and so that a test
  // can drop the receiver by itself.
  std::optional<MessageSender> sender;
  std::optional<AppChannelReceiver> receiver;
};

TEST(MessageSender, SendsAppMessagesInOrderAndWakes) {
  Wiring w;
  ASSERT_TRUE(w.sender->send(Ping{1}).has_value());
  ASSERT_TRUE(w.sender->send(Ping{2}).has_value());
  EXPECT_TRUE(w.wake.take());
  std::vector<RuntimeMessage> items = w.receiver->drain(10);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(std::get<RuntimeMessage::App>(items[0].value).message.get<Ping>()->n, 1);
  EXPECT_EQ(std::get<RuntimeMessage::App>(items[1].value).message.get<Ping>()->n, 2);
}

TEST(MessageSender, SendAfterTheRuntimeIsGoneHandsTheMessageBack) {
  Wiring w;
  w.receiver.reset();
  const std::expected<void, std::string> sent = w.sender->send(std::string("hello"));
  ASSERT_FALSE(sent.has_value());
  EXPECT_EQ(sent.error(), "hello");
  EXPECT_FALSE(w.wake.take());
  // The stamped form is dropped silently.
  message_callback(w.sender->for_task({1, 1})).call(Message::of(Ping{}));
  EXPECT_FALSE(w.wake.take());
}

// The callback wraps its message with the task's origin, while a plain send on the same sender
// arrives as an ordinary App message. TaskDone passes through as it is, and call_once sends before
// it releases the callback, so four items arrive.
TEST(MessageSender, TaskMessagesAreStampedOnlyThroughSendRuntime) {
  Wiring w;
  const MessageSender task = w.sender->for_task({42, 3});
  MessageCallback<int> callback(task, [](int n) { return Message::of(Ping{n}); });
  callback.call(5);
  ASSERT_TRUE(task.send(Ping{6}).has_value());
  task.send_runtime(RuntimeMessage{TaskDone{42, 3, TaskState::Succeeded}});
  callback.call_once(7);
  callback.call(8);  // released: nothing is sent

  std::vector<RuntimeMessage> items = w.receiver->drain(10);
  ASSERT_EQ(items.size(), 4u);
  const auto& stamped = std::get<RuntimeMessage::FromTask>(items[0].value);
  EXPECT_EQ(stamped.origin, (TaskOrigin{42, 3}));
  EXPECT_EQ(stamped.message.get<Ping>()->n, 5);
  EXPECT_EQ(std::get<RuntimeMessage::App>(items[1].value).message.get<Ping>()->n, 6);
  EXPECT_EQ(std::get<TaskDone>(items[2].value), (TaskDone{42, 3, TaskState::Succeeded}));
  EXPECT_EQ(std::get<RuntimeMessage::FromTask>(items[3].value).message.get<Ping>()->n, 7);
}

TEST(MessageSender, EachThreadsMessagesKeepTheirOrder) {
  Wiring w;
  constexpr int kCount = 2000;
  auto produce = [&](int base) {
    const MessageSender mine = *w.sender;
    for (int i = 0; i < kCount; ++i) ASSERT_TRUE(mine.send(Ping{base + i}).has_value());
  };
  std::thread a(produce, 0);
  std::thread b(produce, 100000);
  // Joining before the drain makes sure that both threads' messages are already queued.
  a.join();
  b.join();
  int next_a = 0;
  int next_b = 100000;
  for (RuntimeMessage& item : w.receiver->drain(2 * kCount)) {
    const int n = std::get<RuntimeMessage::App>(item.value).message.get<Ping>()->n;
    // The bases are further apart than the 2000 messages per thread, so the value tells the
    // producer. The threads may interleave freely; just the order within each is checked.
    if (n < 100000) {
      EXPECT_EQ(n, next_a++);
    } else {
      EXPECT_EQ(n, next_b++);
    }
  }
  EXPECT_EQ(next_a, kCount);
  EXPECT_EQ(next_b, 100000 + kCount);
}

}  // namespace
}  // namespace vantok::tui
