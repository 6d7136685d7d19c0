#include "vantok/render/terminal_guard.hpp"

#include <string>
#include <utility>

#include "vantok/render/cell_output.hpp"
#include "vantok/render/log.hpp"
#include "vantok/render/terminal_probe.hpp"

namespace vantok::render {
namespace {

constexpr log::Target EVENT_LOOP{"vantok_render::event_loop", "vantok_render::event_loop"};
constexpr std::uint16_t REPORT_EVENT_TYPES = 2;

}  // namespace

TerminalGuard::TerminalGuard(Terminal& terminal) : terminal_(&terminal), signal_restore_(terminal.output_fd()) {}

TerminalGuard::TerminalGuard(TerminalGuard&& other) noexcept
    : terminal_(other.terminal_),
      signal_restore_(std::move(other.signal_restore_)),
      raw_(std::exchange(other.raw_, std::nullopt)),
      cursor_hidden_(std::exchange(other.cursor_hidden_, false)),
      mouse_capture_(std::exchange(other.mouse_capture_, false)),
      alt_screen_(std::exchange(other.alt_screen_, false)),
      bracketed_paste_(std::exchange(other.bracketed_paste_, false)),
      focus_events_(std::exchange(other.focus_events_, false)),
      keyboard_pushed_(std::exchange(other.keyboard_pushed_, false)),
      key_releases_(std::exchange(other.key_releases_, false)),
      pen_reset_(std::exchange(other.pen_reset_, false)),
      inline_viewport_(other.inline_viewport_) {}

std::expected<void, IoError> TerminalGuard::run(std::string_view command, bool& flag) {
  auto written = terminal_->write(command);
  if (written) {
    flag = true;
    arm_signal_restore();
  }
  return written;
}

RenderResult<TerminalGuard> TerminalGuard::enter(Terminal& terminal, const TerminalModes& modes) {
  if (auto managed = begin_managed_input(); !managed) return std::unexpected(TerminalSetup{managed.error()});
  TerminalGuard guard(terminal);
  guard.inline_viewport_ = modes.inline_viewport;
  auto step = [&]() -> std::expected<void, IoError> {
    bool cleared = false;
    if (modes.alt_screen) {
      if (auto r = guard.run(mode_sequence::ENTER_ALT_SCREEN, guard.alt_screen_); !r) return r;
      if (auto r = guard.run(mode_sequence::CLEAR_SCREEN, cleared); !r) return r;
    }
    if (modes.raw_mode) {
      auto raw = RawMode::enable(terminal.input_fd());
      if (!raw) return std::unexpected(raw.error());
      guard.raw_.emplace(std::move(*raw));
      guard.arm_signal_restore();
      if (auto r = guard.run(mode_sequence::BRACKETED_PASTE_ON, guard.bracketed_paste_); !r) return r;
    }
    if (modes.mouse_capture) {
      if (auto r = guard.run(mode_sequence::MOUSE_ON, guard.mouse_capture_); !r) return r;
    }
    if (modes.focus_events) {
      // Recorded first, so that a half-written request is still undone.
      guard.focus_events_ = true;
      bool sent = false;
      if (auto r = guard.run(mode_sequence::FOCUS_ON, sent); !r) return r;
    }
    if (modes.hide_cursor) {
      if (auto r = guard.run(mode_sequence::HIDE_CURSOR, guard.cursor_hidden_); !r) return r;
    }
    if (modes.keyboard_enhancement && modes.raw_mode) return guard.enter_keyboard_protocol();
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
  if (auto r = run(mode_sequence::KEYBOARD_PUSH, keyboard_pushed_); !r) return r;
  auto confirmed = terminal_->query_keyboard_flags();
  if (!confirmed) return std::unexpected(confirmed.error());
  key_releases_ = confirmed->has_value() && (**confirmed & REPORT_EVENT_TYPES) != 0;
  return {};
}

std::expected<void, IoError> TerminalGuard::resume() {
  std::string bytes;
  if (alt_screen_) bytes.append(mode_sequence::ENTER_ALT_SCREEN).append(mode_sequence::CLEAR_SCREEN);
  if (raw_) {
    if (auto raw = raw_->reenter(); !raw) return raw;
  }
  if (bracketed_paste_) bytes += mode_sequence::BRACKETED_PASTE_ON;
  if (mouse_capture_) bytes += mode_sequence::MOUSE_ON;
  if (focus_events_) bytes += mode_sequence::FOCUS_ON;
  if (cursor_hidden_) bytes += mode_sequence::HIDE_CURSOR;
  if (keyboard_pushed_) bytes += mode_sequence::KEYBOARD_PUSH;
  return terminal_->write(bytes);
}

void TerminalGuard::arm_signal_restore() {
  // Once the terminal is taken, frames may follow, and the pen the last one
  // left would colour the shell's prompt.
  pen_reset_ = true;
  // A signal may cut a frame's write short: the sequence it was in is
  // cancelled first, so that it swallows none of the restore.
  std::string bytes(command::CANCEL_GRAPHICS);
  bytes += command::END_SYNCHRONIZED_UPDATE;
  if (keyboard_pushed_) bytes += mode_sequence::KEYBOARD_POP;
  bytes += command::SGR_RESET;
  if (focus_events_) bytes += mode_sequence::FOCUS_OFF;
  if (bracketed_paste_) bytes += mode_sequence::BRACKETED_PASTE_OFF;
  if (cursor_hidden_) bytes += mode_sequence::SHOW_CURSOR;
  if (mouse_capture_) bytes += mode_sequence::MOUSE_OFF;
  if (alt_screen_) bytes += mode_sequence::LEAVE_ALT_SCREEN;
  if (inline_viewport_) bytes += "\r\n";
  // Raw mode was entered on the input side, which need not be the output.
  signal_restore_.set(bytes, raw_ ? &raw_->saved() : nullptr, raw_ ? raw_->fd() : -1);
}

void TerminalGuard::restore() {
  auto undo = [this](bool& flag, std::string_view command) {
    if (!std::exchange(flag, false)) return;
    if (auto r = terminal_->write(command); !r) {
      log::error(EVENT_LOOP, "Failed to restore the terminal: {}", r.error());
    }
  };
  const bool releases_pending = keyboard_pushed_ && key_releases_ && raw_;
  undo(keyboard_pushed_, mode_sequence::KEYBOARD_POP);
  if (releases_pending) {
    // A key let go before the terminal took the pop is still reported as a
    // release event. The terminal answers a query only after whatever it sent
    // before, so reading up to that answer, still in raw mode, keeps such an
    // event from reaching the shell or the next program as text.
    if (auto r = terminal_->query_keyboard_flags(); !r) {
      log::error(EVENT_LOOP, "Failed to restore the terminal: {}", r.error());
    }
  }
  key_releases_ = false;
  undo(pen_reset_, command::SGR_RESET);
  undo(focus_events_, mode_sequence::FOCUS_OFF);
  undo(bracketed_paste_, mode_sequence::BRACKETED_PASTE_OFF);
  undo(cursor_hidden_, mode_sequence::SHOW_CURSOR);
  undo(mouse_capture_, mode_sequence::MOUSE_OFF);
  if (raw_) {
    terminal_->read_owed_replies();
    if (auto r = raw_->restore(); !r) log::error(EVENT_LOOP, "Failed to restore the terminal: {}", r.error());
    raw_.reset();
  }
  undo(alt_screen_, mode_sequence::LEAVE_ALT_SCREEN);
  signal_restore_.clear();
}

}  // namespace vantok::render
