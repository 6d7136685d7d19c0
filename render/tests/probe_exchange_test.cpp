// The course of an exchange with a terminal that answers late, on a
// simulated terminal whose clock the test owns: every delay, from a fast
// terminal to a far-away one, without waiting for any of it.

#include "terminal_probe/exchange.hpp"

#include <deque>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vantok::render::probe_exchange {
namespace {

using namespace std::chrono_literals;

const std::string kKittyReply = "\x1b_Gi=5;OK\x1b\\";
const std::string kAttributesReply = "\x1b[?62;22c";
const std::string kCursorReply = "\x1b[1;1R";

// Answers every query write `delay` after it (`never`: not at all) with the
// Kitty reply (when asked) and the device attributes reply; `typed` arrives
// at the given times as keys.
class LateTerminal final : public Channel {
 public:
  static constexpr std::chrono::nanoseconds never = std::chrono::nanoseconds::max();

  explicit LateTerminal(std::chrono::nanoseconds delay, std::vector<std::pair<std::chrono::nanoseconds, std::string>>
                                                            typed = {})
      : delay_(delay) {
    for (auto& [at, keys] : typed) schedule(start_ + at, keys);
  }

  Instant now() const override { return now_; }
  std::expected<void, IoError> write(std::string_view bytes) override {
    written_ += bytes;
    if (delay_ == never) return {};
    std::string reply;
    if (bytes.find("\x1b_Ga=q") != std::string_view::npos) reply += kKittyReply;
    if (bytes.find("\x1b[6n") != std::string_view::npos) reply += kCursorReply;
    if (bytes.ends_with("\x1b[c")) reply += kAttributesReply;
    schedule(now_ + delay_, reply);
    return {};
  }
  std::expected<bool, IoError> wait(Instant deadline) override {
    if (!pending_.empty() && pending_.front().first <= deadline) {
      now_ = std::max(now_, pending_.front().first);
      return true;
    }
    now_ = std::max(now_, deadline);
    return false;
  }
  std::expected<std::optional<std::uint8_t>, IoError> read() override {
    if (pending_.empty() || pending_.front().first > now_) return std::optional<std::uint8_t>();
    const auto byte = static_cast<std::uint8_t>(pending_.front().second);
    pending_.pop_front();
    return byte;
  }

  std::expected<std::string, IoError> read_waiting() override {
    std::string bytes;
    for (; !pending_.empty() && pending_.front().first <= now_; pending_.pop_front()) bytes += pending_.front().second;
    return bytes;
  }

  std::chrono::nanoseconds elapsed() const { return now_ - start_; }
  // What the terminal sends that nobody read: the shell's next input.
  std::string unread() const {
    std::string bytes;
    for (const auto& [at, byte] : pending_) bytes += byte;
    return bytes;
  }
  const std::string& written() const { return written_; }

