#pragma once
// How anything off the runtime's thread talks to a runtime: an item on the
// app channel, then a wake-up of the event loop. `MessageSender` is the
// handle for that; `MessageCallback` is what a task gets to send its
// messages, stamped with the task's id and generation.

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <utility>
#include <variant>

#include "vantok/render/wake.hpp"
#include "vantok/render/channel.hpp"
#include "vantok/tui/message.hpp"
#include "vantok/tui/runtime/worker_job.hpp"

namespace vantok::tui {

struct TaskOrigin {
  std::uint64_t task_id = 0;
  std::uint32_t generation = 0;
  friend bool operator==(const TaskOrigin&, const TaskOrigin&) = default;
};

// What travels on an app's channel.
struct RuntimeMessage {
  struct App {
    Message message;
  };
  struct FromTask {
    Message message;
    TaskOrigin origin;
  };
  std::variant<App, FromTask, TaskDone> value;
};

using AppChannelSender = render::ChannelSender<RuntimeMessage>;
using AppChannelReceiver = render::ChannelReceiver<RuntimeMessage>;

class MessageSender {
 public:
  MessageSender(AppChannelSender channel, render::WakeHandle wake, std::optional<TaskOrigin> origin = std::nullopt)
      : origin_(origin), channel_(std::move(channel)), wake_(std::move(wake)) {}

  // A copy that stamps the messages of one task attempt.
  MessageSender for_task(TaskOrigin origin) const { return MessageSender(channel_, wake_, origin); }

  // Sends `message` as an unstamped app message and wakes the loop. When the
  // runtime is gone the message comes back unchanged and nothing is woken.
  template <class M>
  std::expected<void, M> send(M message) const {
    auto sent = channel_.send(RuntimeMessage{RuntimeMessage::App{Message::of(std::move(message))}});
    if (!sent) return std::unexpected(std::move(std::get<RuntimeMessage::App>(sent.error().value).message).take<M>());
    wake_.wake();
    return {};
  }
  // Sends an item, stamping an app message with the origin when there is
  // one; a refused item is dropped.
  void send_runtime(RuntimeMessage item) const;

 private:
  std::optional<TaskOrigin> origin_;
  AppChannelSender channel_;
  render::WakeHandle wake_;
};

// A task's callable for one kind of value: converts it into an app message
// and sends it through the task's sender. Safe to call from any thread;
// shared between the task's copies.
template <class V>
class MessageCallback {
 public:
  MessageCallback(MessageSender sender, std::function<Message(V)> convert)
      : sender_(std::move(sender)), convert_(std::move(convert)) {}

  void call(V value) const {
    if (sender_) sender_->send_runtime(RuntimeMessage{RuntimeMessage::App{convert_(std::move(value))}});
  }
  // Sends, then lets go of the sender.
  void call_once(V value) {
    call(std::move(value));
    sender_.reset();
  }

 private:
  std::optional<MessageSender> sender_;
  std::function<Message(V)> convert_;
};

// The callback of a task that sends app messages as they are.
inline MessageCallback<Message> message_callback(MessageSender task_sender) {
  return MessageCallback<Message>(std::move(task_sender), [](Message m) { return m; });
}

}  // namespace vantok::tui
