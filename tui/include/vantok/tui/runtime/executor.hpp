#pragma once
// Where worker jobs run. Interactive runs start one detached thread per job;
// headless checks queue jobs in a `ManualExecutor` and run them one at a time
// with `run_next`, on their own thread and in spawn order.

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>

#include "vantok/render/poison_mutex.hpp"

namespace vantok::tui {

// A run-once procedure; it may be moved to another thread.
using Job = std::move_only_function<void()>;

class Executor {
 public:
  virtual ~Executor() = default;
  virtual void spawn(Job job) const = 0;
};

using SharedExecutor = std::shared_ptr<const Executor>;

// One new thread per job, never joined. A refused thread stops the program
// with "failed to spawn thread".
class ThreadExecutor final : public Executor {
 public:
  void spawn(Job job) const override;
};

// A cloneable handle to one shared queue of jobs.
class ManualExecutor final : public Executor {
 public:
  ManualExecutor();

  // Queues the job; it does not run.
  void spawn(Job job) const override;
  std::size_t pending() const;
  // Runs the oldest queued job on the calling thread; false when none was
  // queued. The lock is free while the job runs, so the job may spawn more.
  bool run_next() const;

 private:
  struct Cell {
    mutable render::PoisonMutex mutex;
    std::deque<Job> queue;
  };
  std::shared_ptr<Cell> cell_;
};

}  // namespace vantok::tui
