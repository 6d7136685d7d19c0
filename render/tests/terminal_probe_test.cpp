// The probe against a fake terminal on a pseudo terminal: a thread answers
// the queries as configured, stays silent, or answers late.

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <csignal>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "terminal/held_input.hpp"
#include "terminal/held_keyboard_push.hpp"
#include "terminal/start_answers.hpp"
#include "terminal_probe/given_up.hpp"
#include "terminal_probe/probe.hpp"
#include "vantok/render/raw_mode.hpp"
#include "vantok/test_support/pty_child.hpp"
#include "vantok/test_support/pty_pair.hpp"

namespace vantok::render {
namespace {

using namespace std::chrono_literals;
using probe_console::Terminal;

// An exchange ends as soon as the device attributes reply is in, so an
// answered probe gets a deadline no loaded machine reaches; only a probe of
// a terminal that answers nothing waits for its deadline, and only it is
// given a short patience.
constexpr std::chrono::nanoseconds kAnswered = 30s;
constexpr std::chrono::nanoseconds kUnanswered = 150ms;
constexpr probe_exchange::Patience kShortPatience{150ms, 150ms};

struct Replies {
  Replies(std::optional<std::string> kitty = {}, std::optional<std::string> device_attributes = {},
          std::optional<std::string> cell_size = {}, std::chrono::milliseconds delay = 0ms)
      : kitty(std::move(kitty)),
        device_attributes(std::move(device_attributes)),
        cell_size(std::move(cell_size)),
        delay(delay) {}
  std::optional<std::string> kitty;  // "{id}" stands for the query's identifier, "{previous}" for id - 1
  std::optional<std::string> device_attributes;
  std::optional<std::string> cell_size;
  std::chrono::milliseconds delay;
  std::optional<std::string> cursor = {};
  std::optional<std::string> keyboard = {};
  std::optional<std::string> text_area = {};
};

class FakeTerminal {
 public:
  explicit FakeTerminal(Replies replies) : replies_(std::move(replies)) {
    if (!pty_.opened()) throw std::runtime_error("openpty");
    thread_ = std::thread([this] { serve(); });
  }
  ~FakeTerminal() {
    // What a probe kept for this terminal goes with it: a later one may get
    // the same descriptor and device.
    (void)held_input::take(pty_.slave);
    probe_given_up::forget(pty_.slave);
    stop_ = true;
    thread_.join();
    pty_.close_master();
    pty_.close_slave();
  }

