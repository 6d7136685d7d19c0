#pragma once
// A terminal played by a test on a pseudo terminal: it answers the Kitty
// graphics query, the device attributes (with or without Sixel) and the
// cursor position, so the real executable finds the protocols it is given.
// Given a state to keep, it also speaks the keyboard protocol.

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "vantok/test_support/pty_program.hpp"
#include "vantok/test_support/terminal_state.hpp"

namespace vantok::test_support {

class FakeTerminal : public PtyProgram {
 public:
  struct Answers {
    bool kitty = true;
    bool sixel = true;
    // Keys the user types while the first probe waits, sent just before its reply.
    std::string typed_during_probe = "";
    // Fed every byte the program writes; its keyboard flags answer their
    // query, as they stand at the query.
    TerminalState* state = nullptr;
    // How late every answer comes, as over a slow link.
    std::chrono::milliseconds delay{0};
    // The program's own probe time-outs instead of the minute tests give.
    bool own_time_outs = false;
    // Answers nothing at all, as a terminal that ignores every query.
    bool silent = false;
    // Sends this many random bytes in place of every answer, as a terminal
    // gone mad; they and the keys typed (`type`) go out from a thread of
    // their own, so that a program that writes meanwhile is still read.
    std::size_t noise = 0;
    // Sends every answer a byte at a time, this long apart.
    std::chrono::milliseconds drip{0};
    // Answers the device attributes query; without it, every probe waits
    // for its own deadline.
    bool attributes = true;
    // The cursor report given to every cursor question: a lie about where
    // the cursor went (and so about how wide the text before it was).
    std::string cursor_report = "\x1b[1;1R";
    // Keys typed over and over from the start, as fast as the program reads
    // them; a key typed (`type`) goes out alone, with a pause on each side,
    // as a person's key among a held one's repeats.
    std::string flood = "";
    // The conformance level DECRQSS answers, as xterm does ("63;1\"p");
    // none when empty.
    std::string level = "";
  };

  // 120 × 30 cells of 10 × 20 pixels unless given. Every probe this
  // terminal answers ends with its answer, so a deadline no loaded machine
  // reaches costs nothing. `extra_env`: further NAME=value entries.
  FakeTerminal(std::vector<std::string> argv, Answers answers, winsize size = {30, 120, 1200, 600},
               std::vector<std::string> extra_env = {})
      : PtyProgram(std::move(argv), size,
                   answers.own_time_outs ? std::move(extra_env) : with_probe_timeout(std::move(extra_env))),
        answers_(answers) {}

  // Reads and answers until `text` shows up after the previous match.
  bool wait_for(std::string_view text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
      const std::size_t at = output().find(text, search_from_);
      if (at != std::string::npos) {
        search_from_ = at + text.size();
        return true;
      }
      if (!pump()) return output().find(text, search_from_) != std::string::npos;
    }
    return false;
  }

  std::size_t mark() const { return search_from_; }

  // Keys typed behind what the terminal is still sending (see `noise`
  // and `flood`).
  void type(std::string bytes) {
    if (answers_.noise == 0 && answers_.flood.empty()) return send(bytes);
    queue(std::move(bytes));
  }

  // The flood of keys stops (the key is let go).
  void stop_flood() {
    std::lock_guard lock(queue_mutex_);
    flooding_ = false;
  }

  ~FakeTerminal() override {
    if (!writer_.joinable()) return;
    {
      std::lock_guard lock(queue_mutex_);
      stopping_ = true;
    }
    queued_.notify_all();
    writer_.join();
  }

 private:
  static std::vector<std::string> with_probe_timeout(std::vector<std::string> env) {
    env.push_back("VANTOK_TEST_PROBE_TIMEOUT_MS=60000");
    return env;
  }

  void on_output(std::string_view) override {
    if (!answers_.flood.empty() && !writer_.joinable()) writer_ = std::thread([this] { write_queued(); });
    answer();
    feed_state(output().size());
  }

  // The state reads what came up to `end`.
  void feed_state(std::size_t end) {
    if (!answers_.state || end <= fed_) return;
    answers_.state->feed(std::string_view(output()).substr(fed_, end - fed_));
    fed_ = end;
  }

  void on_wait() override {
    const auto now = std::chrono::steady_clock::now();
    while (!due_.empty() && due_.front().first <= now) {
      PtyProgram::send(due_.front().second);
      due_.erase(due_.begin());
    }
  }

  // Random bytes, the same for every run.
  std::string noise() {
    std::string bytes(answers_.noise, '\0');
    for (char& byte : bytes) byte = static_cast<char>(random_() & 0xFF);
    return bytes;
  }

  void queue(std::string bytes) {
    {
      std::lock_guard lock(queue_mutex_);
      outgoing_.push_back(std::move(bytes));
    }
    if (!writer_.joinable()) writer_ = std::thread([this] { write_queued(); });
    queued_.notify_all();
  }

