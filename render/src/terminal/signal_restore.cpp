#include "vantok/render/signal_restore.hpp"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <utility>

#include "vantok/render/log.hpp"

namespace vantok::render {
namespace {

constexpr std::array<int, 9> SIGNALS{SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int SLOTS = 8;

struct Action {
  std::array<char, SignalRestore::MAX_BYTES> bytes;
  std::size_t length = 0;
  bool has_attributes = false;
  termios attributes{};
};

// A registration, double-buffered: `set` fills the action the handler does
// not read and then switches `current`, so a signal never sees half a text.
struct Slot {
  std::atomic<bool> taken{false};
  std::atomic<int> current{-1};  // -1: nothing to restore
  int fd = -1;
  std::array<Action, 2> actions;
};

std::array<Slot, SLOTS> slots;

void write_all(int fd, const char* data, std::size_t length) noexcept {
  while (length > 0) {
    ssize_t n = ::write(fd, data, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data += n;
    length -= static_cast<std::size_t>(n);
  }
}

extern "C" void on_fatal_signal(int sig) {
  int saved_errno = errno;
  SignalRestore::restore_all();
  errno = saved_errno;
  // SA_RESETHAND has put the default action back; it runs once this handler
  // returns (the signal is blocked until then).
  ::raise(sig);
}

void install_handlers() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (int sig : SIGNALS) {
      struct sigaction old{};
      if (sigaction(sig, nullptr, &old) != 0) continue;
      if ((old.sa_flags & SA_SIGINFO) != 0 || old.sa_handler != SIG_DFL) continue;
      struct sigaction action{};
      action.sa_handler = on_fatal_signal;
      sigemptyset(&action.sa_mask);
      action.sa_flags = SA_RESETHAND;
      sigaction(sig, &action, nullptr);
    }
  });
}

}  // namespace

SignalRestore::SignalRestore(int fd) {
  install_handlers();
  for (int i = 0; i < SLOTS; ++i) {
    bool expected = false;
    if (slots[i].taken.compare_exchange_strong(expected, true)) {
      slots[i].fd = fd;
      slots[i].current.store(-1);
      slot_ = i;
      return;
    }
  }
  log::warn(log::Target{"render::terminal", "vantok_render::terminal"},
            "No slot left to restore the terminal on a signal");
}

SignalRestore::SignalRestore(SignalRestore&& other) noexcept : slot_(std::exchange(other.slot_, -1)) {}

SignalRestore& SignalRestore::operator=(SignalRestore&& other) noexcept {
  if (this != &other) {
    clear();
    if (slot_ >= 0) slots[slot_].taken.store(false);
    slot_ = std::exchange(other.slot_, -1);
  }
  return *this;
}

SignalRestore::~SignalRestore() {
  if (slot_ < 0) return;
  clear();
  slots[slot_].taken.store(false);
}

void SignalRestore::set(std::string_view bytes, const termios* attributes) {
  if (slot_ < 0) return;
  Slot& slot = slots[slot_];
  int next = slot.current.load() == 0 ? 1 : 0;
  Action& action = slot.actions[next];
  action.length = std::min(bytes.size(), action.bytes.size());
  std::memcpy(action.bytes.data(), bytes.data(), action.length);
  action.has_attributes = attributes != nullptr;
  if (attributes) action.attributes = *attributes;
  slot.current.store(next);
}

void SignalRestore::clear() {
  if (slot_ >= 0) slots[slot_].current.store(-1);
}

void SignalRestore::restore_all() noexcept {
  // The latest registration first: it entered its modes last.
  for (int i = SLOTS - 1; i >= 0; --i) {
    Slot& slot = slots[i];
    int current = slot.current.exchange(-1);
    if (current < 0) continue;
    const Action& action = slot.actions[current];
    write_all(slot.fd, action.bytes.data(), action.length);
    if (action.has_attributes) tcsetattr(slot.fd, TCSANOW, &action.attributes);
  }
}

}  // namespace vantok::render
