/*
 * Hands runtime messages from senders to the runtime in order of arrival, through one queue
 * guarded by a mutex; a send into a closed channel returns false.
 */
#include "vantok/tui/runtime/core/app_channel.hpp"

namespace vantok::tui::core {

bool AppChannel::Sender::send(RuntimeMessage message) const {
  if (origin_) {
    if (auto* app = std::get_if<RuntimeMessage::App>(&message.value)) {
      message.value = RuntimeMessage::FromTask{std::move(app->message), origin_->task_id, origin_->generation};
    }
  }
  {
    std::lock_guard lock(state_->mutex);
    if (!state_->open) return false;
    state_->queue.push_back(std::move(message));
  }
  wake_.wake();
  return true;
}

AppChannel::~AppChannel() {
  // Declared before the lock, so destroyed after it: leftover messages run their destructors with
  // the mutex already free.
  std::deque<RuntimeMessage> dropped;
  std::lock_guard lock(state_->mutex);
  state_->open = false;
  dropped.swap(state_->queue);
}

std::optional<RuntimeMessage> AppChannel::try_receive() {
  std::lock_guard lock(state_->mutex);
  if (state_->queue.empty()) return std::nullopt;
  RuntimeMessage message = std::move(state_->queue.front());
  state_->queue.pop_front();
  return message;
}

}  // namespace vantok::tui::core
