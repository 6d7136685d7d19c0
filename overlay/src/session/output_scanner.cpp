#include "vantok/overlay/output_scanner.hpp"

#include "control_bytes.hpp"
#include "vantok/overlay/output_splice.hpp"
#include "vantok/render/text.hpp"

namespace vantok::overlay {
namespace {

bool opens_string(unsigned char b) { return b == ctl::kDcs || b == ctl::kOsc || b == ctl::kApc; }

bool is_mouse_mode(unsigned m) { return m == 9 || (m >= 1000 && m <= 1003); }
bool is_mouse_encoding(unsigned m) { return m == 1005 || m == 1006 || m == 1015 || m == 1016; }

constexpr ChildSettingBits kEveryMode = every_child_setting(SettingKind::PrivateMode);

}  // namespace

bool OutputScanner::scan(std::string_view chunk) { return scan_chunk<false>(chunk, nullptr); }

bool OutputScanner::scan_with_cuts(std::string_view chunk, OutputSplice& splice) {
  return scan_chunk<true>(chunk, &splice);
}

template <bool Cuts>
void OutputScanner::check_pending_clear(std::size_t at, OutputSplice* splice) {
  auto& pending = clear_pending[alternate];
  if (!pending || !between_sequences()) return;
  pending = false;
  content_moved = true;
  screen_cleared = true;
  if constexpr (Cuts) splice->cut(at, *this, CutPoint{CutPoint::Clear, 0, std::nullopt, at});
}

template <bool Cuts>
bool OutputScanner::scan_chunk(std::string_view chunk, OutputSplice* splice) {
  screen_switched = content_moved = screen_cleared = string_started = reset_seen = false;
  // A sequence begun in an earlier chunk cannot be patched in this one.
  sequence_in_chunk = false;
  bool bell = false;
  for (std::size_t i = 0; i < chunk.size(); ++i) {
    const auto b = static_cast<unsigned char>(chunk[i]);
    check_pending_clear<Cuts>(i, splice);
    if (b >= 0x20 && b < 0x7F && between_sequences()) {
      // Plain text changes nothing; skip the run.
      i = render::text::printable_ascii_end(chunk, i + 1) - 1;
      continue;
    }

    // UTF-8: continuation bytes belong to their character and nothing else,
    // so C1 controls count only where no continuation is expected, and as
    // the character 0xC2 0x80 to 0xC2 0x9F encodes, which a terminal that
    // decodes first reads as the control.
    if (b == ctl::kBel && state == ScanState::Ground) {
      if (utf8_pending == 0) bell = true;
      utf8_pending = 0;
    } else if (b >= 0x80 && b <= 0xBF && utf8_pending > 0) {
      if (!utf8_c1 || b > 0x9F) {
        utf8_c1 = false;
        --utf8_pending;
        continue;
      }
      utf8_pending = 0;
    } else {
      utf8_pending = b >= 0xC2 && b <= 0xDF ? 1 : b >= 0xE0 && b <= 0xEF ? 2 : b >= 0xF0 && b <= 0xF4 ? 3 : 0;
    }
    utf8_c1 = b == 0xC2;

    if (state == ScanState::Csi) {
      if (b < 0x40 || b >= 0x7F) {
        params.push(b);
      } else {
        dispatch_csi<Cuts>(static_cast<char>(b), i, splice);
      }
    }

    switch (state) {
      case ScanState::Escape:
        if (b == '7') cursor_saved[alternate] = true;
        if (b == '8') cursor_saved[alternate] = false;
        if (b == 'D' || b == 'E' || b == 'M') content_moved = true;
        if (b == 'P' || b == ']' || b == '_' || opens_string(b)) string_started = true;
        if (b == 'c') full_reset<Cuts>(i, splice);
        break;
      case ScanState::Ground:
        if (utf8_pending == 0 && (b == 0x84 || b == 0x85 || b == 0x8D || (b >= 0x0A && b <= 0x0C))) {
          content_moved = true;
        }
        break;
      case ScanState::KittyApc:
        if (b == ctl::kEsc || b == ';' || b == ctl::kSt) {
          parse_kitty_keys();
        } else {
          apc.push(static_cast<char>(b));
        }
        break;
      default: break;
    }
    if (state != ScanState::Escape && opens_string(b)) string_started = true;

    transition(b, i);
  }
  check_pending_clear<Cuts>(chunk.size(), splice);
  return bell;
}

void OutputScanner::transition(unsigned char b, std::size_t i) {
  auto enter = [&](ScanState s) {
    state = s;
    if (s == ScanState::Osc) osc.clear();
  };
  auto begin_sequence = [&](ScanState s) {
    sequence_from_ground = between_sequences();
    enter(s);
    sequence_start = i;
    sequence_in_chunk = true;
  };
  auto enter_csi = [&] {
    begin_sequence(ScanState::Csi);
    params.clear();
  };
  // A terminator any terminal takes ends a string it may have kept open.
  if (b == ctl::kBel || b == ctl::kCan || b == ctl::kSub || b == ctl::kSt) string_maybe_open = false;
  // Some terminal ends any string at an ESC and reads what follows: reading
  // it as a new sequence sees all that one might act on, and a terminal that
  // kept the string open acts on nothing in it.
  auto end_string_at_escape = [&] {
    string_maybe_open = true;
    begin_sequence(ScanState::Escape);
  };

  if (b == ctl::kCan || b == ctl::kSub || b == ctl::kSt) {
    // A cancelled string changes nothing.
    if (b == ctl::kSt && state == ScanState::Osc) settings_changed |= osc.finish();
    state = ScanState::Ground;
    return;
  }
  switch (state) {
    case ScanState::IgnoredString:
    case ScanState::Osc:
      if (state == ScanState::Osc && (b == ctl::kBel || b == ctl::kEsc)) settings_changed |= osc.finish();
      if (b == ctl::kEsc) return end_string_at_escape();
      if (state == ScanState::Osc && b == ctl::kBel) {
        state = ScanState::Ground;
      } else if (state == ScanState::Osc) {
        osc.push(b);
      }
      return;
    case ScanState::ApcStart:
      if (b == ctl::kEsc) return end_string_at_escape();
      if (b == 'G') {
        state = ScanState::KittyApc;
        apc.clear();
      } else {
        state = ScanState::IgnoredString;
      }
      return;
    case ScanState::Escape:
      if (b == '\\') string_maybe_open = false;
      if (b == ctl::kEsc) return begin_sequence(ScanState::Escape);
      if (b == 'P' || b == 'X' || b == '^' || b == ctl::kDcs || b == ctl::kSos || b == ctl::kPm) {
        return enter(ScanState::IgnoredString);
      }
      if (b == '[') {
        state = ScanState::Csi;
        params.clear();
        return;
      }
      if (b == ']' || b == ctl::kOsc) return enter(ScanState::Osc);
      if (b == '_' || b == ctl::kApc) return enter(ScanState::ApcStart);
      if (b == ctl::kCsi) return enter_csi();
      if (b >= 0x20 && b <= 0x2F) {
        state = ScanState::EscapeIntermediate;
      } else if (b >= 0x30 && b <= 0x7E) {
        state = ScanState::Ground;
      }
      return;
    case ScanState::KittyApc:
      if (b == ctl::kEsc) return end_string_at_escape();
      if (b == ';') {
        state = ScanState::IgnoredString;
        return;
      }
      break;
    default: break;
  }
  // Ground, EscapeIntermediate, Csi and (for C1 introducers) KittyApc.
  if (b == ctl::kDcs || b == ctl::kSos || b == ctl::kPm) return enter(ScanState::IgnoredString);
  if (b == ctl::kCsi) return enter_csi();
  if (b == ctl::kOsc) return enter(ScanState::Osc);
  if (b == ctl::kApc) return enter(ScanState::ApcStart);
  if (state == ScanState::KittyApc) return;
  if (b == ctl::kEsc) return begin_sequence(ScanState::Escape);
  if (state == ScanState::EscapeIntermediate) {
    if (b >= 0x30 && b <= 0x7E) state = ScanState::Ground;
  } else if (state == ScanState::Csi && b >= 0x40 && b <= 0x7E) {
    state = ScanState::Ground;
  }
}

template <bool Cuts>
void OutputScanner::dispatch_csi(char final_byte, std::size_t i, OutputSplice* splice) {
  params.finish();
  const unsigned char marker = params.marker();
  const unsigned char inter = params.intermediate();
  switch (final_byte) {
    case 'J':
      content_moved = true;
      if (marker == 0 && inter == 0 && params.arg_or_zero(0) == 2) screen_cleared = true;
      return;
    case 'L':
    case 'M':
    case 'S':
    case 'T':
      if (marker != '>' && marker != '?') content_moved = true;
      return;
    default: break;
  }
  if (params.malformed()) return;
  switch (final_byte) {
    case 'p':
      if (inter == '!' && marker == 0 && params.size() == 0) reset_seen = true;
      if constexpr (Cuts) {
        if (inter == '$' && marker == '?') splice->cut(i + 1, *this, CutPoint{CutPoint::ModeQuery, 0, std::nullopt, i + 1});
      }
      return;
    case 'q':
      if (inter == ' ' && marker == 0) settings_changed |= CursorShape;
      return;
    case 'u':
      if (marker == '>' || marker == '=') touch_keyboard();
      if (marker == '>' && inter == 0) push_keyboard();
      // A count too long to keep may pop none: the pushes stay counted.
      if (marker == '<' && inter == 0 && !params.unknown(0)) pop_keyboard(params.arg(0, 1));
      return;
    case 't':
      // An operation too long to keep may be a push.
      if (marker == 0 && inter == 0) window_op(params.unknown(0) ? 22 : params.arg_or_zero(0));
      return;
    case 'm':
      if (marker == '>' && inter == 0 && (params.arg_or_zero(0) == 4 || params.unknown(0))) {
        settings_changed |= ModifiedKeys;
      }
      return;
    case 'h':
    case 'l': break;
    default: return;
  }
  if (inter != 0) return;
  const bool set = final_byte == 'h';
  if (marker == '?') return dispatch_private_modes<Cuts>(set, i, splice);
  if (marker != 0) return;
  for (const auto& p : params.params()) {
    if (p.present && p.value == 4) insert_mode = set;
  }
}

template <bool Cuts>
void OutputScanner::dispatch_private_modes(bool set, std::size_t i, OutputSplice* splice) {
  const bool alternate_before = alternate;
  bool mouse_changed = false;
  bool sync_end = false;
  if (params.any_unknown()) [[unlikely]] {
    // A mode too long to keep may be any: each is reset at the end, and the
    // screen the child is on is no longer known.
    screen_unknown = true;
    if (set) settings_changed |= kEveryMode;
  }
  for (const auto& p : params.params()) {
    if (!p.present) continue;
    mouse_changed |= apply_private_mode(p.value, set);
    if (!set && p.value == 2026) sync_end = true;
  }
  if constexpr (Cuts) {
    if (sync_end) {
      auto kind = sequence_in_chunk ? CutPoint::SyncEnd : CutPoint::SyncEndUnpatchable;
      splice->cut(i + 1, *this, CutPoint{kind, sequence_start, build_sync_end_replacement(params), i + 1});
    }
    if (mouse_changed || alternate != alternate_before) {
      splice->cut(i + 1, *this, CutPoint{CutPoint::MouseModes, 0, std::nullopt, i + 1});
    }
  }
}

// RIS: the terminal leaves the alternate screen and drops every mode.
template <bool Cuts>
void OutputScanner::full_reset(std::size_t i, OutputSplice* splice) {
  reset_seen = true;
  const bool changed = alternate || mouse_mode != 0 || mouse_encoding != 0;
  if (alternate) screen_switched = true;
  alternate = false;
  mouse_mode = mouse_encoding = 0;
  synchronized = false;
  cursor_saved = {};
  if constexpr (Cuts) {
    if (changed) splice->cut(i + 1, *this, CutPoint{CutPoint::MouseModes, 0, std::nullopt, i + 1});
  }
}

void OutputScanner::touch_keyboard() {
  settings_changed |= KeyboardProtocol;
  keyboard_screens |= screen_unknown ? 3 : alternate ? 2 : 1;
}

void OutputScanner::push_keyboard() {
  for (int screen : {0, 1}) {
    auto& depth = keyboard_pushes[screen];
    if ((screen == alternate || screen_unknown) && depth < 0xFF) ++depth;
  }
}

void OutputScanner::pop_keyboard(unsigned count) {
  auto& depth = keyboard_pushes[alternate];
  depth = count >= depth ? 0 : static_cast<std::uint8_t>(depth - count);
}

void OutputScanner::window_op(unsigned op) {
  if (op == 22 && title_pushes < kTitleStack) ++title_pushes;
  if (op == 23 && title_pushes > 0) --title_pushes;
}

bool OutputScanner::apply_private_mode(unsigned mode, bool set) {
  if (set) settings_changed |= child_setting_of_mode(mode);
  switch (mode) {
    case 47:
    case 1047:
    case 1049:
      alternate = set;
      screen_switched = true;
      // A new alternate screen has no saved cursor.
      if (mode == 1049 && set) cursor_saved[1] = false;
      return false;
    case 1048: cursor_saved[alternate] = set; return false;
    case 2026: synchronized = set; return false;
    default: break;
  }
  if (is_mouse_mode(mode)) {
    mouse_mode = set ? static_cast<std::uint16_t>(mode) : 0;
    return true;
  }
  if (is_mouse_encoding(mode)) {
    mouse_encoding = set ? static_cast<std::uint16_t>(mode) : 0;
    return true;
  }
  return false;
}

void OutputScanner::parse_kitty_keys() {
  std::string_view action = "t";
  bool more = false;
  std::string_view keys = apc.view();
  for (;;) {
    auto comma = keys.find(',');
    auto piece = keys.substr(0, comma);
    if (piece.size() > 1) {
      if (piece.starts_with("a=")) action = piece.substr(2);
      if (piece == "m=1") more = true;
    }
    if (comma == std::string_view::npos) break;
    keys.remove_prefix(comma + 1);
  }
  if (action.size() != 1) return;
  switch (action[0]) {
    case 't':
    case 'T':
    case 'f': kitty_chunking = more; break;
    case 'd':
      kitty_chunking = false;
      reset_seen = true;
      break;
    default: break;
  }
}

std::optional<std::string> build_sync_end_replacement(const CsiParams& modes) {
  std::string out = "\x1b[?";
  bool any = false;
  for (const auto& p : modes.params()) {
    if (!p.present || p.value == 2026) continue;
    if (any) out += ';';
    out += std::to_string(p.value);
    any = true;
  }
  if (!any) return std::nullopt;
  out += 'l';
  return out;
}

void OscColourReader::push(unsigned char b) {
  if (in_number_) {
    if (b >= '0' && b <= '9') {
      number_ = number_ * 10u + (b - '0');
      if (number_ > 0xFFFF) {
        number_ = 0xFFFF;
        unknown_ = true;
      }
      numbered_ = true;
    } else if (b == ';' && numbered_) {
      in_number_ = false;
      field_ = 1;
    } else {
      numbered_ = in_number_ = false;  // no colour string: the rest is ignored
    }
    return;
  }
  if (!numbered_) return;
  if (b == ';') {
    close_field();
    if (field_ < 0xFFFF) ++field_;
    length_ = 0;
    return;
  }
  if (length_ < 0xFFFF) ++length_;
  query_ = length_ == 1 && b == '?';
}

void OscColourReader::close_field() {
  if (length_ == 0 || (length_ == 1 && query_)) return;
  if (unknown_) {
    changed_ |= PaletteColours | ForegroundColour | BackgroundColour | CursorColour;
    return;
  }
  if (number_ == 4 && field_ % 2 == 0) changed_ |= PaletteColours;
  const unsigned colour = number_ + field_ - 1u;
  if (number_ >= 10 && colour == 10) changed_ |= ForegroundColour;
  if (number_ >= 10 && colour == 11) changed_ |= BackgroundColour;
  if (number_ >= 10 && colour == 12) changed_ |= CursorColour;
}

ChildSettingBits OscColourReader::finish() {
  if (numbered_ && !in_number_) close_field();
  const ChildSettingBits changed = changed_;
  clear();
  return changed;
}

}  // namespace vantok::overlay
