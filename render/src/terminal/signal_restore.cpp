#include "vantok/render/signal_restore.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <utility>

#include "vantok/render/log.hpp"
#include "vantok/render/posix_io.hpp"

namespace vantok::render {
namespace {

constexpr std::array<int, 11> SIGNALS{SIGINT, SIGTERM, SIGHUP,  SIGQUIT, SIGSEGV, SIGBUS,
                                      SIGFPE, SIGILL,  SIGABRT, SIGTSTP, SIGCONT};
constexpr int SLOTS = 8;

struct Action {
  std::array<char, SignalRestore::MAX_BYTES> bytes;
  std::size_t length = 0;
  bool has_attributes = false;
  int attributes_fd = -1;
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

// The handlers are in place while any registration exists; `previous` holds
// the dispositions they replaced, to forward to and to put back.
struct Handlers {
  std::mutex mutex;
  int registrations = 0;
  std::array<bool, SIGNALS.size()> installed{};
  std::array<struct sigaction, SIGNALS.size()> previous{};
};
Handlers handlers;

// The resume notice: what the continue found, and a pipe that wakes a
// waiting loop.
constexpr int RESUMED = 1;
constexpr int MODES_LEFT = 2;
std::atomic<int> resumed{0};
std::array<int, 2> resume_pipe{-1, -1};
// A stop of ours is under way: it raises the notice itself once the modes'
// attributes are back, saying that it left the modes.
std::atomic<bool> stopping{false};

// The replies owed on one terminal, as `note_owed` last published them.
std::atomic<int> owed_fd{-1};
std::atomic<std::size_t> owed_count{0};
std::atomic<std::int64_t> owed_until_ns{0};

std::int64_t steady_now_ns() noexcept {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// Reads the terminal's input a byte at a time until the replies owed came
// (each ends in ESC [ ? ... c), the wait for them ends or the terminal is
// gone. What else comes meanwhile is dropped with them. Another thread's
// loop may read some of them meanwhile: what it reads it takes off the
// count it publishes. Safe in a handler.
void read_owed_replies() noexcept {
  const int fd = owed_fd.load();
  if (fd < 0) return;
  const std::int64_t until = owed_until_ns.load();
  std::size_t read = 0;
  int state = 0;  // 0 ground, 1 ESC, 2 ESC [, 3 ESC [ ? and parameters
  while (owed_count.load() > read) {
    const std::int64_t left = until - steady_now_ns();
    if (left <= 0) return;
    pollfd input{fd, POLLIN, 0};
    const int ready = ::poll(&input, 1, static_cast<int>(std::min<std::int64_t>(left / 1'000'000 + 1, 20)));
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) continue;
    if (ready < 0 || (input.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) return;
    char byte = 0;
    if (::read(fd, &byte, 1) != 1) return;
    if (byte == '\x1b') {
      state = 1;
    } else if (state == 1) {
      state = byte == '[' ? 2 : 0;
    } else if (state == 2) {
      state = byte == '?' ? 3 : 0;
    } else if (state == 3) {
      if (byte == 'c') {
        ++read;
        state = 0;
      } else if (!((byte >= '0' && byte <= '9') || byte == ';')) {
        state = 0;
      }
    }
  }
  owed_count.store(0);
}

bool is_default(const struct sigaction& action) {
  return (action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler == SIG_DFL;
}

// Runs the program's own handler with the terminal attributes it found
// before any mode was entered, and puts the modes' attributes back when it
// returns. Only attributes: unlike mode bytes, they can be read back exactly.
void forward(const struct sigaction& previous, int sig, siginfo_t* info, void* context) noexcept {
  std::array<termios, SLOTS> entered{};
  std::array<bool, SLOTS> suspended{};
  std::array<int, SLOTS> attributes_fd{};
  for (int i = SLOTS - 1; i >= 0; --i) {
    const int current = slots[i].current.load();
    if (current < 0 || !slots[i].actions[current].has_attributes) continue;
    const Action& action = slots[i].actions[current];
    if (tcgetattr(action.attributes_fd, &entered[i]) != 0) continue;
    suspended[i] = tcsetattr(action.attributes_fd, TCSANOW, &action.attributes) == 0;
    attributes_fd[i] = action.attributes_fd;
  }
  if (previous.sa_flags & SA_SIGINFO) {
    previous.sa_sigaction(sig, info, context);
  } else {
    previous.sa_handler(sig);
  }
  for (int i = 0; i < SLOTS; ++i) {
    if (suspended[i]) tcsetattr(attributes_fd[i], TCSANOW, &entered[i]);
  }
}

void notify_resumed(int notice) noexcept {
  resumed.fetch_or(notice);
  if (resume_pipe[1] >= 0) {
    const char byte = 1;
    // A full pipe already holds a notice.
    (void)!::write(resume_pipe[1], &byte, 1);
  }
}

// Leaves every registration's modes without forgetting them, stops, and
// after the continue puts back the attributes the modes had.
void stop(int sig) noexcept {
  stopping.store(true);
  read_owed_replies();
  std::array<termios, SLOTS> entered{};
  std::array<int, SLOTS> attributes_fd{};
  attributes_fd.fill(-1);
  for (int i = SLOTS - 1; i >= 0; --i) {
    const int current = slots[i].current.load();
    if (current < 0) continue;
    const Action& action = slots[i].actions[current];
    write_best_effort(slots[i].fd, std::string_view(action.bytes.data(), action.length));
    if (!action.has_attributes || tcgetattr(action.attributes_fd, &entered[i]) != 0) continue;
    if (tcsetattr(action.attributes_fd, TCSANOW, &action.attributes) == 0) attributes_fd[i] = action.attributes_fd;
  }
  // The default action stops the process as soon as the signal is unblocked.
  struct sigaction ours{};
  sigaction(sig, nullptr, &ours);
  ::signal(sig, SIG_DFL);
  sigset_t just;
  sigemptyset(&just);
  sigaddset(&just, sig);
  ::raise(sig);
  pthread_sigmask(SIG_UNBLOCK, &just, nullptr);
  // Continued.
  pthread_sigmask(SIG_BLOCK, &just, nullptr);
  sigaction(sig, &ours, nullptr);
  for (int i = 0; i < SLOTS; ++i) {
    if (attributes_fd[i] >= 0) tcsetattr(attributes_fd[i], TCSANOW, &entered[i]);
  }
  notify_resumed(RESUMED | MODES_LEFT);
  stopping.store(false);
}

extern "C" void on_signal(int sig, siginfo_t* info, void* context) {
  const int saved_errno = errno;
  const auto at = std::find(SIGNALS.begin(), SIGNALS.end(), sig) - SIGNALS.begin();
  const struct sigaction& previous = handlers.previous[static_cast<std::size_t>(at)];
  if (sig == SIGCONT) {
    // Also after a stop nobody could catch (SIGSTOP), or with no stop at all
    // (a job tool or a debugger sends one): the modes are still entered.
    // During a stop of ours the stop gives the notice.
    if (!stopping.load()) notify_resumed(RESUMED);
    if (previous.sa_flags & SA_SIGINFO) {
      previous.sa_sigaction(sig, info, context);
    } else if (!is_default(previous)) {
      previous.sa_handler(sig);
    }
  } else if (sig == SIGTSTP && is_default(previous)) {
    stop(sig);
  } else if (is_default(previous)) {
    // A second signal (the hangup that follows when the session's leader
    // ends) must not end the process halfway through the restore, which may
    // wait for a full terminal; the mask before the handler comes back when
    // it returns.
    sigset_t others;
    sigemptyset(&others);
    for (const int other : SIGNALS) sigaddset(&others, other);
    pthread_sigmask(SIG_BLOCK, &others, nullptr);
    read_owed_replies();
    SignalRestore::restore_all();
    // The default action runs once this handler returns (the signal is
    // blocked until then).
    ::signal(sig, SIG_DFL);
    ::raise(sig);
  } else {
    forward(previous, sig, info, context);
  }
  errno = saved_errno;
}

// Signals the process ignores are left alone.
void install_handlers() {
  std::lock_guard lock(handlers.mutex);
  if (handlers.registrations++ > 0) return;
  if (resume_pipe[0] < 0 && pipe2(resume_pipe.data(), O_NONBLOCK | O_CLOEXEC) != 0) resume_pipe = {-1, -1};
  for (std::size_t i = 0; i < SIGNALS.size(); ++i) {
    struct sigaction& previous = handlers.previous[i];
    if (sigaction(SIGNALS[i], nullptr, &previous) != 0) continue;
    if ((previous.sa_flags & SA_SIGINFO) == 0 && previous.sa_handler == SIG_IGN) continue;
    // Forwarding keeps the program's mask and restart behaviour.
    struct sigaction action = previous;
    action.sa_sigaction = on_signal;
    action.sa_flags = SA_SIGINFO | (previous.sa_flags & (SA_RESTART | SA_ONSTACK));
    handlers.installed[i] = sigaction(SIGNALS[i], &action, nullptr) == 0;
  }
}

// Puts back what the handlers replaced, unless the program has since put
// its own disposition in their place.
void uninstall_handlers() {
  std::lock_guard lock(handlers.mutex);
  if (--handlers.registrations > 0) return;
  for (std::size_t i = 0; i < SIGNALS.size(); ++i) {
    if (!std::exchange(handlers.installed[i], false)) continue;
    struct sigaction now{};
    if (sigaction(SIGNALS[i], nullptr, &now) != 0) continue;
    if ((now.sa_flags & SA_SIGINFO) && now.sa_sigaction == on_signal) {
      sigaction(SIGNALS[i], &handlers.previous[i], nullptr);
    }
  }
}

}  // namespace

SignalRestore::SignalRestore(int fd) {
  for (int i = 0; i < SLOTS; ++i) {
    bool expected = false;
    if (slots[i].taken.compare_exchange_strong(expected, true)) {
      slots[i].fd = fd;
      slots[i].current.store(-1);
      slot_ = i;
      install_handlers();
      return;
    }
  }
  log::warn(log::Target{"render::terminal", "vantok_render::terminal"},
            "No slot left to restore the terminal on a signal");
}

SignalRestore::SignalRestore(SignalRestore&& other) noexcept : slot_(std::exchange(other.slot_, -1)) {}

SignalRestore& SignalRestore::operator=(SignalRestore&& other) noexcept {
  if (this != &other) {
    release();
    slot_ = std::exchange(other.slot_, -1);
  }
  return *this;
}

SignalRestore::~SignalRestore() { release(); }

void SignalRestore::release() {
  if (slot_ < 0) return;
  clear();
  slots[std::exchange(slot_, -1)].taken.store(false);
  uninstall_handlers();
}

void SignalRestore::set(std::string_view bytes, const termios* attributes, int attributes_fd) {
  if (slot_ < 0) return;
  Slot& slot = slots[slot_];
  int next = slot.current.load() == 0 ? 1 : 0;
  Action& action = slot.actions[next];
  action.length = std::min(bytes.size(), action.bytes.size());
  // An empty view may carry a null pointer, which memcpy must not see.
  if (action.length > 0) std::memcpy(action.bytes.data(), bytes.data(), action.length);
  action.has_attributes = attributes != nullptr;
  action.attributes_fd = attributes_fd >= 0 ? attributes_fd : slot.fd;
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
    write_best_effort(slot.fd, std::string_view(action.bytes.data(), action.length));
    if (action.has_attributes) tcsetattr(action.attributes_fd, TCSANOW, &action.attributes);
  }
}

void SignalRestore::note_owed(int fd, std::size_t replies, std::chrono::steady_clock::time_point until) noexcept {
  owed_count.store(0);
  owed_fd.store(fd);
  owed_until_ns.store(std::chrono::duration_cast<std::chrono::nanoseconds>(until.time_since_epoch()).count());
  owed_count.store(replies);
}

int SignalRestore::resume_fd() { return resume_pipe[0]; }

bool SignalRestore::resume_pending() { return resumed.load() != 0; }

SignalRestore::Resume SignalRestore::take_resumed() {
  const int notice = resumed.exchange(0);
  if (notice == 0) return Resume::None;
  char bytes[64];
  while (resume_pipe[0] >= 0 && ::read(resume_pipe[0], bytes, sizeof bytes) > 0) {
  }
  return (notice & MODES_LEFT) != 0 ? Resume::ModesLeft : Resume::ModesKept;
}

}  // namespace vantok::render
