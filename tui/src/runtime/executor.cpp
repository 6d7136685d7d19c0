/*
 * Runs jobs in one of two ways: each on its own detached thread, or from a mutex-guarded queue
 * that the caller drains one job at a time with run_next. The queue sits behind a shared pointer,
 * which lets the const methods change it.
 */
#include "vantok/tui/runtime/executor.hpp"

#include <system_error>
#include <thread>
#include <utility>

#include "vantok/render/panic.hpp"

namespace vantok::tui {

namespace {
constexpr std::string_view kExecutorPoisoned = "executor poisoned";
}

void ThreadExecutor::spawn(Job job) const {
  try {
    std::thread(std::move(job)).detach();
  } catch (const std::system_error&) {
    panic("failed to spawn thread");
  }
}

ManualExecutor::ManualExecutor() : cell_(std::make_shared<Cell>()) {}

void ManualExecutor::spawn(Job job) const {
  render::PoisonMutex::Guard guard(cell_->mutex, kExecutorPoisoned);
  cell_->queue.push_back(std::move(job));
}

std::size_t ManualExecutor::pending() const {
  render::PoisonMutex::Guard guard(cell_->mutex, kExecutorPoisoned);
  return cell_->queue.size();
}

bool ManualExecutor::run_next() const {
  Job job;
  {
    render::PoisonMutex::Guard guard(cell_->mutex, kExecutorPoisoned);
    if (cell_->queue.empty()) return false;
    job = std::move(cell_->queue.front());
    cell_->queue.pop_front();
  }
  // Runs after the guard is released, so the job may call spawn on the same executor without
  // deadlock.
  job();
  return true;
}

}  // namespace vantok::tui