 private:
  void schedule(Instant at, std::string_view bytes) {
    for (char c : bytes) pending_.emplace_back(at, c);
    std::stable_sort(pending_.begin(), pending_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  }

  std::chrono::nanoseconds delay_;
  Instant start_ = Instant{} + 1h;
  Instant now_ = start_;
  std::deque<std::pair<Instant, char>> pending_;
  std::string written_;
};

struct Outcome {
  std::expected<void, IoError> result;
  bool kitty;
  std::string kept;
};

Outcome exchange_with(LateTerminal& terminal, std::chrono::nanoseconds timeout, Patience patience = {},
                      QuitKeys quit_keys = {}) {
  probe_wire::GraphicsReplyScanner scanner(5, true, false);
  probe_wire::ReplySeparator rest(0, quit_keys);
  auto result = run(terminal, "\x1b_Ga=q,i=5;AAAA\x1b\\", timeout, [&](std::uint8_t b) { scanner.feed(b); }, rest,
                    patience);
  return {result, scanner.kitty() == probe_wire::Answer::Yes, rest.finish()};
}

// Up to the patience the answer is found, whatever the caller's time-out
// (the launcher's 120 ms, the doctor's 250 ms, the pet's 500 ms), and the
// exchange ends the moment the device attributes reply is in. Past it the
// exchange gives up and drains until that reply: nothing is left unread.
TEST(ProbeExchange, WaitsForTheAttributesReplyAtEveryDelay) {
  const struct {
    std::chrono::nanoseconds delay;
    bool answered;
  } cases[] = {
      {0ms, true},  {100ms, true}, {300ms, true}, {500ms, true},     {800ms, true},
      {2s, true},   {3999ms, true}, {4001ms, false}, {5s, false}, {6999ms, false},
  };
  for (const auto timeout : {120ms, 250ms, 500ms}) {
    for (const auto& c : cases) {
      const std::string name = std::to_string(c.delay.count() / 1'000'000) + " ms late, time-out " +
                               std::to_string(timeout.count()) + " ms";
      LateTerminal terminal(c.delay);
      const Outcome outcome = exchange_with(terminal, timeout);
      EXPECT_EQ(outcome.result.has_value(), c.answered) << name;
      if (!c.answered) {
        EXPECT_EQ(outcome.result.error().kind(), IoError::Kind::TimedOut) << name;
      }
      EXPECT_EQ(outcome.kitty, c.answered) << name;
      EXPECT_EQ(terminal.elapsed(), c.delay) << name;
      EXPECT_EQ(terminal.unread(), "") << name;
      EXPECT_EQ(outcome.kept, "") << name;
      EXPECT_TRUE(terminal.written().ends_with("\x1b[c")) << name;
    }
  }
}

// A terminal that answers nothing costs the patience and the drain, once;
// a reply later than both is the one thing left, as no wait can end well
// for a terminal that may never answer.
TEST(ProbeExchange, GivesUpOnASilentTerminal) {
  for (const auto delay : {LateTerminal::never, std::chrono::nanoseconds(8s)}) {
    LateTerminal terminal(delay);
    const Outcome outcome = exchange_with(terminal, 250ms);
    ASSERT_FALSE(outcome.result);
    EXPECT_EQ(outcome.result.error().kind(), IoError::Kind::TimedOut);
    EXPECT_EQ(terminal.elapsed(), kAnswerPatience + kDrainPatience);
    EXPECT_EQ(terminal.unread(), delay == LateTerminal::never ? "" : kKittyReply + kAttributesReply);
  }

  // A caller's time-out beyond the patience is kept (tests of the executable
  // on a loaded machine give every probe a minute).
  LateTerminal slow(30s);
  EXPECT_TRUE(exchange_with(slow, 60s).result);
  EXPECT_EQ(slow.elapsed(), 30s);
}

// Keys typed while the exchange waits or drains are kept for the
// application in order; the replies between them are not.
TEST(ProbeExchange, KeepsKeysTypedWhileWaitingAndDraining) {
  for (const auto delay : {1s, 5s}) {
    LateTerminal terminal(delay, {{200ms, "ab"}, {4500ms, "\x1b[Ac"}});
    const Outcome outcome = exchange_with(terminal, 500ms);
    EXPECT_EQ(outcome.result.has_value(), delay == 1s);
    EXPECT_EQ(outcome.kept, delay == 1s ? "ab" : "ab\x1b[Ac");
    EXPECT_EQ(terminal.unread(), delay == 1s ? "\x1b[Ac" : "");
  }
}

// Ctrl+C typed while a silent terminal is awaited ends the wait at once,
// in any form a terminal sends it; the key is kept for the application,
// which quits on it. Other keys, the key's release, and a Ctrl+C another key
// follows (as in noise) wait as before.
TEST(ProbeExchange, CtrlCEndsTheWaitForASilentTerminal) {
  const struct {
    const char* name;
    std::string typed;
    bool ends;
  } cases[] = {
      {"plain", "\x03", true},
      {"after other keys", "ab\x03", true},
      {"after Esc in the same read", "\x1b\x03", true},
      {"keyboard protocol", "\x1b[99;5u", true},
      {"keyboard protocol with its event type", "\x1b[99;5:1u", true},
      {"keyboard protocol among Ctrl's own press and release and its release",
       "\x1b[57442;5u\x1b[99;5u\x1b[99;5:3u\x1b[57442;5:3u", true},
      {"followed by another key", "\x03x", false},
      {"a letter", "c", false},
      {"keyboard protocol release", "\x1b[99;5:3u", false},
      {"inside a paste", "\x1b[200~\x03\x1b[201~", false},
  };
  for (const auto& c : cases) {
    LateTerminal terminal(LateTerminal::never, {{300ms, c.typed}});
    const Outcome outcome = exchange_with(terminal, 250ms);
    ASSERT_FALSE(outcome.result) << c.name;
    EXPECT_EQ(outcome.result.error().kind(), IoError::Kind::TimedOut) << c.name;
    EXPECT_EQ(terminal.elapsed(), c.ends ? 300ms : kAnswerPatience + kDrainPatience) << c.name;
    EXPECT_EQ(outcome.kept, c.typed) << c.name;
  }
}

// An application's own quit keys and its exit key end the wait as Ctrl+C
// does. A lone ESC is the Esc key only once the input decoder's escape
// timeout passes with nothing after it: a reply split after its ESC is
// still read as the reply. Keys the run does not end on wait as before.
TEST(ProbeExchange, QuitKeysEndTheWaitForASilentTerminal) {
  const QuitKeys esc_and_q{.exit_key = KeyCombination{KeyCode::Kind::Esc, {}},
                           .application = [](const KeyEvent& key) { return key.code == KeyCode::character(U'q'); }};
  const QuitKeys q_alone{.exit_key = std::nullopt, .application = esc_and_q.application};
  constexpr auto kWaited = kAnswerPatience + kDrainPatience;
  const struct {
    const char* name;
    QuitKeys quit_keys;
    std::vector<std::pair<std::chrono::nanoseconds, std::string>> typed;
    std::chrono::nanoseconds elapsed;
    bool answered;
  } cases[] = {
      {"the application's key", esc_and_q, {{300ms, "q"}}, 300ms, false},
      {"a key it does not quit on", esc_and_q, {{300ms, "Q"}}, kWaited, false},
      {"no quit key of its own", {}, {{300ms, "q"}}, kWaited, false},
      {"a lone Esc", esc_and_q, {{300ms, "\x1b"}}, 350ms, false},
      {"Esc in the keyboard protocol's form", esc_and_q, {{300ms, "\x1b[27u"}}, 300ms, false},
      {"Esc, not a quit key", q_alone, {{300ms, "\x1b"}}, kWaited, false},
      {"an arrow cut after its ESC", esc_and_q, {{300ms, "\x1b"}, {330ms, "[A"}}, kWaited, false},
      {"the reply cut after its ESC", esc_and_q, {{300ms, "\x1b"}, {340ms, kAttributesReply.substr(1)}}, 340ms, true},
  };
  for (const auto& c : cases) {
    LateTerminal terminal(LateTerminal::never, c.typed);
    const Outcome outcome = exchange_with(terminal, 250ms, {}, c.quit_keys);
    EXPECT_EQ(outcome.result.has_value(), c.answered) << c.name;
    EXPECT_EQ(terminal.elapsed(), c.elapsed) << c.name;
    std::string typed;
    for (const auto& [at, keys] : c.typed) typed += keys;
    if (!c.answered) {
      EXPECT_EQ(outcome.kept, typed) << c.name;
    }
  }
}

// A reply left owed by a query that waits less (the output fence's 1 s,
// the keyboard query's 500 ms) is read within the bounds an exchange with
// that time-out keeps on a silent terminal.
TEST(ProbeExchange, BoundsAreWhatAnExchangeWaits) {
  for (const auto timeout : {std::chrono::nanoseconds(500ms), std::chrono::nanoseconds(1s),
                             std::chrono::nanoseconds(60s)}) {
    LateTerminal silent(LateTerminal::never);
    const Instant asked = silent.now();
    const auto ends = bounds(asked, timeout);
    ASSERT_TRUE(ends.has_value());
    EXPECT_EQ(ends->give_up - asked, std::max(timeout, std::chrono::nanoseconds(kAnswerPatience)));
    EXPECT_FALSE(exchange_with(silent, timeout).result);
    EXPECT_EQ(asked + silent.elapsed(), ends->drained) << timeout.count();
  }
  EXPECT_FALSE(bounds(Instant::max() - 1s, 500ms).has_value());
}

// The cursor question of a start is one exchange too: answered up to the
// patience, given up on after it, and its report, late or not, is never kept
// as keys (a report at the top left reads as F3 otherwise).
TEST(ProbeExchange, TheCursorQuestionEndsAtTheAttributesReply) {
  for (const auto delay : {0ns, std::chrono::nanoseconds(800ms), std::chrono::nanoseconds(2500ms),
                           std::chrono::nanoseconds(3999ms), std::chrono::nanoseconds(5s), LateTerminal::never}) {
    const std::string name = delay == LateTerminal::never ? "never" : std::to_string(delay.count() / 1'000'000);
    const bool answered = delay < kAnswerPatience;
    LateTerminal terminal(delay, {{0ns, "k"}});
    probe_wire::StartReplyScanner scanner({.cursor_position = true});
    probe_wire::ReplySeparator rest(true);
    auto result = run(terminal, probe_wire::start_queries({.cursor_position = true}), 500ms,
                      [&](std::uint8_t b) { scanner.feed(b); }, rest);
    EXPECT_EQ(result.has_value(), answered) << name;
    EXPECT_EQ(terminal.written(), "\x1b[6n\x1b[c") << name;
    if (answered) {
      EXPECT_EQ(scanner.answers().cursor, std::optional<std::optional<Position>>(Position{0, 0})) << name;
    }
    EXPECT_EQ(terminal.elapsed(),
              delay == LateTerminal::never ? std::chrono::nanoseconds(kAnswerPatience + kDrainPatience) : delay)
        << name;
    EXPECT_EQ(terminal.unread(), "") << name;
    EXPECT_EQ(rest.finish(), "k") << name;
  }
}

// A terminal that answers with noise: the exchange reads no more than
// `kMaxReplyBytes` of it, then drops what the terminal is still sending up
// to its first pause and everything before, so that nothing of it is kept
// as keys or left for the shell; a key typed after the pause is left.
TEST(ProbeExchange, DropsTheNoiseOfATerminalThatIsNotAnswering) {
  std::string noise(std::size_t{1} << 20, '\0');
  std::uint32_t state = 73;
  for (char& byte : noise) {
    state = state * 1103515245u + 12345u;
    byte = static_cast<char>(state >> 24);
  }
  // No attributes reply hides in it, whatever the noise.
  for (char& byte : noise) byte = byte == 'c' ? 'C' : byte;
  LateTerminal terminal(LateTerminal::never, {{10ms, noise}, {60ms, noise}, {1s, "k"}});
  const Outcome outcome = exchange_with(terminal, 500ms);
  ASSERT_FALSE(outcome.result);
  EXPECT_EQ(outcome.result.error().kind(), IoError::Kind::InvalidData);
  EXPECT_EQ(outcome.kept, "");
  EXPECT_EQ(terminal.unread(), "k");
  EXPECT_EQ(terminal.elapsed(), 60ms + kNoisePause);
}

// Type-ahead beyond the bound (a paste waiting when the program starts) is
// a flood, not a reply: the exchange still finds the answer behind it, and
// drops the flood whole, so that neither the application nor the shell reads
// any of it as keys.
TEST(ProbeExchange, FindsTheAnswerBehindTypeAheadBeyondTheBound) {
  std::string arrows;
  while (arrows.size() < 64 * 1024) arrows += "\x1b[A";
  const struct {
    const char* name;
    std::string typed;
  } cases[] = {
      {"one byte over", std::string(kMaxReplyBytes + 1, 'x')},
      {"5 KB paste", std::string(5 * 1024, 'p')},
      {"64 KB paste", std::string(64 * 1024, 'p')},
      {"64 KB of arrow keys", arrows},
  };
  for (const auto& c : cases) {
    LateTerminal terminal(1ms, {{0ns, c.typed}});
    const Outcome outcome = exchange_with(terminal, 500ms);
    EXPECT_TRUE(outcome.result) << c.name;
    EXPECT_TRUE(outcome.kitty) << c.name;
    EXPECT_EQ(outcome.kept, "") << c.name;
    EXPECT_EQ(terminal.unread(), "") << c.name;
    EXPECT_EQ(terminal.elapsed(), 1ms) << c.name;
  }
}

TEST(ProbeExchange, PatienceIsWhatTheCallerGives) {
  LateTerminal terminal(300ms);
  const Outcome outcome = exchange_with(terminal, 50ms, Patience{100ms, 500ms});
  ASSERT_FALSE(outcome.result);
  EXPECT_EQ(terminal.elapsed(), 300ms);  // the drain ends at the owed reply
  EXPECT_EQ(terminal.unread(), "");
}

}  // namespace
}  // namespace vantok::render::probe_exchange
