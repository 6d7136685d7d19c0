#pragma once
// An unbounded multi-producer, single-consumer channel: a mutex and a deque.
// Senders keep their items in the order sent; a send fails, handing the item
// back, once the receiving end is gone.

#include <cstddef>
#include <deque>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace vantok::render {

namespace detail {
template <class T>
struct ChannelState {
  std::mutex mutex;
  std::deque<T> items;
  bool receiver_alive = true;
};
}  // namespace detail

template <class T>
class ChannelSender {
 public:
  explicit ChannelSender(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) {}

  std::expected<void, T> send(T item) const {
    std::lock_guard lock(state_->mutex);
    if (!state_->receiver_alive) return std::unexpected(std::move(item));
    state_->items.push_back(std::move(item));
    return {};
  }

 private:
  std::shared_ptr<detail::ChannelState<T>> state_;
};

template <class T>
class ChannelReceiver {
 public:
  explicit ChannelReceiver(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) {}
  ChannelReceiver(ChannelReceiver&&) noexcept = default;
  ChannelReceiver& operator=(ChannelReceiver&& other) noexcept {
    close();
    state_ = std::move(other.state_);
    return *this;
  }
  ChannelReceiver(const ChannelReceiver&) = delete;
  ChannelReceiver& operator=(const ChannelReceiver&) = delete;
  ~ChannelReceiver() { close(); }

  std::optional<T> try_recv() {
    std::lock_guard lock(state_->mutex);
    if (state_->items.empty()) return std::nullopt;
    T item = std::move(state_->items.front());
    state_->items.pop_front();
    return item;
  }
  // Up to `limit` items, oldest first.
  std::vector<T> drain(std::size_t limit) {
    std::vector<T> out;
    std::lock_guard lock(state_->mutex);
    while (out.size() < limit && !state_->items.empty()) {
      out.push_back(std::move(state_->items.front()));
      state_->items.pop_front();
    }
    return out;
  }

 private:
  // Later sends fail; items still queued are dropped with the receiver.
  void close() {
    if (!state_) return;
    std::deque<T> dropped;
    {
      std::lock_guard lock(state_->mutex);
      state_->receiver_alive = false;
      dropped.swap(state_->items);
    }
  }

  std::shared_ptr<detail::ChannelState<T>> state_;
};

template <class T>
std::pair<ChannelSender<T>, ChannelReceiver<T>> make_channel() {
  auto state = std::make_shared<detail::ChannelState<T>>();
  return {ChannelSender<T>(state), ChannelReceiver<T>(state)};
}

}  // namespace vantok::render
