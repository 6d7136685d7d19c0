/*
 * Adds the sender's origin, if set, to app messages, and wakes the receiver only after a
 * successful send.
 */
#include "vantok/tui/message_sender.hpp"

namespace vantok::tui {

void MessageSender::send_runtime(RuntimeMessage item) const {
  if (origin_) {
    if (auto* app = std::get_if<RuntimeMessage::App>(&item.value)) {
      item.value = RuntimeMessage::FromTask{std::move(app->message), *origin_};
    }
  }
  if (channel_.send(std::move(item))) wake_.wake();
}

}  // namespace vantok::tui
