#include "vantok/overlay/settings_seen.hpp"

#include <algorithm>

namespace vantok::overlay {
namespace {

// A mode too long to keep, or a restore of saved modes: any, either way.
constexpr ChildSettingBits kEveryMode = every_child_setting(SettingKind::PrivateMode);

}  // namespace

void SettingsSeen::csi(const CsiParams& params, char final_byte) {
  if (params.malformed()) return;
  const unsigned char marker = params.marker();
  const unsigned char inter = params.intermediate();
  switch (final_byte) {
    case 'p':
      // DECSCL: a level may come with 8-bit controls.
      if (inter == '"' && marker == 0) changed |= ConformanceLevel | EightBitControls;
      return;
    case 'g':
      if (inter == 0 && marker == 0) changed |= TabStops;
      return;
    case 'q':
      // DECSCUSR sets the blink too (xterm); DECSCA.
      if (inter == ' ' && marker == 0) changed |= CursorShape | CursorBlink;
      if (inter == '"' && marker == 0) changed |= ProtectionAttribute;
      return;
    case '|':
      if (inter == '$' && marker == 0) changed |= ColumnsPerPage;
      return;
    case 'u':
    case 't':
    case 'm':
    case 'n': return keys_and_titles(params, final_byte);
    case 'r':
      if (marker == '?' && inter == 0) restore_private_modes(params);
      return;
    case 'Q':
      // XTPOPCOLORS: the colours of a push the session may not have seen.
      if (marker == 0 && inter == '#') changed |= EveryColour;
      return;
    case 'h':
    case 'l':
      if (inter != 0) return;
      if (marker == '?') return private_modes(params, final_byte == 'h');
      if (marker == 0) ansi_modes(params, final_byte == 'h');
      return;
    default: return;
  }
}

void SettingsSeen::escape(unsigned char inter, unsigned char b) {
  if (inter == 0 && b == 'H') changed |= TabStops;
  // Any set but UTF-8 itself.
  if (inter == '%' && b != 'G') changed |= OtherCharacterSet;
  if (inter == ' ' && b == 'G') changed |= EightBitControls;
  // G1 to G3 designated, 94- or 96-character sets; past two
  // intermediates, any of them.
  if (inter == ')' || inter == '-' || inter == 0xFF) changed |= G1Set;
  if (inter == '*' || inter == '.' || inter == 0xFF) changed |= G2Set;
  if (inter == '+' || inter == '/' || inter == 0xFF) changed |= G3Set;
  // LS1R, LS2R, LS3R; SS2, SS3.
  if (inter == 0 && (b == '~' || b == '}' || b == '|')) changed |= RightShift;
  if (inter == 0 && (b == 'N' || b == 'O')) changed |= SingleShift;
  // SPA: protection as DECSCA's, which the same reset ends.
  if (inter == 0 && b == 'V') changed |= ProtectionAttribute;
  if (inter != 0) return;
  if (b == '7') cursor_saved[alternate] = true;
  if (b == '8') cursor_saved[alternate] = false;
  if (b == 'c') reset();
}

void SettingsSeen::control(unsigned char c1) {
  if (c1 == 0x88) changed |= TabStops;
  // A single shift may stay pending.
  if (c1 == 0x8E || c1 == 0x8F) changed |= SingleShift;
}

// RIS: the terminal leaves the alternate screen and forgets its saved
// cursors.
void SettingsSeen::reset() {
  alternate = false;
  cursor_saved = {};
}

void SettingsSeen::private_modes(const CsiParams& params, bool set) {
  if (params.any_unknown()) [[unlikely]] {
    // A mode too long to keep may be any: each is reset at the end, and the
    // screen the child is on is no longer known.
    screen_unknown = true;
    changed |= kEveryMode;
  }
  for (const auto& p : params.params()) {
    if (p.present) private_mode(p.value, set);
  }
}

void SettingsSeen::private_mode(unsigned mode, bool set) {
  changed = changed.without(child_setting_taken_back(mode, set));
  changed |= child_setting_of_mode(mode, set);
  // One function-key mode set resets the others.
  if (set && mode >= 1050 && mode <= 1061 && child_setting_of_mode(mode)) [[unlikely]] {
    changed |= FunctionKeyModes;
  }
  switch (mode) {
    case 47:
    case 1047:
    case 1049:
      alternate = set;
      // A new alternate screen has no saved cursor.
      if (mode == 1049 && set) cursor_saved[1] = false;
      return;
    case 1048: cursor_saved[alternate] = set; return;
    case 2:
      // A terminal with VT52 mode reads no switch or reset but ESC < from
      // here on, one without reads them all: either screen. A set is read
      // only outside VT52 mode, where it changes nothing.
      if (!set) screen_unknown = true;
      return;
    case 38:
      // xterm's Tektronix window reads nothing but ESC ETX: a switch or a
      // reset written there never reaches the VT screen. Either screen.
      if (set) screen_unknown = true;
      return;
    default: return;
  }
}

// SM and RM.
void SettingsSeen::ansi_modes(const CsiParams& params, bool set) {
  // A mode past the parameters kept, or too long to keep, may be any, and
  // any private mode in kitty (mode 32 n below), a screen's among them.
  if (params.any_unknown() || params.dropped()) [[unlikely]] {
    changed |= EveryAnsiMode | kEveryMode;
    screen_unknown = true;
  }
  for (const auto& p : params.params()) {
    if (!p.present) continue;
    changed |= child_setting_of_ansi_mode(p.value);
    // kitty keeps DEC private mode n as mode 32 n, which an ANSI mode of
    // that number reaches (measured: CSI 160 h sets ?5): the private mode may
    // have changed, and with a screen mode the screen.
    if (p.value % 32 == 0 && p.value != 0) [[unlikely]] {
      const unsigned mode = p.value / 32u;
      changed |= child_setting_of_mode(mode, set);
      if (mode == 47 || mode == 1047 || mode == 1049) screen_unknown = true;
    }
  }
}

// The keyboard protocol, the title stack and the XTMODKEYS resources.
void SettingsSeen::keys_and_titles(const CsiParams& params, char final_byte) {
  const unsigned char marker = params.marker();
  const unsigned char inter = params.intermediate();
  switch (final_byte) {
    case 'u':
      if (marker == '>' || marker == '=') touch_keyboard();
      if (marker == '>' && inter == 0) push_keyboard();
      // A count too long to keep may pop none: the pushes stay counted.
      if (marker == '<' && inter == 0 && !params.unknown(0)) pop_keyboard(params.arg(0, 1));
      return;
    case 't':
      // An operation too long to keep may be a push, a size or full screen.
      if (marker == 0 && inter == 0) {
        if (params.unknown(0)) changed |= WindowSize | FullScreen;
        window_op(params.unknown(0) ? 22 : params.arg_or_zero(0));
      }
      // XTSMTITLE.
      if (marker == '>' && inter == 0) changed |= TitleModes;
      return;
    case 'm':
      // XTMODKEYS; without parameters every resource goes back to its own value.
      if (marker == '>' && inter == 0 && params.size() != 0) modify_keys(params);
      return;
    default:
      // A resource disabled; without a parameter, the function keys'.
      if (marker != '>' || inter != 0) return;
      if (params.size() == 0) {
        changed |= child_setting("CSI > 2 m");
      } else {
        modify_keys(params);
      }
      return;
  }
}

void SettingsSeen::modify_keys(const CsiParams& params) {
  changed |= params.unknown(0) ? EveryModifyKeys : child_setting_of_modify_keys(params.arg_or_zero(0));
}

// XTRESTORE: each mode named goes back to what an XTSAVE the session may not
// have seen held, either way. None named, or one too long to keep, may be
// any: every mode, and either screen.
void SettingsSeen::restore_private_modes(const CsiParams& params) {
  if (params.size() == 0 || params.any_unknown()) [[unlikely]] {
    changed |= kEveryMode;
    screen_unknown = true;
  }
  for (const auto& p : params.params()) {
    if (!p.present) continue;
    changed |= child_setting_of_mode(p.value, false) | child_setting_of_mode(p.value, true);
    if (p.value == 47 || p.value == 1047 || p.value == 1049 || p.value == 2) screen_unknown = true;
    if (p.value >= 1050 && p.value <= 1061) changed |= FunctionKeyModes;
  }
}

void SettingsSeen::window_op(unsigned op) {
  // A size in pixels or in cells, or DECSLPP's lines.
  if (op == 4 || op == 8 || op >= 24) changed |= WindowSize;
  if (op == 10) changed |= FullScreen;
  if (op == 22 && title_pushes < kTitleStack) ++title_pushes;
  if (op == 23 && title_pushes > 0) --title_pushes;
}

void SettingsSeen::touch_keyboard() {
  changed |= KeyboardProtocol;
  keyboard_screens |= screen_unknown ? 3 : alternate ? 2 : 1;
}

void SettingsSeen::push_keyboard() {
  for (int screen : {0, 1}) {
    auto& depth = keyboard_pushes[screen];
    if ((screen == alternate || screen_unknown) && depth < 0xFF) ++depth;
  }
}

void SettingsSeen::pop_keyboard(unsigned count) {
  auto& depth = keyboard_pushes[alternate];
  depth = count >= depth ? 0 : static_cast<std::uint8_t>(depth - count);
}

void SettingsSeen::uncertain() {
  changed = kEveryChildSetting;
  screen_unknown = true;
  keyboard_screens = 3;
  for (auto& depth : keyboard_pushes) depth = static_cast<std::uint8_t>(std::min(depth + 1, 0xFF));
  title_pushes = std::min<std::uint8_t>(title_pushes + 1, kTitleStack);
}

void SettingsSeen::join(const SettingsSeen& other) {
  changed |= other.changed;
  for (std::size_t s = 0; s < 2; ++s) {
    keyboard_pushes[s] = std::max(keyboard_pushes[s], other.keyboard_pushes[s]);
    cursor_saved[s] = cursor_saved[s] || other.cursor_saved[s];
  }
  title_pushes = std::max(title_pushes, other.title_pushes);
  keyboard_screens |= other.keyboard_screens;
  screen_unknown = screen_unknown || other.screen_unknown || alternate != other.alternate;
}

}  // namespace vantok::overlay
