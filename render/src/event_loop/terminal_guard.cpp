#include "vantok/render/terminal_guard.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "vantok/render/cell_output.hpp"
#include "vantok/render/log.hpp"
#include "vantok/render/posix_io.hpp"
#include "vantok/render/terminal_probe.hpp"
#include "terminal/held_keyboard_push.hpp"

namespace vantok::render {
namespace {

constexpr log::Target EVENT_LOOP{"vantok_render::event_loop", "vantok_render::event_loop"};
constexpr std::uint16_t REPORT_EVENT_TYPES = 2;

// The bytes of one mode; raw mode, which is set on the input, has none.
struct ModeBytes {
  GuardedMode mode{};
  std::string_view on;
  // Follows `on` and needs no undoing.
  std::string_view then;
  std::string_view off;
  // The mode's place in the order of leaving, 0 first.
  std::uint8_t leave = 0;
  // Recorded before its request is written, so that a request cut short is
  // still undone.
  bool held_while_sent = false;
};

// In the order of `GuardedMode`, which is the order of entering.
constexpr std::array<ModeBytes, static_cast<std::size_t>(GuardedMode::Count)> MODES{{
    {GuardedMode::Pen, {}, {}, command::SGR_RESET, 1},
    {GuardedMode::AltScreen, mode_sequence::ENTER_ALT_SCREEN, mode_sequence::CLEAR_SCREEN,
     mode_sequence::LEAVE_ALT_SCREEN, 7},
    {GuardedMode::Raw, {}, {}, {}, 6},
    {GuardedMode::BracketedPaste, mode_sequence::BRACKETED_PASTE_ON, {}, mode_sequence::BRACKETED_PASTE_OFF, 3},
    {GuardedMode::Mouse, mode_sequence::MOUSE_ON, {}, mode_sequence::MOUSE_OFF, 5},
    {GuardedMode::Focus, mode_sequence::FOCUS_ON, {}, mode_sequence::FOCUS_OFF, 2, true},
    {GuardedMode::HiddenCursor, mode_sequence::HIDE_CURSOR, {}, mode_sequence::SHOW_CURSOR, 4},
    {GuardedMode::Keyboard, mode_sequence::KEYBOARD_PUSH, {}, mode_sequence::KEYBOARD_POP, 0},
    {GuardedMode::NoWrap, mode_sequence::WRAP_OFF, {}, mode_sequence::WRAP_ON, 8},
}};

// A mode without its row leaves a row that names another mode.
static_assert(std::ranges::all_of(MODES, [](const ModeBytes& row) {
  return &row == &MODES[static_cast<std::size_t>(row.mode)];
}));
static_assert(MODES.size() <= 16, "a bit of TerminalGuard::held_ per mode");

// The rows in the order of leaving.
constexpr std::array<const ModeBytes*, MODES.size()> LEAVING = [] {
  std::array<const ModeBytes*, MODES.size()> out{};
  for (const ModeBytes& row : MODES) out.at(row.leave) = &row;
  return out;
}();

static_assert(std::ranges::none_of(LEAVING, [](const ModeBytes* row) { return row == nullptr; }),
              "every mode has a place of its own in the order of leaving");

const ModeBytes& bytes_of(GuardedMode mode) { return MODES[static_cast<std::size_t>(mode)]; }

constexpr std::uint16_t bit(GuardedMode mode) { return static_cast<std::uint16_t>(1u << static_cast<unsigned>(mode)); }

}  // namespace

TerminalGuard::TerminalGuard(Terminal& terminal) : terminal_(&terminal), signal_restore_(terminal.output_fd()) {}

TerminalGuard::TerminalGuard(TerminalGuard&& other) noexcept
    : terminal_(other.terminal_),
      signal_restore_(std::move(other.signal_restore_)),
      raw_(std::exchange(other.raw_, std::nullopt)),
      held_(std::exchange(other.held_, 0)),
      key_releases_(std::exchange(other.key_releases_, false)),
      inline_viewport_(other.inline_viewport_),
      inline_lines_below_cursor_(other.inline_lines_below_cursor_) {}

bool TerminalGuard::holds(GuardedMode mode) const {
  return mode == GuardedMode::Raw ? raw_.has_value() : (held_ & bit(mode)) != 0;
}

std::expected<void, IoError> TerminalGuard::enter_mode(GuardedMode mode) {
  const ModeBytes& row = bytes_of(mode);
  if (row.held_while_sent) held_ |= bit(mode);
  if (auto r = terminal_->write(row.on); !r) return r;
  held_ |= bit(mode);
  arm_signal_restore();
  return terminal_->write(row.then);
}

RenderResult<TerminalGuard> TerminalGuard::enter(Terminal& terminal, const TerminalModes& modes) {
  if (auto managed = begin_managed_input(); !managed) return std::unexpected(TerminalSetup{managed.error()});
  TerminalGuard guard(terminal);
  guard.inline_viewport_ = modes.inline_viewport;
  // A probe just before may have pushed the keyboard flags already, on the
  // screen the loop runs on, and kept the input raw since.
  std::optional<HeldKeyboardPush> pushed;
  if (modes.keyboard_enhancement && modes.raw_mode) {
    pushed = held_keyboard_push::take(terminal.input_fd(), modes.alt_screen);
  }
  auto step = [&]() -> std::expected<void, IoError> {
    if (pushed) {
      if (auto r = guard.take_keyboard_protocol(std::move(*pushed), modes.alt_screen); !r) return r;
    } else if (modes.alt_screen) {
      if (auto r = guard.enter_mode(GuardedMode::AltScreen); !r) return r;
    }
    if (modes.raw_mode) {
      if (!guard.raw_) {
        auto raw = RawMode::enable(terminal.input_fd());
        if (!raw) return std::unexpected(raw.error());
        guard.raw_.emplace(std::move(*raw));
        guard.arm_signal_restore();
      }
      if (auto r = guard.enter_mode(GuardedMode::BracketedPaste); !r) return r;
    }
    if (modes.mouse_capture) {
      if (auto r = guard.enter_mode(GuardedMode::Mouse); !r) return r;
    }
    if (modes.focus_events) {
      if (auto r = guard.enter_mode(GuardedMode::Focus); !r) return r;
    }
    if (modes.hide_cursor) {
      if (auto r = guard.enter_mode(GuardedMode::HiddenCursor); !r) return r;
    }
    if (modes.keyboard_enhancement && modes.raw_mode && !pushed) {
      if (auto r = guard.enter_keyboard_protocol(); !r) return r;
    }
    if (modes.inline_viewport) return guard.enter_mode(GuardedMode::NoWrap);
    return {};
  }();
  if (!step) {
    guard.restore();
    return std::unexpected(TerminalSetup{step.error()});
  }
  return guard;
}

std::expected<void, IoError> TerminalGuard::enter_keyboard_protocol() {
  // Pushed only when the terminal speaks the protocol, and trusted only as
  // far as its answer to a second query confirms.
  auto supported = terminal_->query_keyboard_flags();
  if (!supported) return std::unexpected(supported.error());
  if (!*supported) return {};
  if (auto r = enter_mode(GuardedMode::Keyboard); !r) return r;
  auto confirmed = terminal_->query_keyboard_flags();
  if (!confirmed) return std::unexpected(confirmed.error());
  key_releases_ = confirmed->has_value() && (**confirmed & REPORT_EVENT_TYPES) != 0;
  return {};
}

std::expected<void, IoError> TerminalGuard::take_keyboard_protocol(HeldKeyboardPush pushed, bool alt_screen) {
  // The probe's exchange entered the screen and raw input already.
  if (alt_screen) held_ |= bit(GuardedMode::AltScreen);
  raw_.emplace(std::move(pushed.raw));
  if (pushed.before) {
    held_ |= bit(GuardedMode::Keyboard);
    key_releases_ = pushed.confirmed && (*pushed.confirmed & REPORT_EVENT_TYPES) != 0;
  }
  // From here on this restore covers what the push's own covered.
  arm_signal_restore();
  pushed.on_signal.clear();
  // No answer before the device attributes: the terminal does not speak the
  // protocol, and the push is undone in case it kept it all the same.
  if (!pushed.before) return terminal_->write(mode_sequence::KEYBOARD_POP);
  return {};
}

std::expected<void, IoError> TerminalGuard::resume() {
  std::string bytes;
  for (const ModeBytes& row : MODES) {
    if (!holds(row.mode)) continue;
    if (row.mode == GuardedMode::Raw) {
      if (auto raw = raw_->reenter(); !raw) return raw;
    }
    bytes.append(row.on).append(row.then);
  }
  return terminal_->write(bytes);
}

std::expected<void, IoError> TerminalGuard::reenter_raw() {
  if (!raw_) return {};
  return raw_->reenter();
}

void TerminalGuard::arm_signal_restore() {
  // Once the terminal is taken, frames may follow, and the pen the last one
  // left would colour the shell's prompt.
  held_ |= bit(GuardedMode::Pen);
  // A signal may cut a frame's write short: the sequence it was in is
  // cancelled first, so that it swallows none of the restore.
  std::string bytes(command::CANCEL_GRAPHICS);
  bytes += command::END_SYNCHRONIZED_UPDATE;
  for (const ModeBytes* row : LEAVING) {
    if (holds(row->mode)) bytes += row->off;
  }
  if (inline_viewport_) {
    if (inline_lines_below_cursor_) {
      if (*inline_lines_below_cursor_ != 0) command::next_line(bytes, *inline_lines_below_cursor_);
      command::mark_kept_lines(bytes);
    }
    bytes += "\r\n";
  }
  // Raw mode was entered on the input side, which need not be the output.
  signal_restore_.set(bytes, raw_ ? &raw_->saved() : nullptr, raw_ ? raw_->fd() : -1);
}

void TerminalGuard::set_inline_lines_below_cursor(std::optional<std::uint16_t> lines) {
  if (!inline_viewport_ || lines == inline_lines_below_cursor_) return;
  inline_lines_below_cursor_ = lines;
  arm_signal_restore();
}

void TerminalGuard::read_key_releases() {
  // kitty reports a key let go before it took the pop as a release event,
  // and one let go after it not at all. So only a key seen pressed and not
  // seen released can still owe a report. What came already is read first;
  // if a key is still down then, the terminal's answer to a query, sent
  // after whatever it sent before, marks the end of what has to be read.
  // Otherwise nothing is owed, and the end need not wait a round trip.
  terminal_->read_ready_input();
  if (!terminal_->keys_down()) return;
  if (auto r = terminal_->query_keyboard_flags(); !r) {
    log::error(EVENT_LOOP, "Failed to restore the terminal: {}", r.error());
  }
}

void TerminalGuard::restore() {
  const bool releases_pending = holds(GuardedMode::Keyboard) && key_releases_ && raw_;
  for (const ModeBytes* row : LEAVING) {
    if (!holds(row->mode)) continue;
    if (row->mode == GuardedMode::Raw) {
      // Replies still owed (a fence or keyboard query answered late) are read
      // while raw, so none reaches the shell as typed text. Once they all
      // came, what follows them was typed for the shell; a reply given up
      // on may still come, and what is unread then is dropped with it.
      if (!terminal_->read_owed_replies() || !terminal_->answers()) drop_unread_input(raw_->fd());
      if (auto r = raw_->restore(); !r) log::error(EVENT_LOOP, "Failed to restore the terminal: {}", r.error());
      raw_.reset();
      continue;
    }
    held_ &= static_cast<std::uint16_t>(~bit(row->mode));
    if (auto r = terminal_->write(row->off); !r) {
      log::error(EVENT_LOOP, "Failed to restore the terminal: {}", r.error());
    }
    if (row->mode == GuardedMode::Keyboard && releases_pending) read_key_releases();
  }
  key_releases_ = false;
  signal_restore_.clear();
}

}  // namespace vantok::render