  // Writes what is queued in small pieces, each once the terminal takes
  // more, until the program's side is gone or the terminal is destroyed.
  void write_queued() {
    constexpr std::size_t kPiece = 512;
    // Real time on purpose: a person's key comes apart from a held key's
    // repeats, and the gap is what lets the program read it alone. Nothing
    // says the program has read the repeats sent before: FIONREAD on its side
    // counts the bytes its line discipline holds, and reads 0 while more
    // still wait in the pseudo terminal's buffer in front of it.
    constexpr auto kKeyPause = std::chrono::milliseconds(100);
    std::unique_lock lock(queue_mutex_);
    while (true) {
      queued_.wait(lock, [&] { return stopping_ || !outgoing_.empty() || flooding_; });
      if (stopping_) return;
      const bool flooding = outgoing_.empty();
      std::string bytes = flooding ? repeated(answers_.flood, kPiece) : std::move(outgoing_.front());
      if (!flooding) outgoing_.pop_front();
      lock.unlock();
      const bool alone = !flooding && !answers_.flood.empty() && answers_.noise == 0;
      if (alone) std::this_thread::sleep_for(kKeyPause);
      for (std::size_t at = 0; at < bytes.size() && !stopping_;) {
        pollfd p{master(), POLLOUT, 0};
        const int ready = ::poll(&p, 1, 50);
        if (ready < 0 || (ready > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)))) break;
        if (ready == 0) continue;
        const ssize_t n = ::write(master(), bytes.data() + at, std::min(kPiece, bytes.size() - at));
        if (n <= 0) break;
        at += static_cast<std::size_t>(n);
      }
      if (alone) std::this_thread::sleep_for(kKeyPause);
      lock.lock();
    }
  }

  static std::string repeated(const std::string& key, std::size_t at_least) {
    std::string bytes;
    while (bytes.size() < at_least) bytes += key;
    return bytes;
  }

  // An answer, once the delay has passed (byte by byte when dripping);
  // keys typed go at once.
  void reply(std::string bytes) {
    if (answers_.noise != 0) return queue(noise());
    if (answers_.delay.count() == 0 && answers_.drip.count() == 0) return PtyProgram::send(bytes);
    if (answers_.drip.count() == 0) {
      due_.emplace_back(std::chrono::steady_clock::now() + answers_.delay, std::move(bytes));
      return;
    }
    auto at = std::chrono::steady_clock::now() + answers_.delay;
    if (!due_.empty()) at = std::max(at, due_.back().first + answers_.drip);
    for (char byte : bytes) {
      due_.emplace_back(at, std::string(1, byte));
      at += answers_.drip;
    }
  }

  void answer() {
    if (answers_.silent) return;
    while (true) {
      const std::size_t kitty = output().find("\x1b_Ga=q,i=", scanned_);
      const std::size_t attributes = output().find("\x1b[c", scanned_);
      const std::size_t cursor = output().find("\x1b[6n", scanned_);
      const std::size_t keyboard = answers_.state ? output().find("\x1b[?u", scanned_) : std::string::npos;
      const std::size_t level = answers_.level.empty() ? std::string::npos : output().find(kLevelQuery, scanned_);
      const std::size_t first = std::min({kitty, attributes, cursor, keyboard, level});
      if (first == std::string::npos) {
        scanned_ = output().size() > 16 ? std::max(scanned_, output().size() - 16) : scanned_;
        return;
      }
      if (!typed_sent_) {
        send(answers_.typed_during_probe);
        typed_sent_ = true;
      }
      if (first == kitty) {
        const std::size_t comma = output().find(',', kitty + 9);
        if (comma == std::string::npos) return;  // the rest has not arrived yet
        // Without Kitty graphics the terminal answers with an error, so no
        // probe has to wait for its deadline.
        const std::string id = output().substr(kitty + 9, comma - kitty - 9);
        reply("\x1b_Gi=" + id + (answers_.kitty ? ";OK" : ";ENOTSUPPORTED:no graphics") + "\x1b\\");
        scanned_ = comma;
      } else if (first == keyboard) {
        // A push before the query in the same write counts; one after it not.
        feed_state(keyboard + 4);
        reply("\x1b[?" + std::to_string(answers_.state->keyboard_flags()) + "u");
        scanned_ = keyboard + 4;
      } else if (first == level) {
        reply("\x1bP1$r" + answers_.level + "\x1b\\");
        scanned_ = level + kLevelQuery.size();
      } else if (first == attributes) {
        if (answers_.attributes) reply(answers_.sixel ? "\x1b[?62;4;22c" : "\x1b[?62;22c");
        scanned_ = attributes + 3;
      } else {
        reply(answers_.cursor_report);
        scanned_ = cursor + 4;
      }
    }
  }

  static constexpr std::string_view kLevelQuery = "\x1bP$q\"p\x1b\\";

  Answers answers_;
  std::minstd_rand random_{73};
  std::mutex queue_mutex_;
  std::condition_variable queued_;
  std::deque<std::string> outgoing_;
  std::atomic<bool> stopping_ = false;
  bool flooding_ = !answers_.flood.empty();
  std::thread writer_;
  std::vector<std::pair<std::chrono::steady_clock::time_point, std::string>> due_;
  bool typed_sent_ = false;
  std::size_t scanned_ = 0;
  std::size_t fed_ = 0;
  std::size_t search_from_ = 0;
};

}  // namespace vantok::test_support
