#pragma once
// The session's way to the user's terminal. The terminal drains slowly next
// to the child's writing: bytes it cannot take at once are held here while
// the session goes on reading the child, so that both pseudo terminals move
// at the same time. The terminal is written through a description of its own
// opened non-blocking, so the flags of the one shared with the user's shell
// never change.

#include <cstddef>
#include <string>
#include <string_view>

#include "vantok/overlay/unique_fd.hpp"
#include "vantok/render/terminal_writer.hpp"

namespace vantok::overlay {

class HostSink : public render::OutputSink {
 public:
  // Past this many held bytes a write waits for the terminal.
  static constexpr std::size_t kHeldLimit = 65536;

  // Opens `terminal` anew; when that fails (not a terminal, no /proc),
  // every write goes through a plain descriptor's sink and waits.
  explicit HostSink(int terminal);
  // Whatever is held is written out first, errors ignored.
  ~HostSink() override;
  HostSink(const HostSink&) = delete;
  HostSink& operator=(const HostSink&) = delete;

  // Writes what the terminal takes now and holds the rest.
  render::IoResult write_all(std::string_view bytes) override;
  render::IoResult flush() override { return {}; }

  // The descriptor to wait on for room while bytes are held.
  int fd() const { return fd_; }
  bool holding() const { return held_.size() > start_; }
  // Writes what the terminal takes now of the held bytes.
  render::IoResult write_held();
  // Forgets the held bytes.
  void drop_held() {
    held_.clear();
    start_ = 0;
  }
  // Waits until nothing is held.
  render::IoResult drain() { return drain_to(0); }

 private:
  render::IoResult drain_to(std::size_t limit);

  render::FdSink plain_;
  UniqueFd own_;
  int fd_;
  std::string held_;
  std::size_t start_ = 0;  // the held bytes begin here
};

}  // namespace vantok::overlay
