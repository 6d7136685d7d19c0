#include "vantok/overlay/exit_restore.hpp"

#include <algorithm>

#include "session/session_modes.hpp"
#include "vantok/overlay/output_scanner.hpp"
#include "vantok/render/cell_output.hpp"
#include "vantok/render/mode_sequence.hpp"
#include "vantok/render/signal_restore.hpp"

namespace vantok::overlay {
namespace {

constexpr void append_keyboard_pop(unsigned count, std::string& out) {
  if (count != 0) render::command::keyboard_pop(out, count);
}

// Every stop cleared, then one in the first column and every 8 columns
// after it as a terminal starts with (xterm's DECTABSR answers 1/9/17...),
// the cursor saved around the walk.
constexpr void append_tab_stops(std::uint16_t columns, std::string& out) {
  const unsigned width = columns == 0 ? 80u : std::min<unsigned>(columns, kTabStopColumns);
  out += render::command::SAVE_CURSOR;
  render::command::csi_number(out, 3, 'g');
  render::command::carriage_return(out);
  out += "\x1bH";
  for (unsigned column = 8; column < width; column += 8) {
    render::command::csi_number(out, 8, 'C');
    out += "\x1bH";
  }
  out += render::command::RESTORE_CURSOR;
}

// What the terminal answered of a setting that is no mode, as the bytes
// that put it back; empty when it gave no answer.
constexpr std::string_view answered_bytes(const ChildSettingBits& row, const SettingsBefore& before) {
  if (row == ConformanceLevel) return before.conformance.view();
  if (row == CursorShape) return before.cursor_style.view();
  if (row == SpecialColours) return before.special_colours.view();
  return {};
}

// A mode the terminal answered for before the session goes back to that
// answer: its reset with the last byte turned. A setting that is no mode
// goes back to what the terminal answered.
constexpr void append_reset(std::size_t i, const SettingsBefore& before, std::string& out) {
  const std::string_view reset = kChildSettings[i].reset;
  if (const std::string_view answered = answered_bytes(ChildSettingBits::bit(i), before); !answered.empty()) {
    out += answered;
    return;
  }
  if (!before.answered.test(i)) {
    out += reset;
    return;
  }
  out += reset.substr(0, reset.size() - 1);
  out += before.set.test(i) ? 'h' : 'l';
}

constexpr std::string_view reset_of_style() {
  for (const ChildSettingRow& row : kChildSettings) {
    if (row.name == "CSI SP q") return row.reset;
  }
  return {};
}

// The resets of a phase's rows that need no code of their own.
constexpr void append_rows(ResetPhase phase, const ChildSettingBits& changed, const SettingsBefore& before,
                           std::string& out) {
  // A style the terminal did not answer goes back to its own reset before
  // the blink, which then puts back xterm's steady block; an answered one
  // after it, as it was.
  const bool style_first = bool(changed & CursorShape) && before.cursor_style.empty();
  for (std::size_t i = 0; i < kChildSettings.size(); ++i) {
    const ChildSettingRow& row = kChildSettings[i];
    if (row.phase != phase) continue;
    const ChildSettingBits bit = ChildSettingBits::bit(i);
    if (style_first && bit == CursorBlink) out += reset_of_style();
    if (style_first && bit == CursorShape) continue;
    if (row.when == ResetWhen::Always) out += row.reset;
    if (row.when == ResetWhen::IfChanged && changed.test(i)) append_reset(i, before, out);
  }
}

constexpr std::string_view reset_of(const ChildSettingBits& setting) {
  for (std::size_t i = 0; i < kChildSettings.size(); ++i) {
    if (setting == ChildSettingBits::bit(i)) return kChildSettings[i].reset;
  }
  return {};
}

constexpr std::string_view kKeyboardReset = reset_of(KeyboardProtocol);
constexpr std::string_view kOriginReset = reset_of(OriginMode);
constexpr std::string_view kTitlePop = reset_of(TitleStack);
constexpr std::string_view kColumnsReset = reset_of(ColumnsPerPage);
static_assert(!kKeyboardReset.empty() && !kOriginReset.empty() && !kTitlePop.empty() && !kColumnsReset.empty());

// A size the child set back to the one at the start. DECSCPP, which xterm
// takes without window operations, knows 80 and 132 columns: written where
// it puts back the width at the start, or where the width changed, as the
// nearer of the two; then the size itself where window operations are
// allowed (a terminal already that size stays as it is).
constexpr void append_size(const ExitRestore& s, const ChildSettingBits& changed, std::string& out) {
  const bool known = s.start_columns != 0 && s.start_rows != 0;
  if (changed & ColumnsPerPage) {
    const bool exact = s.start_columns == 80 || s.start_columns == 132;
    if (!known) {
      out += kColumnsReset;
    } else if (exact || s.columns != s.start_columns) {
      render::command::csi_number(out, "", s.start_columns >= 132 ? 132 : 80, "$|");
    }
  }
  if (known && (changed & (ColumnsPerPage | WindowSize))) {
    render::command::csi_numbers(out, "8;", s.start_rows, s.start_columns, "t");
  }
}

// The end takes off every mode the session sets, in the reverse order of
// the session's table: the screen with the host's alternate screen, the
// rest with the resets written at every end.
consteval bool ends_every_session_mode() {
  std::size_t previous = 0;
  for (auto mode = kSessionModes.rbegin(); mode != kSessionModes.rend(); ++mode) {
    if (mode->screen) {
      if (mode->off != reset_of(child_setting("?1049"))) return false;
      continue;
    }
    std::size_t i = 0;
    while (i < kChildSettings.size() && kChildSettings[i].reset != mode->off) ++i;
    if (i == kChildSettings.size() || i < previous) return false;
    if (kChildSettings[i].when != ResetWhen::Always || kChildSettings[i].phase != ResetPhase::Mouse) return false;
    previous = i;
  }
  return true;
}
static_assert(ends_every_session_mode(),
              "each session mode needs an Always row in the Mouse phase of kChildSettings, in reverse order");

// xterm leaves VT52 mode, by the end's ESC < as by the child's own, at the
// VT100 level and 80 columns (measured: DECRQSS unanswered, a 100-column
// window 80 wide): the level the terminal answered at the start and the
// size at the start follow.
constexpr ChildSettingBits changed_at_end(const ExitRestore& s) {
  ChildSettingBits out = s.settings_changed;
  if (!(out & Vt52Mode)) return out;
  out |= ColumnsPerPage;
  if (!s.before.conformance.empty()) out |= ConformanceLevel;
  return out;
}

// The width the tab stops are walked across: the size at the start where
// the end put it back (a walk across the child's wider width would set a
// stop at the last column, a narrower one miss the stops past it).
constexpr std::uint16_t tab_stop_width(const ExitRestore& s, const ChildSettingBits& changed) {
  const bool resized = bool(changed & (ColumnsPerPage | WindowSize | FullScreen | child_setting("?3")));
  return resized && s.start_columns != 0 ? s.start_columns : s.columns;
}

// The end's bytes; constant-evaluable, so that the longest is known below.
constexpr void append_end(const ExitRestore& s, std::string_view exit_bytes, std::string& out) {
  const ChildSettingBits changed = changed_at_end(s);
  const bool keyboard = bool(changed & KeyboardProtocol);
  // First whatever string or sequence the child left open is ended.
  out += render::command::END_ANY_STRING;
  append_rows(ResetPhase::Mouse, changed, s.before, out);
  out += exit_bytes;
  if (s.view_shown) out += render::mode_sequence::SHOW_CURSOR;
  const unsigned primary = s.keyboard_pushes[0], alternate = s.keyboard_pushes[1];
  // Where the child may have switched screens unseen, its pushes may stand
  // on either.
  const unsigned either = s.screen_unknown ? primary + alternate : 0;
  const bool on_alternate = s.view_shown || s.host_alternate || s.child_alternate;
  // A terminal keeps a keyboard stack per screen: the entries pushed on the
  // alternate one go while it is shown, also when the child left it.
  const bool alternate_keyboard = keyboard && (alternate != 0 || (s.keyboard_screens & 2) != 0 || s.screen_unknown);
  // Where the child may have switched screens unseen, it may stand on the
  // alternate one: the end goes there, as it does for entries left there.
  if (on_alternate || alternate_keyboard || s.screen_unknown) {
    // 1047 switches without saving the cursor; its leave clears what the
    // child left there.
    const bool visit = !on_alternate || s.screen_unknown;
    // kitty homes the cursor on entering, and leaving with 1049 where
    // nothing was saved homes it too: the visit keeps the cursor it found.
    // Each screen saves its own, so a save on a screen the child entered
    // unseen leaves the primary one's alone. The session's own alternate
    // screen saved it on entry.
    const bool keep_cursor = visit && !s.host_alternate && !s.view_shown;
    if (keep_cursor) out += render::command::SAVE_CURSOR;
    if (visit) render::command::set_private_mode(out, 1047, true);
    append_keyboard_pop(s.host_alternate ? primary + alternate : either != 0 ? either : alternate, out);
    if (alternate_keyboard || (keyboard && s.host_alternate)) out += kKeyboardReset;
    // The user's own screen comes back with its own cursor, homing this one
    // costs nothing.
    if (s.host_alternate && (changed & OriginMode)) out += kOriginReset;
    // An alternate screen the child may have entered unseen with 1049 gives
    // back the cursor that entry saved.
    if (on_alternate || s.screen_unknown) {
      out += render::mode_sequence::LEAVE_ALT_SCREEN;
    } else {
      render::command::set_private_mode(out, 1047, false);
    }
    if (keep_cursor) out += render::command::RESTORE_CURSOR;
  }
  append_rows(ResetPhase::Modes, changed, s.before, out);
  append_size(s, changed, out);
  // DECRC brings origin mode back, so it goes after; its reset homes the
  // cursor, which goes back where it stood.
  if (!s.host_alternate && (changed & OriginMode)) {
    out += kOriginReset;
    if (s.cursor_row != 0 && s.cursor_column != 0) {
      render::command::move_to(out, static_cast<std::uint16_t>(s.cursor_column - 1),
                               static_cast<std::uint16_t>(s.cursor_row - 1));
    }
  }
  for (std::uint8_t i = 0; i < s.title_pushes; ++i) out += kTitlePop;
  if (s.title_saved) out += kTitleRestore;
  if (!s.host_alternate) append_keyboard_pop(either != 0 ? either : primary, out);
  if (keyboard) out += kKeyboardReset;
  append_rows(ResetPhase::Late, changed, s.before, out);
  if (changed & TabStops) append_tab_stops(tab_stop_width(s, changed), out);
  append_rows(ResetPhase::Last, changed, s.before, out);
  if (s.fresh_line) out += "\r\n";
  if (s.prompts_marked) render::command::mark_kept_lines(out);
}

// The longest end and the handler's longest bytes fit the signal
// registration.
constexpr std::size_t longest_exit_restore() {
  std::string out;
  // Room for all of it at once: g++ 12 with the sanitizers cannot evaluate
  // a growing string's copy from a constant's bytes at compile time.
  out.reserve(render::SignalRestore::MAX_BYTES);
  append_end(kLongestExitRestore, std::string(kLongestHandlerExit, 'x'), out);
  return out.size();
}
static_assert(longest_exit_restore() <= render::SignalRestore::MAX_BYTES,
              "the longest end must fit the signal registration: widen SignalRestore::MAX_BYTES");

}  // namespace

void append_exit_restore(const ExitRestore& s, std::string_view exit_bytes, std::string& out) {
  append_end(s, exit_bytes, out);
}

ExitRestore exit_restore_from(const OutputScanner& scanner) {
  return {.screen_unknown = scanner.screen_unknown,
          .settings_changed = scanner.settings_at_end(),
          .title_pushes = scanner.title_pushes,
          .keyboard_pushes = scanner.keyboard_pushes,
          .keyboard_screens = scanner.keyboard_screens};
}

}  // namespace vantok::overlay
