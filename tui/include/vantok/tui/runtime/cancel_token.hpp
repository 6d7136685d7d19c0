#pragma once
// The flag through which the runtime tells a worker task to stop. Shared by
// the task record, the worker job and the running task function; set once,
// never cleared.

#include <atomic>
#include <memory>

namespace vantok::tui {

class CancelToken {
 public:
  CancelToken() : flag_(std::make_shared<std::atomic<bool>>(false)) {}

  void cancel() const { flag_->store(true, std::memory_order_seq_cst); }
  bool is_cancelled() const { return flag_->load(std::memory_order_seq_cst); }

 private:
  std::shared_ptr<std::atomic<bool>> flag_;
};

}  // namespace vantok::tui
