#include "vantok/render/output_fence.hpp"

#include <algorithm>

namespace vantok::render {

void OutputFence::sent(Instant now) {
  if (off_) return;
  ++outstanding_;
  until_ = now + TIMEOUT;
}

void OutputFence::answered(std::size_t replies) {
  if (replies == 0) return;
  heard_ = true;
  outstanding_ -= std::min(outstanding_, replies);
  if (outstanding_ == 0) until_.reset();
}

bool OutputFence::blocks(Instant now) {
  if (off_ || !until_) return false;
  if (now < *until_) return true;
  // A slow answer is still counted when it comes; none at all means none will.
  until_.reset();
  if (!heard_) off_ = true;
  return false;
}

std::optional<Instant> OutputFence::deadline() const { return off_ ? std::nullopt : until_; }

void OutputFence::forget() {
  outstanding_ = 0;
  until_.reset();
}

}  // namespace vantok::render
