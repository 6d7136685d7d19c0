#pragma once
// The app's channel: an unbounded many-producer queue from worker jobs and
// outside senders to the runtime. A send wakes the event loop; once the
// runtime (the receiving end) is gone every send fails and is dropped.

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <variant>

#include "vantok/render/wake.hpp"
#include "vantok/tui/message.hpp"
#include "vantok/tui/runtime/worker_job.hpp"

namespace vantok::tui::core {

struct RuntimeMessage {
  struct App {
    Message message;
  };
  // An app message sent by a worker task's attempt.
  struct FromTask {
    Message message;
    std::uint64_t task_id = 0;
    std::uint32_t generation = 0;
  };
  std::variant<App, FromTask, TaskDone> value;
};

class AppChannel {
  struct State {
    std::mutex mutex;
    std::deque<RuntimeMessage> queue;
    bool open = true;
  };

 public:
  struct Origin {
    std::uint64_t task_id = 0;
    std::uint32_t generation = 0;
  };

  class Sender {
   public:
    // App messages of a sender with an origin travel as that task's output.
    bool send(RuntimeMessage message) const;

   private:
    friend class AppChannel;
    Sender(std::shared_ptr<State> state, render::WakeHandle wake, std::optional<Origin> origin)
        : state_(std::move(state)), wake_(std::move(wake)), origin_(origin) {}
    std::shared_ptr<State> state_;
    render::WakeHandle wake_;
    std::optional<Origin> origin_;
  };

  explicit AppChannel(render::WakeHandle wake) : state_(std::make_shared<State>()), wake_(std::move(wake)) {}
  AppChannel(const AppChannel&) = delete;
  AppChannel& operator=(const AppChannel&) = delete;
  ~AppChannel();

  Sender sender(std::optional<Origin> origin = std::nullopt) const { return Sender(state_, wake_, origin); }
  std::optional<RuntimeMessage> try_receive();

 private:
  std::shared_ptr<State> state_;
  render::WakeHandle wake_;
};

}  // namespace vantok::tui::core