  Terminal terminal() const { return {pty_.slave, pty_.slave}; }
  int slave() const { return pty_.slave; }
  std::string received() {
    std::lock_guard lock(mutex_);
    return received_;
  }
  // Waits until what the fake received ends with `tail`; false when it did
  // not in 30 s.
  bool received_up_to(std::string_view tail) {
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!received().ends_with(tail) && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
    return received().ends_with(tail);
  }
  // Waits until the fake has written a reply; false when none came in 30 s.
  bool wait_replied() const {
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (replies_sent_ == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
    return replies_sent_ > 0;
  }
  void set_window(unsigned short cols, unsigned short rows, unsigned short xpixel, unsigned short ypixel) {
    winsize size{rows, cols, xpixel, ypixel};
    ioctl(pty_.master, TIOCSWINSZ, &size);
  }
  termios mode() const {
    termios t{};
    tcgetattr(pty_.slave, &t);
    return t;
  }
  // Bytes the program could still read from the terminal, also those a
  // line-mode terminal holds back until a line ends.
  bool input_pending() const {
    const termios saved = mode();
    termios raw = saved;
    cfmakeraw(&raw);
    tcsetattr(pty_.slave, TCSANOW, &raw);
    pollfd p{pty_.slave, POLLIN, 0};
    const bool pending = ::poll(&p, 1, 0) > 0;
    tcsetattr(pty_.slave, TCSANOW, &saved);
    return pending;
  }

 private:
  void serve() {
    std::string pending;
    while (!stop_) {
      pollfd p{pty_.master, POLLIN, 0};
      if (::poll(&p, 1, 10) <= 0) continue;
      char chunk[256];
      const ssize_t n = ::read(pty_.master, chunk, sizeof chunk);
      if (n <= 0) continue;
      pending.append(chunk, static_cast<std::size_t>(n));
      {
        std::lock_guard lock(mutex_);
        received_.append(chunk, static_cast<std::size_t>(n));
      }
      answer(pending);
    }
  }

  // Answers the queries in the order they came, as a terminal does.
  void answer(std::string& pending) {
    static const std::regex query(
        "\x1b_Ga=q,i=(\\d+),[^\x1b]*\x1b\\\\|\x1b\\[c|\x1b\\[16t|\x1b\\[14t|\x1b\\[6n|\x1b\\[\\?u");
    std::string reply;
    for (std::smatch m; std::regex_search(pending, m, query);) {
      if (m[1].matched) {
        if (replies_.kitty) {
          const std::string previous = std::to_string(std::stoul(m[1].str()) - 1);
          reply += std::regex_replace(std::regex_replace(*replies_.kitty, std::regex("\\{id\\}"), m[1].str()),
                                      std::regex("\\{previous\\}"), previous);
        }
      } else if (m[0].str() == "\x1b[c") {
        if (replies_.device_attributes) reply += *replies_.device_attributes;
      } else if (m[0].str() == "\x1b[6n") {
        if (replies_.cursor) reply += *replies_.cursor;
      } else if (m[0].str() == "\x1b[?u") {
        if (replies_.keyboard) reply += *replies_.keyboard;
      } else if (m[0].str() == "\x1b[14t") {
        if (replies_.text_area) reply += *replies_.text_area;
      } else if (replies_.cell_size) {
        reply += *replies_.cell_size;
      }
      pending.erase(0, m.position(0) + m.length(0));
    }
    if (reply.empty()) return;
    // Late on purpose: the probe's deadline runs on the real clock, and only its end is "late".
    std::this_thread::sleep_for(replies_.delay);
    (void)!::write(pty_.master, reply.data(), reply.size());
    ++replies_sent_;
  }

  Replies replies_;
  test_support::PtyPair pty_;
  std::atomic<bool> stop_{false};
  std::atomic<int> replies_sent_{0};
  std::mutex mutex_;
  std::string received_;
  std::thread thread_;
};

bool same_mode(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

const std::string kKittyOk = "\x1b_Gi={id};OK\x1b\\";
const std::string kSixelAttributes = "\x1b[?62;4c";
// What a terminal without Sixel answers, after the replies to the queries before.
const std::string kPlainAttributes = "\x1b[?62;22c";

struct ProbeCase {
  const char* name;
  Replies replies;
  RasterBackend backend;
  std::optional<RasterSupport::Kind> found;  // absent: an error
  IoError::Kind error_kind = IoError::Kind::Other;
  std::string_view message = "";
  bool kitty_sent = true;
  std::chrono::nanoseconds timeout = kAnswered;
  probe_exchange::Patience patience = {};
};

TEST(TerminalProbe, FindsProtocolsOnAPseudoTerminal) {
  const ProbeCase cases[] = {
      {"auto: Kitty wins", {kKittyOk, kSixelAttributes}, RasterBackend::Auto, RasterSupport::Kind::Kitty},
      {"sixel only asks for attributes", {kKittyOk, kSixelAttributes}, RasterBackend::Sixel,
       RasterSupport::Kind::Sixel, {}, "", false},
      {"kitty only asks for Kitty", {kKittyOk, kSixelAttributes}, RasterBackend::Kitty, RasterSupport::Kind::Kitty},
      // The attributes reply ends the exchange: a Kitty query left unanswered
      // costs no deadline.
      {"auto: Sixel without a Kitty reply", {std::nullopt, kSixelAttributes}, RasterBackend::Auto,
       RasterSupport::Kind::Sixel},
      {"kitty: no Kitty reply", {std::nullopt, kSixelAttributes}, RasterBackend::Kitty, std::nullopt,
       IoError::Kind::Unsupported, "terminal did not advertise Kitty graphics"},
      {"neither", {"\x1b_Gi={id};EINVAL:unsupported\x1b\\", "\x1b[?1;2c"}, RasterBackend::Auto, std::nullopt,
       IoError::Kind::Unsupported, "terminal advertised neither Kitty graphics nor Sixel"},
      {"no Kitty", {"\x1b_Gi={id};ENOENT\x1b\\", kPlainAttributes}, RasterBackend::Kitty, std::nullopt,
       IoError::Kind::Unsupported, "terminal did not advertise Kitty graphics"},
      {"no Sixel", {std::nullopt, "\x1b[?4;6c"}, RasterBackend::Sixel, std::nullopt, IoError::Kind::Unsupported,
       "terminal did not advertise Sixel", false},
      // A Kitty answer the attributes reply never followed still counts.
      {"no attributes reply", {kKittyOk}, RasterBackend::Auto, RasterSupport::Kind::Kitty, {}, "", true,
       kUnanswered, kShortPatience},
      {"silent", {}, RasterBackend::Auto, std::nullopt, IoError::Kind::TimedOut, "timed out", true, kUnanswered,
       kShortPatience},
  };
  for (const ProbeCase& c : cases) {
    FakeTerminal fake(c.replies);
    const termios before = fake.mode();
    auto found = probe_detail::probe_raster(fake.terminal(), c.backend, CellPixels{8, 16}, c.timeout, c.patience);
    if (c.found) {
      ASSERT_TRUE(found) << c.name << ": " << found.error().message();
      EXPECT_EQ(found->kind, *c.found) << c.name;
      EXPECT_EQ(found->cell_pixels, (CellPixels{8, 16})) << c.name;
    } else {
      ASSERT_FALSE(found) << c.name;
      EXPECT_EQ(found.error().kind(), c.error_kind) << c.name;
      EXPECT_EQ(found.error().message(), c.message) << c.name;
    }
    EXPECT_TRUE(same_mode(before, fake.mode())) << c.name;
    EXPECT_EQ(fake.received().find("\x1b_Ga=q,") != std::string::npos, c.kitty_sent) << c.name;
    // Every exchange ends with the attributes query.
    EXPECT_TRUE(fake.received().ends_with("\x1b[c")) << c.name;
    EXPECT_FALSE(fake.input_pending()) << c.name;

    // The protocol alone: the same answer, and no cell is measured.
    FakeTerminal alone(c.replies);
    alone.set_window(80, 24, 0, 0);
    auto kind = probe_detail::probe_protocol(alone.terminal(), c.backend, c.timeout, c.patience);
    if (c.found) {
      ASSERT_TRUE(kind) << c.name << ": " << kind.error().message();
      EXPECT_EQ(*kind, *c.found) << c.name;
    } else {
      ASSERT_FALSE(kind) << c.name;
      EXPECT_EQ(kind.error().kind(), c.error_kind) << c.name;
      EXPECT_EQ(kind.error().message(), c.message) << c.name;
    }
    EXPECT_EQ(alone.received().find("\x1b[16t"), std::string::npos) << c.name;
    EXPECT_FALSE(alone.input_pending()) << c.name;
  }
}

TEST(TerminalProbe, LateRepliesNeverReachTheApplication) {
  // The answer comes after the probe gave up: the fake sends it no sooner
  // than the probe's whole patience after the query, which the probe wrote
  // after setting its deadline. A drain no loaded machine outlasts keeps it
  // inside; the drain ends with the attributes reply.
  FakeTerminal fake({kKittyOk, kPlainAttributes, std::nullopt, 60ms});
  const termios before = fake.mode();
  auto found =
      probe_detail::probe_raster(fake.terminal(), RasterBackend::Kitty, CellPixels{8, 16}, 50ms, {50ms, 30s});
  ASSERT_FALSE(found);
  EXPECT_EQ(found.error().kind(), IoError::Kind::TimedOut);
  ASSERT_TRUE(fake.wait_replied());
  EXPECT_FALSE(fake.input_pending());
  EXPECT_EQ(fake.received().find("OK"), std::string::npos);  // and never echoed
  EXPECT_TRUE(same_mode(before, fake.mode()));

  // Once a probe gave up, later ones of the process give up at once and
  // write nothing: no reply still owed is taken for theirs.
  const std::string sent = fake.received();
  auto later = probe_detail::probe_raster(fake.terminal(), RasterBackend::Auto, CellPixels{8, 16}, kAnswered);
  ASSERT_FALSE(later);
  EXPECT_EQ(later.error().kind(), IoError::Kind::TimedOut);
  EXPECT_EQ(fake.received(), sent);

  // A reply to an earlier probe is not taken for the next one.
  FakeTerminal stale({"\x1b_Gi={previous};OK\x1b\\", kPlainAttributes});
  auto again = probe_detail::probe_raster(stale.terminal(), RasterBackend::Kitty, CellPixels{8, 16}, kAnswered);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().kind(), IoError::Kind::Unsupported);
}

// A reply far longer than any real one ends the exchange at a bound long
// before the deadline: the terminal is not answering, and neither the reply
// nor what follows it up to the terminal's first pause reaches the
// application as keys.
TEST(TerminalProbe, OverlongRepliesEndTheExchange) {
  std::string attributes = "\x1b[?";
  for (int i = 0; i < 50'000; ++i) attributes += "1;";
  const struct {
    const char* name;
    Replies replies;
    RasterBackend backend;
  } cases[] = {
      {"device attributes", {std::nullopt, attributes + "c<end>"}, RasterBackend::Sixel},
      {"kitty", {"\x1b_Gi={id};" + std::string(100'000, 'A') + "\x1b\\<end>"}, RasterBackend::Kitty},
  };
  for (const auto& c : cases) {
    FakeTerminal fake(c.replies);
    const termios before = fake.mode();
    auto found = probe_detail::probe_raster(fake.terminal(), c.backend, CellPixels{8, 16}, 60s);
    ASSERT_FALSE(found) << c.name;
    EXPECT_EQ(found.error().kind(), IoError::Kind::InvalidData) << c.name;
    EXPECT_TRUE(same_mode(before, fake.mode())) << c.name;
    EXPECT_FALSE(fake.input_pending()) << c.name;
  }
}

// Keys typed while a probe waits reach the application's reads afterwards,
// in the order typed; the replies between them never do.
TEST(TerminalProbe, KeysTypedMeanwhileReachTheApplication) {
  using Kind = KeyCode::Kind;
  const std::vector<Event> typed = {
      key_press(KeyCode::character(U'a')), key_press(Kind::Up),   key_press(KeyCode::character(U'é')),
      key_press(KeyCode::character(U'b')), key_press(Kind::Down), key_press(KeyCode::character(U'c')),
  };
  const struct {
    const char* name;
    Replies replies;
    RasterBackend backend;
    std::optional<CellPixels> cell;
    std::chrono::nanoseconds timeout;
    std::optional<IoError::Kind> error;
    std::vector<Event> events;
    probe_exchange::Patience patience = {};
  } cases[] = {
      {"before, between and after replies",
       {"a\x1b[A" + kKittyOk + "é", "b" + kSixelAttributes + "\x1b[Bc"},
       RasterBackend::Auto,
       CellPixels{8, 16},
       kAnswered,
       std::nullopt,
       typed},
      {"around the cell size reply",
       {kKittyOk + "a\x1b[Aé", kPlainAttributes, "b\x1b[6;16;8t\x1b[Bc"},
       RasterBackend::Kitty,
       std::nullopt,
       kAnswered,
       std::nullopt,
       typed},
      {"no reply comes",
       {"a\x1b[Aéb\x1b[Bc"},
       RasterBackend::Kitty,
       CellPixels{8, 16},
       kUnanswered,
       IoError::Kind::TimedOut,
       typed,
       kShortPatience},
  };
  for (const auto& c : cases) {
    FakeTerminal fake(c.replies);
    fake.set_window(80, 24, 0, 0);
    const termios before = fake.mode();
    auto found = probe_detail::probe_raster(fake.terminal(), c.backend, c.cell, c.timeout, c.patience);
    ASSERT_EQ(found ? std::nullopt : std::optional(found.error().kind()), c.error) << c.name;
    EXPECT_TRUE(same_mode(before, fake.mode())) << c.name;

    // The application reads in raw mode, as the event loop does.
    termios raw = before;
    cfmakeraw(&raw);
    tcsetattr(fake.slave(), TCSANOW, &raw);
    Terminal terminal = fake.terminal();
    const auto give_up = std::chrono::steady_clock::now() + 30s;
    // Up to the last key expected, so that nothing stays unread.
    auto done = [&] {
      const auto& events = terminal.events();
      return events.size() >= c.events.size() && events.back() == c.events.back();
    };
    while (!done() && std::chrono::steady_clock::now() < give_up) {
      ASSERT_TRUE(terminal.read_input(100ms)) << c.name;
    }
    tcsetattr(fake.slave(), TCSANOW, &before);
    EXPECT_EQ(std::vector<Event>(terminal.events().begin(), terminal.events().end()), c.events) << c.name;
    EXPECT_FALSE(fake.input_pending()) << c.name;
  }
}

// Input held for a terminal that is never read again stops growing at the
// bound; what is kept is the first input, in order.
TEST(TerminalProbe, HeldInputIsBounded) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const std::string first(held_input::kMaxHeldBytes - 1, 'a');
  held_input::keep(fds[0], first);
  held_input::keep(fds[0], "bc");
  held_input::keep(fds[0], "d");
  EXPECT_EQ(held_input::take(fds[0]), first + "b");
  EXPECT_EQ(held_input::take(fds[0]), "");
  close(fds[0]);
  close(fds[1]);
}

TEST(TerminalProbe, CellSizeFromTheWindowOrTheQuery) {
  struct Case {
    const char* name;
    unsigned short cols, rows, xpixel, ypixel;
    std::optional<std::string> reply;
    std::optional<CellPixels> cell;
    IoError::Kind kind = IoError::Kind::Other;
    std::string_view message = "";
    bool queried = true;
    std::optional<std::string> attributes = kPlainAttributes;
  } cases[] = {
      {"window pixels", 80, 24, 640, 384, std::nullopt, CellPixels{8, 16}, {}, "", false},
      {"window pixels not a multiple", 80, 24, 641, 384, "\x1b[6;18;9t", CellPixels{9, 18}},
      {"no window pixels", 80, 24, 0, 0, "\x1b[6;16;8t", CellPixels{8, 16}},
      {"neither", 80, 24, 0, 0, std::nullopt, std::nullopt, IoError::Kind::Unsupported,
       "OS metrics: OS window pixels or character grid are zero; CSI 16 t query: the terminal did not report its "
       "cell size"},
      {"no reply at all", 80, 24, 0, 0, std::nullopt, std::nullopt, IoError::Kind::TimedOut,
       "OS metrics: OS window pixels or character grid are zero; CSI 16 t query: timed out", true, std::nullopt},
      {"query out of range", 80, 24, 641, 384, "\x1b[6;20;2000t", std::nullopt, IoError::Kind::Unsupported,
       "OS metrics: OS window pixels are not an integral multiple of columns and rows; CSI 16 t query: "
       "unsupported cell pixels 2000x20: dimensions must be 1..=1024 and area <=65536; use actual physical pixels "
       "per character cell, not terminal columns x rows"},
      {"window cell out of range", 1, 1, 2000, 20, "\x1b[6;16;8t", CellPixels{8, 16}},
  };
  for (const Case& c : cases) {
    FakeTerminal fake({std::nullopt, c.attributes, c.reply});
    fake.set_window(c.cols, c.rows, c.xpixel, c.ypixel);
    const termios before = fake.mode();
    auto cell = probe_detail::probe_cell_pixels(fake.terminal(), c.attributes ? kAnswered : kUnanswered,
                                                c.attributes ? probe_exchange::Patience{} : kShortPatience);
    if (c.cell) {
      ASSERT_TRUE(cell) << c.name << ": " << cell.error().message();
      EXPECT_EQ(*cell, *c.cell) << c.name;
    } else {
      ASSERT_FALSE(cell) << c.name;
      EXPECT_EQ(cell.error().kind(), c.kind) << c.name;
      EXPECT_EQ(cell.error().message(), c.message) << c.name;
    }
    EXPECT_EQ(fake.received().find("\x1b[16t") != std::string::npos, c.queried) << c.name;
    EXPECT_TRUE(same_mode(before, fake.mode())) << c.name;
  }
}

// Window pixels that hold a border (xterm: 2 px on each side) are no whole
// multiple of the grid: the terminal's answers decide, else the pixels over
// the grid rounded down. Both the Sixel probe and the measurement alone.
TEST(TerminalProbe, CellSizeWhereTheWindowHoldsABorder) {
  struct Case {
    const char* name;
    unsigned short cols, rows, xpixel, ypixel;
    std::optional<std::string> cell_reply, area_reply;
    CellPixels cell;
    bool queried = true;
  } cases[] = {
      {"xterm 80x24, no window operations", 80, 24, 644, 412, {}, {}, {8, 17}},
      {"xterm 100x30, no window operations", 100, 30, 804, 514, {}, {}, {8, 17}},
      {"xterm 132x43, no window operations", 132, 43, 1060, 735, {}, {}, {8, 17}},
      {"xterm with window operations", 100, 30, 804, 514, "\x1b[6;17;8t", "\x1b[4;510;800t", {8, 17}},
      {"the cell size answer wins", 100, 30, 804, 514, "\x1b[6;18;9t", "\x1b[4;510;800t", {9, 18}},
      {"the text area before the rounding", 100, 30, 850, 560, {}, "\x1b[4;510;800t", {8, 17}},
      {"the text area without window pixels", 80, 24, 0, 0, {}, "\x1b[4;408;640t", {8, 17}},
      {"whole multiples ask nothing", 80, 24, 720, 480, {}, {}, {9, 20}, false},
  };
  for (const Case& c : cases) {
    for (const bool alone : {false, true}) {
      Replies replies(std::nullopt, kSixelAttributes, c.cell_reply);
      replies.text_area = c.area_reply;
      FakeTerminal fake(replies);
      fake.set_window(c.cols, c.rows, c.xpixel, c.ypixel);
      std::expected<CellPixels, IoError> cell = std::unexpected(IoError(IoError::Kind::Other));
      if (alone) {
        cell = probe_detail::probe_cell_pixels(fake.terminal(), kAnswered);
      } else if (auto found = probe_detail::probe_raster(fake.terminal(), RasterBackend::Sixel, std::nullopt,
                                                         kAnswered)) {
        EXPECT_EQ(found->kind, RasterSupport::Kind::Sixel) << c.name;
        cell = found->cell_pixels;
      } else {
        cell = std::unexpected(found.error());
      }
      ASSERT_TRUE(cell) << c.name << (alone ? " alone: " : ": ") << cell.error().message();
      EXPECT_EQ(*cell, c.cell) << c.name << (alone ? " alone" : "");
      EXPECT_EQ(fake.received().find("\x1b[16t\x1b[14t") != std::string::npos, c.queried) << c.name;
    }
  }
}

TEST(TerminalProbe, MeasuresCellsWhenNotGiven) {
  FakeTerminal fake({kKittyOk, kPlainAttributes, "\x1b[6;16;8t"});
  fake.set_window(80, 24, 0, 0);
  auto found = probe_detail::probe_raster(fake.terminal(), RasterBackend::Kitty, std::nullopt, kAnswered);
  ASSERT_TRUE(found) << found.error().message();
  EXPECT_EQ(found->cell_pixels, (CellPixels{8, 16}));

  FakeTerminal mute({kKittyOk, kPlainAttributes});
  mute.set_window(80, 24, 0, 0);
  auto unmeasured = probe_detail::probe_raster(mute.terminal(), RasterBackend::Kitty, std::nullopt, kAnswered);
  ASSERT_FALSE(unmeasured);
  EXPECT_EQ(unmeasured.error().kind(), IoError::Kind::Unsupported);
  EXPECT_EQ(unmeasured.error().message(),
            "automatic cell pixels are unavailable: OS metrics: OS window pixels or character grid are zero; CSI 16 "
            "t query: the terminal did not report its cell size; set RasterCapabilities.cell_pixels to "
            "Some(CellPixels { width, height }) with measured physical pixels per character cell, not terminal "
            "columns x rows");

  FakeTerminal given({kKittyOk, kPlainAttributes});
  auto bad = probe_detail::probe_raster(given.terminal(), RasterBackend::Kitty, CellPixels{1024, 65}, kAnswered);
  ASSERT_FALSE(bad);
  EXPECT_TRUE(bad.error().message().starts_with("unsupported cell pixels 1024x65"));
}

// A probe made just before an event loop asks the start's questions in its
// own write, ended by the one attributes request, and holds the answers for
// the start; a cell size the window cannot tell is asked there too. A probe
// that gave up holds nothing, and keys typed among the replies are kept.
TEST(TerminalProbe, AsksTheStartQuestionsAlong) {
  const StartQueries both{.cursor_position = true, .keyboard_flags = true};
  Replies replies(kKittyOk, kPlainAttributes, "\x1b[6;16;8t");
  replies.cursor = "a\x1b[12;3R";
  replies.keyboard = "\x1b[?9u";
  FakeTerminal fake(replies);
  fake.set_window(80, 24, 0, 0);
  auto found = probe_detail::probe_raster(fake.terminal(), RasterBackend::Auto, std::nullopt, kAnswered, {}, both);
  ASSERT_TRUE(found) << found.error().message();
  EXPECT_EQ(found->cell_pixels, (CellPixels{8, 16}));
  const std::regex one_write(
      "\x1b_Ga=q,[^\x1b]*\x1b\\\\\x1b\\[16t\x1b\\[14t\x1b\\[\\?u\x1b\\[6n\x1b\\[>15u\x1b\\[\\?u\x1b\\[c");
  EXPECT_TRUE(std::regex_match(fake.received(), one_write)) << "one write, one attributes request";
  EXPECT_TRUE(start_answers::holds(fake.slave(), true, true));
  EXPECT_EQ(start_answers::take_cursor(fake.slave()), std::optional<std::optional<Position>>(Position{2, 11}));
  EXPECT_TRUE(RawMode::is_raw(fake.slave())) << "the push is held with raw input";
  auto pushed = held_keyboard_push::take(fake.slave(), false);
  ASSERT_TRUE(pushed);
  EXPECT_EQ(pushed->before, std::optional<std::uint16_t>(9));
  EXPECT_EQ(pushed->confirmed, std::optional<std::uint16_t>(9));
  EXPECT_FALSE(held_keyboard_push::take(fake.slave(), false)) << "taken once";
  pushed.reset();
  EXPECT_FALSE(RawMode::is_raw(fake.slave()));
  EXPECT_EQ(held_input::take(fake.slave()), "a");

  // A terminal without the keyboard protocol answers the cursor alone; the
  // start question asked alone is one exchange too.
  Replies plain(std::nullopt, kPlainAttributes);
  plain.cursor = "\x1b[1;1R";
  FakeTerminal alone(plain);
  ASSERT_TRUE(probe_detail::ask_start_queries(alone.terminal(), both));
  EXPECT_EQ(alone.received(), "\x1b[?u\x1b[6n\x1b[>15u\x1b[?u\x1b[c");
  EXPECT_EQ(start_answers::take_cursor(alone.slave()), std::optional<std::optional<Position>>(Position{0, 0}));
  // Asked already: nothing more is asked, and the push is not made twice.
  start_answers::keep(alone.slave(), {std::optional<Position>(Position{}), std::nullopt});
  ASSERT_TRUE(probe_detail::ask_start_queries(alone.terminal(), both));
  EXPECT_EQ(alone.received(), "\x1b[?u\x1b[6n\x1b[>15u\x1b[?u\x1b[c");
  auto unanswered = held_keyboard_push::take(alone.slave(), false);
  ASSERT_TRUE(unanswered);
  EXPECT_EQ(unanswered->before, std::nullopt) << "no protocol";
  unanswered.reset();
  start_answers::clear();

  FakeTerminal silent({});
  auto gave_up = probe_detail::probe_raster(silent.terminal(), RasterBackend::Auto, CellPixels{8, 16}, kUnanswered,
                                            kShortPatience, both);
  ASSERT_FALSE(gave_up);
  EXPECT_FALSE(start_answers::holds(silent.slave(), false, false));
  EXPECT_FALSE(held_keyboard_push::holds(silent.slave()));
  EXPECT_TRUE(silent.received_up_to("\x1b[c\x1b[<u")) << "a push given up on is popped at once";
  EXPECT_FALSE(RawMode::is_raw(silent.slave()));
}

// The cluster widths an overlay session's start asks for ride in the probe's
// one write, and the start takes them without asking again; asked with
// nothing held, they are an exchange of their own.
TEST(TerminalProbe, ClusterWidthsRideInTheProbe) {
  Replies replies(kKittyOk, kPlainAttributes);
  replies.cursor = "\x1b[1;1R";
  FakeTerminal fake(replies);
  fake.set_window(80, 24, 640, 384);
  ASSERT_TRUE(probe_detail::probe_raster(fake.terminal(), RasterBackend::Auto, std::nullopt, kAnswered, {},
                                         {.cluster_widths = true}));
  const std::string one_write = fake.received();
  EXPECT_TRUE(one_write.ends_with(probe_wire::start_queries({.cluster_widths = true}) + "\x1b[c")) << one_write;
  // Every sample reported where it began: none was measured.
  EXPECT_EQ(probe_detail::probe_cluster_widths(fake.terminal(), kAnswered), ClusterWidths{});
  EXPECT_EQ(fake.received(), one_write);
  ASSERT_TRUE(probe_detail::probe_cluster_widths(fake.terminal(), kAnswered));
  EXPECT_EQ(fake.received(), one_write + probe_wire::start_queries({.cluster_widths = true}) + "\x1b[c");
  start_answers::clear();
}

// The doctor's two answers from one exchange: each protocol found, refused
// or, when the exchange gave up before deciding it, timed out.
TEST(TerminalProbe, AnswersEachProtocolFromOneExchange) {
  const struct {
    const char* name;
    Replies replies;
    std::optional<IoError::Kind> kitty, sixel;  // absent: found
    std::chrono::nanoseconds timeout = kAnswered;
    probe_exchange::Patience patience = {};
  } cases[] = {
      {"both", {kKittyOk, kSixelAttributes}, std::nullopt, std::nullopt},
      {"Sixel only", {std::nullopt, kSixelAttributes}, IoError::Kind::Unsupported, std::nullopt},
      {"Kitty only", {kKittyOk, kPlainAttributes}, std::nullopt, IoError::Kind::Unsupported},
      {"Kitty, then nothing", {kKittyOk}, std::nullopt, IoError::Kind::TimedOut, kUnanswered, kShortPatience},
      {"silent", {}, IoError::Kind::TimedOut, IoError::Kind::TimedOut, kUnanswered, kShortPatience},
  };
  for (const auto& c : cases) {
    FakeTerminal fake(c.replies);
    const RasterAnswers answers = probe_detail::probe_each(fake.terminal(), CellPixels{8, 16}, c.timeout, c.patience);
    const auto check = [&](const std::expected<RasterSupport, IoError>& got, std::optional<IoError::Kind> want,
                           RasterSupport::Kind kind) {
      ASSERT_EQ(got ? std::nullopt : std::optional(got.error().kind()), want) << c.name;
      if (got) {
        EXPECT_EQ(*got, (RasterSupport{kind, CellPixels{8, 16}})) << c.name;
      }
    };
    check(answers.kitty, c.kitty, RasterSupport::Kind::Kitty);
    check(answers.sixel, c.sixel, RasterSupport::Kind::Sixel);
    EXPECT_EQ(answers.kitty_advertised, answers.kitty.has_value()) << c.name;
    EXPECT_EQ(answers.sixel_advertised, answers.sixel.has_value()) << c.name;
    const std::string sent = fake.received();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), 'c'), 1) << c.name << ": one exchange";
  }
}

// A terminal that advertises Sixel but tells no cell size anywhere: the
// protocol is there and unusable, and the doctor can say both.
TEST(TerminalProbe, AdvertisedWithoutACellSize) {
  FakeTerminal fake({std::nullopt, kSixelAttributes});
  fake.set_window(80, 24, 0, 0);
  const RasterAnswers answers = probe_detail::probe_each(fake.terminal(), std::nullopt, kAnswered);
  EXPECT_TRUE(answers.sixel_advertised);
  EXPECT_FALSE(answers.kitty_advertised);
  ASSERT_FALSE(answers.sixel);
  EXPECT_EQ(answers.sixel.error().kind(), IoError::Kind::Unsupported);
  EXPECT_TRUE(answers.sixel.error().message().starts_with("automatic cell pixels are unavailable: "))
      << answers.sixel.error().message();
  ASSERT_FALSE(answers.kitty);
  EXPECT_EQ(answers.kitty.error().message(), "terminal did not advertise Kitty graphics");
}

TEST(TerminalProbe, RefusesDeadlinesItCannotRepresent) {
  FakeTerminal fake({kKittyOk});
  for (auto timeout : {std::chrono::nanoseconds::max(), std::chrono::nanoseconds(-1)}) {
    auto found = probe_detail::probe_raster(fake.terminal(), RasterBackend::Kitty, CellPixels{8, 16}, timeout);
    ASSERT_FALSE(found);
    EXPECT_EQ(found.error().kind(), IoError::Kind::InvalidInput);
  }
  EXPECT_TRUE(fake.received().empty());
}

TEST(TerminalProbe, NoInputTerminal) {
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  auto found = probe_detail::probe_raster({pipe_fds[0], pipe_fds[1]}, RasterBackend::Auto, CellPixels{8, 16}, 50ms);
  ASSERT_FALSE(found);
  EXPECT_EQ(found.error().os_code(), ENOTTY);
  close(pipe_fds[0]);
  close(pipe_fds[1]);
}

// Runs `body` in a child process (process-wide state stays out of the other
// tests) and returns its wait status.
int in_child(const test_support::PtyChild::Body& body) {
  test_support::PtyChild child(body, winsize{24, 80, 0, 0});
  return child.wait();
}

TEST(TerminalProbe, ManagedInputEndsProbing) {
  FakeTerminal fake({kKittyOk, kSixelAttributes});
  const int status = in_child([&] {
    if (!probe_detail::probe_raster(fake.terminal(), RasterBackend::Auto, CellPixels{8, 16}, kAnswered)) return 1;
    if (!begin_managed_input() || !begin_managed_input()) return 2;
    auto refused = probe_detail::probe_raster(fake.terminal(), RasterBackend::Auto, CellPixels{8, 16}, 500ms);
    if (refused || refused.error().kind() != IoError::Kind::AlreadyExists ||
        refused.error().message() != "terminal probing must precede managed input initialization") {
      return 3;
    }
    auto cells = CellPixels::probe(100ms);
    if (cells || cells.error().kind() != IoError::Kind::AlreadyExists) return 4;
    if (!CellPixels::resolve(CellPixels{8, 16})) return 5;  // given values keep working
    return 0;
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // One query pair only: the refused probe wrote nothing.
  EXPECT_EQ(fake.received().find("\x1b_Ga=q"), fake.received().rfind("\x1b_Ga=q"));
}

volatile sig_atomic_t g_handled = 0;

// Starts a silent probe in a child, sends it SIGTERM once the query is out
// (the terminal is in raw mode then) and returns the child's wait status.
int terminate_during_probe(FakeTerminal& fake, bool own_handler) {
  const std::size_t seen = fake.received().size();
  test_support::PtyChild child(
      [&] {
        if (own_handler) std::signal(SIGTERM, [](int) { g_handled = 1; });
        auto found = probe_detail::probe_raster(fake.terminal(), RasterBackend::Auto, CellPixels{8, 16}, 3s, {3s, 0s});
        return g_handled && !found && found.error().kind() == IoError::Kind::TimedOut ? 0 : 1;
      },
      winsize{24, 80, 0, 0});
  const auto give_up = std::chrono::steady_clock::now() + 5s;
  const auto query_out = [&] {
    return fake.received().find("\x1b[c", seen) != std::string::npos && RawMode::is_raw(fake.slave());
  };
  while (!query_out() && std::chrono::steady_clock::now() < give_up) std::this_thread::sleep_for(5ms);
  EXPECT_TRUE(query_out()) << "the probe never asked";
  child.signal(SIGTERM);
  return child.wait();
}

TEST(TerminalProbe, SignalDuringProbeRestoresTheMode) {
  FakeTerminal fake({});
  const termios before = fake.mode();
  const int status = terminate_during_probe(fake, false);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_TRUE(same_mode(before, fake.mode()));

  // A program that handles the signal itself gets its handler called; the
  // probe goes on and restores the mode when it ends.
  const int handled = terminate_during_probe(fake, true);
  ASSERT_TRUE(WIFEXITED(handled));
  EXPECT_EQ(WEXITSTATUS(handled), 0);
  EXPECT_TRUE(same_mode(before, fake.mode()));
}

// The keyboard flags a probe pushed for the start are popped, and the input
// given back, however the process goes on: a signal, an exit before any
// event loop, or an event loop's end that never took them.
TEST(TerminalProbe, APushNobodyTookIsPoppedOnEveryWayOut) {
  enum class Way { Signal, Exit, ManagedInputEnds };
  const struct {
    const char* name;
    Way way;
    bool alt_screen;
    std::string_view undone;
  } cases[] = {
      {"SIGINT", Way::Signal, false, "\x1b[<u"},
      {"SIGINT on the alternate screen", Way::Signal, true, "\x1b[<u\x1b[?1049l"},
      {"exit", Way::Exit, true, "\x1b[<u\x1b[?1049l"},
      {"managed input ends", Way::ManagedInputEnds, false, "\x1b[<u"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Replies replies(std::nullopt, kPlainAttributes);
    replies.keyboard = "\x1b[?0u";
    FakeTerminal fake(replies);
    const termios before = fake.mode();
    const int status = in_child([&] {
      const StartQueries start{.keyboard_flags = true, .alt_screen = c.alt_screen};
      if (!probe_detail::ask_start_queries(fake.terminal(), start)) return 1;
      if (!held_keyboard_push::holds(fake.slave()) || !RawMode::is_raw(fake.slave())) return 2;
      switch (c.way) {
        case Way::Signal: raise(SIGINT); return 3;
        case Way::Exit: std::exit(0);
        case Way::ManagedInputEnds:
          if (!begin_managed_input()) return 4;
          end_managed_input();
          return held_keyboard_push::holds(fake.slave()) || RawMode::is_raw(fake.slave()) ? 5 : 0;
      }
      return 6;
    });
    if (c.way == Way::Signal) {
      ASSERT_TRUE(WIFSIGNALED(status));
      EXPECT_EQ(WTERMSIG(status), SIGINT);
    } else {
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    EXPECT_TRUE(fake.received_up_to(std::string("\x1b[>15u\x1b[?u\x1b[c") += c.undone)) << fake.received();
    EXPECT_TRUE(same_mode(before, fake.mode()));
  }
}

}  // namespace
}  // namespace vantok::render
