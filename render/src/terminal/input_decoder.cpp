#include "vantok/render/input_decoder.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <span>

#include "vantok/render/input_sequence.hpp"
#include "vantok/render/text.hpp"

namespace vantok::render {
namespace {

constexpr unsigned char ESC = 0x1B;
constexpr std::size_t MAX_SEQUENCE = 64;
using input_sequence::PASTE_END;

using Kind = KeyCode::Kind;

// One parameter of a control sequence with its colon-separated
// sub-parameters; an empty field is absent.
using Param = std::vector<std::optional<std::uint32_t>>;

// Splits "1;5:3" into {{1}, {5, 3}}. Absent when a field is not a number or
// is larger than any code point.
std::optional<std::vector<Param>> parse_params(std::string_view s) {
  std::vector<Param> params;
  if (s.empty()) return params;
  Param current;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= s.size(); ++i) {
    if (i < s.size() && s[i] != ';' && s[i] != ':') continue;
    std::string_view field = s.substr(start, i - start);
    if (field.empty()) {
      current.push_back(std::nullopt);
    } else {
      std::uint32_t value = 0;
      auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), value);
      if (ec != std::errc{} || end != field.data() + field.size() || value > 0x10FFFF) return std::nullopt;
      current.push_back(value);
    }
    if (i == s.size() || s[i] == ';') {
      params.push_back(std::move(current));
      current.clear();
    }
    start = i + 1;
  }
  return params;
}

std::optional<std::uint32_t> param(const std::vector<Param>& params, std::size_t index, std::size_t sub = 0) {
  if (index >= params.size() || sub >= params[index].size()) return std::nullopt;
  return params[index][sub];
}

// The modifier parameter m encodes 1 + bits: shift 1, alt 2, control 4,
// super 8, hyper 16, meta 32, caps lock 64, num lock 128.
struct ModifierParam {
  KeyModifiers modifiers;
  KeyEventState state;
};
ModifierParam modifier_param(std::optional<std::uint32_t> m) {
  if (!m || *m < 1) return {};
  std::uint32_t bits = *m - 1;
  KeyEventState state;
  if (bits & 64) state.bits |= KeyEventState::CAPS_LOCK;
  if (bits & 128) state.bits |= KeyEventState::NUM_LOCK;
  return {{static_cast<std::uint8_t>(bits & 0x3F)}, state};
}

KeyEventKind event_kind(std::optional<std::uint32_t> e) {
  if (e == 2u) return KeyEventKind::Repeat;
  if (e == 3u) return KeyEventKind::Release;
  return KeyEventKind::Press;
}

// A code point a character key may carry: a Unicode scalar value that is not
// a control, so no text field ever receives a control character.
bool is_key_character(std::uint32_t c) {
  return c >= 0x20 && !(c >= 0x7F && c < 0xA0) && !(c >= 0xD800 && c <= 0xDFFF) && c <= 0x10FFFF;
}

// A character key as legacy input gives it: an uppercase letter can only
// have been typed with Shift.
KeyEvent char_key(char32_t c) {
  KeyModifiers mods;
  if (c >= U'A' && c <= U'Z') mods.bits |= KeyModifiers::SHIFT;
  return key_press(KeyCode::character(c), mods);
}

// C0 control bytes and DEL as the keys that send them.
KeyEvent control_key(unsigned char byte) {
  switch (byte) {
    case 0x00: return key_press(KeyCode::character(U' '), {KeyModifiers::CONTROL});
    case 0x08:
    case 0x7F: return key_press(Kind::Backspace);
    case 0x09: return key_press(Kind::Tab);
    case 0x0A:
    case 0x0D: return key_press(Kind::Enter);
    default: break;
  }
  if (byte <= 0x1A) return key_press(KeyCode::character(U'a' + byte - 1), {KeyModifiers::CONTROL});
  return key_press(KeyCode::character(U'4' + byte - 0x1C), {KeyModifiers::CONTROL});
}

std::optional<KeyCode> letter_key(unsigned char final_byte) {
  switch (final_byte) {
    case 'A': return Kind::Up;
    case 'B': return Kind::Down;
    case 'C': return Kind::Right;
    case 'D': return Kind::Left;
    case 'H': return Kind::Home;
    case 'F': return Kind::End;
    case 'E': return Kind::KeypadBegin;
    case 'P': return KeyCode::function(1);
    case 'Q': return KeyCode::function(2);
    case 'R': return KeyCode::function(3);
    case 'S': return KeyCode::function(4);
    default: return std::nullopt;
  }
}

std::optional<KeyCode> tilde_key(std::uint32_t n) {
  switch (n) {
    case 1:
    case 7: return Kind::Home;
    case 2: return Kind::Insert;
    case 3: return Kind::Delete;
    case 4:
    case 8: return Kind::End;
    case 5: return Kind::PageUp;
    case 6: return Kind::PageDown;
    default: break;
  }
  // F1..F20 skip 16, 22, 27 and 30.
  static constexpr std::array<std::uint8_t, 20> numbers{11, 12, 13, 14, 15, 17, 18, 19, 20, 21,
                                                        23, 24, 25, 26, 28, 29, 31, 32, 33, 34};
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    if (numbers[i] == n) return KeyCode::function(static_cast<std::uint8_t>(i + 1));
  }
  return std::nullopt;
}

// Key codes of the progressive keyboard protocol (and of the other-keys
// form): Unicode code points, plus the private-use range for keys without one.
struct CodedKey {
  KeyCode code;
  bool keypad = false;
};
std::optional<CodedKey> coded_key(std::uint32_t code) {
  switch (code) {
    case 9: return CodedKey{Kind::Tab};
    case 13: return CodedKey{Kind::Enter};
    case 27: return CodedKey{Kind::Esc};
    case 8:
    case 127: return CodedKey{Kind::Backspace};
    case 57358: return CodedKey{Kind::CapsLock};
    case 57359: return CodedKey{Kind::ScrollLock};
    case 57360: return CodedKey{Kind::NumLock};
    case 57361: return CodedKey{Kind::PrintScreen};
    case 57362: return CodedKey{Kind::Pause};
    case 57363: return CodedKey{Kind::Menu};
    default: break;
  }
  if (code >= 57376 && code <= 57398) return CodedKey{KeyCode::function(static_cast<std::uint8_t>(13 + code - 57376))};
  if (code >= 57399 && code <= 57408) return CodedKey{KeyCode::character(U'0' + (code - 57399)), true};
  if (code >= 57409 && code <= 57427) {
    static constexpr std::array<KeyCode, 19> keypad{
        KeyCode::character(U'.'), KeyCode::character(U'/'), KeyCode::character(U'*'), KeyCode::character(U'-'),
        KeyCode::character(U'+'), Kind::Enter, KeyCode::character(U'='), KeyCode::character(U','),
        Kind::Left, Kind::Right, Kind::Up, Kind::Down, Kind::PageUp, Kind::PageDown, Kind::Home, Kind::End,
        Kind::Insert, Kind::Delete, Kind::KeypadBegin};
    return CodedKey{keypad[code - 57409], true};
  }
  if (code >= 57428 && code <= 57440) return CodedKey{KeyCode::media(static_cast<MediaKeyCode>(code - 57428))};
  if (code >= 57441 && code <= 57454) return CodedKey{KeyCode::modifier(static_cast<ModifierKeyCode>(code - 57441))};
  if (!is_key_character(code) || (code >= 57344 && code <= 63743)) return std::nullopt;
  return CodedKey{KeyCode::character(static_cast<char32_t>(code))};
}

KeyEvent coded_event(const CodedKey& coded, const ModifierParam& mods, KeyEventKind kind) {
  KeyEventState state = mods.state;
  if (coded.keypad) state.bits |= KeyEventState::KEYPAD;
  return {coded.code, mods.modifiers, kind, state};
}

// A mouse report's button code (SGR and the legacy form share it).
std::optional<MouseEvent> mouse_event(std::uint32_t code, std::uint32_t x, std::uint32_t y, bool release) {
  if (x < 1 || y < 1 || code >= 128) return std::nullopt;  // buttons 8..11 are not reported
  MouseEvent m{};
  m.column = static_cast<std::uint16_t>(std::min<std::uint32_t>(x - 1, 0xFFFF));
  m.row = static_cast<std::uint16_t>(std::min<std::uint32_t>(y - 1, 0xFFFF));
  if (code & 4) m.modifiers.bits |= KeyModifiers::SHIFT;
  if (code & 8) m.modifiers.bits |= KeyModifiers::ALT;
  if (code & 16) m.modifiers.bits |= KeyModifiers::CONTROL;
  std::uint32_t low = code & 3;
  static constexpr std::array<MouseButton, 3> buttons{MouseButton::Left, MouseButton::Middle, MouseButton::Right};
  if (code & 64) {
    static constexpr std::array<MouseEventKind, 4> wheel{MouseEventKind::ScrollUp, MouseEventKind::ScrollDown,
                                                         MouseEventKind::ScrollLeft, MouseEventKind::ScrollRight};
    m.kind = wheel[low];
  } else if (code & 32) {
    if (low == 3) {
      m.kind = MouseEventKind::Move;
    } else {
      m.kind = MouseEventKind::Drag;
      m.button = buttons[low];
    }
  } else if (low == 3) {
    // The legacy form reports every release as button 3.
    m.kind = MouseEventKind::Release;
  } else {
    m.kind = release ? MouseEventKind::Release : MouseEventKind::Press;
    m.button = buttons[low];
  }
  return m;
}

// Terminals send pasted line breaks as CR; applications expect LF. Done in
// place: a paste can be megabytes long.
std::string normalize_paste(std::string raw) {
  std::size_t out = raw.find('\r');
  if (out != std::string::npos) {
    for (std::size_t i = out; i < raw.size(); ++i) {
      if (raw[i] != '\r') {
        raw[out++] = raw[i];
      } else {
        raw[out++] = '\n';
        if (i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
      }
    }
    raw.resize(out);
  }
  return text::is_valid_utf8(raw) ? std::move(raw) : text::sanitize_utf8(raw);
}

// Builds the nested variants in place (which also keeps g++ 12 from
// warning about moved-from temporaries).
template <class T>
void push(std::vector<DecodedInput>& out, T value) {
  if constexpr (std::is_constructible_v<TerminalReply, T>) {
    out.emplace_back(std::in_place_type<TerminalReply>, std::in_place_type<T>, std::move(value));
  } else {
    out.emplace_back(std::in_place_type<Event>, std::in_place_type<T>, std::move(value));
  }
}

}  // namespace

void InputDecoder::feed(std::string_view bytes, std::vector<DecodedInput>& out) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (state_ == State::Paste) {
      i += paste(bytes.substr(i), out) - 1;
      continue;
    }
    auto byte = static_cast<unsigned char>(bytes[i]);
    switch (state_) {
      case State::Ground: ground(byte, out); break;
      case State::Utf8: utf8(byte, out); break;
      case State::Escape: escape(byte, out); break;
      case State::Csi: csi(byte, out); break;
      case State::Ss3: ss3(byte, out); break;
      case State::String: string(byte, out); break;
      case State::StringEscape: string_escape(byte, out); break;
      case State::Paste: break;
      case State::X10Mouse: x10_mouse(byte, out); break;
    }
  }
}

bool InputDecoder::awaiting_timeout() const { return state_ != State::Ground && state_ != State::Paste; }

void InputDecoder::timeout(std::vector<DecodedInput>& out) {
  State state = state_;
  state_ = State::Ground;
  switch (state) {
    case State::Escape: emit_key(key_press(Kind::Esc), out); return;
    case State::Csi:
      if (sequence_.empty()) {
        alt_ = true;
        emit_key(char_key(U'['), out);
      }
      return;
    case State::Ss3:
      if (sequence_.empty()) {
        alt_ = true;
        emit_key(char_key(U'O'), out);
      }
      return;
    case State::String:
      if (string_empty_) {
        alt_ = true;
        emit_key(char_key(introducer_), out);
      }
      return;
    case State::Paste:
      state_ = State::Paste;
      return;
    case State::Ground:
    case State::Utf8:
    case State::StringEscape:
    case State::X10Mouse:
      alt_ = false;
      return;
  }
}

void InputDecoder::emit_key(KeyEvent key, std::vector<DecodedInput>& out) {
  if (alt_) key.modifiers.bits |= KeyModifiers::ALT;
  alt_ = false;
  push(out, key);
}

void InputDecoder::emit_reported_key(KeyEvent key, std::vector<DecodedInput>& out) {
  // A release names a shifted key by its base key, whichever Shift state it
  // ends in.
  const KeyCode which = key.base_key();
  const auto down = std::ranges::find(keys_down_, which);
  if (key.kind == KeyEventKind::Release) {
    if (down != keys_down_.end()) keys_down_.erase(down);
  } else if (key.kind == KeyEventKind::Press && down == keys_down_.end()) {
    if (keys_down_.size() < MAX_KEYS_DOWN) {
      keys_down_.push_back(which);
    } else {
      keys_down_uncounted_ = true;
    }
  }
  emit_key(key, out);
}

void InputDecoder::restart(unsigned char byte, std::vector<DecodedInput>& out) {
  state_ = State::Ground;
  ground(byte, out);
}

void InputDecoder::ground(unsigned char byte, std::vector<DecodedInput>& out) {
  if (byte == ESC) {
    state_ = State::Escape;
  } else if (byte < 0x20 || byte == 0x7F) {
    emit_key(control_key(byte), out);
  } else if (byte >= 0x80) {
    start_utf8(byte);
  } else {
    emit_key(char_key(byte), out);
  }
}

void InputDecoder::start_utf8(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) {
    utf8_needed_ = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    utf8_needed_ = 2;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    utf8_needed_ = 3;
  } else {
    alt_ = false;  // not a lead byte: dropped
    return;
  }
  utf8_.assign(1, static_cast<char>(lead));
  state_ = State::Utf8;
}

void InputDecoder::utf8(unsigned char byte, std::vector<DecodedInput>& out) {
  if ((byte & 0xC0) != 0x80) {
    alt_ = false;  // a truncated character is dropped
    restart(byte, out);
    return;
  }
  utf8_.push_back(static_cast<char>(byte));
  if (utf8_.size() <= utf8_needed_) return;
  state_ = State::Ground;
  auto [c, length] = text::decode(utf8_);
  if (length == utf8_.size() && (c != U'\uFFFD' || utf8_ == "\xEF\xBF\xBD") && is_key_character(c)) {
    emit_key(char_key(c), out);
  } else {
    alt_ = false;  // overlong or surrogate encodings and C1 controls are dropped
  }
}

void InputDecoder::escape(unsigned char byte, std::vector<DecodedInput>& out) {
  sequence_.clear();
  overflow_ = false;
  switch (byte) {
    case '[': state_ = State::Csi; return;
    case 'O': state_ = State::Ss3; return;
    case ']':
    case 'P':
    case '_':
    case '^':
    case 'X':
      state_ = State::String;
      introducer_ = byte;
      string_empty_ = true;
      return;
    case ESC:
      emit_key(key_press(Kind::Esc), out);  // the first Esc stands alone; the second may start a sequence
      return;
    default:
      if (byte < 0x20 && byte != '\b' && byte != '\t' && byte != '\n' && byte != '\r') {
        // Esc, then a Ctrl key on its heels (Esc and Ctrl+C typed on a slow
        // link arrive in one read): two keys, so that the Ctrl key keeps its
        // meaning, quitting included. Backspace, Tab and Enter stay keys
        // pressed with Alt, as terminals send them.
        emit_key(key_press(Kind::Esc), out);
        restart(byte, out);
        return;
      }
      alt_ = true;
      restart(byte, out);
  }
}

void InputDecoder::csi(unsigned char byte, std::vector<DecodedInput>& out) {
  if (byte == ESC) {
    state_ = State::Escape;  // an unfinished sequence is abandoned
  } else if (byte == 0x18 || byte == 0x1A) {
    state_ = State::Ground;
  } else if (byte < 0x20) {
    // C0 controls inside a sequence are ignored.
  } else if (byte < 0x40) {
    if (sequence_.size() < MAX_SEQUENCE) {
      sequence_.push_back(static_cast<char>(byte));
    } else {
      overflow_ = true;
    }
  } else if (byte < 0x7F) {
    state_ = State::Ground;
    if (!overflow_) dispatch_csi(byte, out);
  } else {
    restart(byte, out);
  }
}

void InputDecoder::dispatch_csi(unsigned char final_byte, std::vector<DecodedInput>& out) {
  std::string_view s = sequence_;
  char marker = s.empty() ? '\0' : s.front();
  if (marker == '<') {
    if (final_byte != 'M' && final_byte != 'm') return;
    auto params = parse_params(s.substr(1));
    if (!params || params->size() != 3) return;
    auto code = param(*params, 0), x = param(*params, 1), y = param(*params, 2);
    if (!code || !x || !y) return;
    if (auto m = mouse_event(*code, *x, *y, final_byte == 'm')) push(out, *m);
    return;
  }
  if (marker == '?') {
    if (final_byte == 'u') {
      auto params = parse_params(s.substr(1));
      if (params) push(out, KeyboardFlagsReply{static_cast<std::uint16_t>(param(*params, 0).value_or(0))});
    } else if (final_byte == 'c') {
      push(out, DeviceAttributesReply{});
    }
    return;  // every other private reply (mode reports, extended cursor reports) is dropped
  }
  if (s.find_first_of("<=>?") != std::string_view::npos || s.find_first_of(" !\"#$%&'()*+,-./") != std::string_view::npos) {
    return;  // secondary attributes, version and mode reports
  }
  if (s.empty() && final_byte == 'M') {
    state_ = State::X10Mouse;
    x10_.clear();
    return;
  }
  if (s.empty() && final_byte == 'I') {
    push(out, FocusGained{});
    return;
  }
  if (s.empty() && final_byte == 'O') {
    push(out, FocusLost{});
    return;
  }
  auto params = parse_params(s);
  if (!params) return;

  if (final_byte == 'R' && params->size() == 2) {
    auto row = param(*params, 0), column = param(*params, 1);
    // CSI 1;m R is F3 with modifiers m; any other report is a cursor position.
    bool is_reply = expect_cursor_position_ || row != 1u || !column || *column < 2 || *column > 16;
    if (is_reply) {
      // Unrequested cursor reports (a late reply) are dropped, but for those
      // from the first column, which no key looks like: output that asks
      // for them along the way goes to its line's start first.
      const bool first_column = column == 1u;
      if ((expect_cursor_position_ || first_column) && row >= 1u && column >= 1u && *row <= 0x10000 &&
          *column <= 0x10000) {
        if (!first_column) expect_cursor_position_ = false;
        push(out, CursorPositionReply{static_cast<std::uint16_t>(*column - 1),
                                                           static_cast<std::uint16_t>(*row - 1)});
      }
      return;
    }
  }

  ModifierParam mods = modifier_param(param(*params, 1));
  KeyEventKind kind = event_kind(param(*params, 1, 1));
  auto key = [&](KeyCode code, KeyModifiers extra = {}) {
    emit_reported_key({code, mods.modifiers | extra, kind, mods.state}, out);
  };

  if (auto code = letter_key(final_byte)) {
    key(*code);
  } else if (final_byte == 'Z') {
    key(Kind::Tab, {KeyModifiers::SHIFT});
  } else if (final_byte == '~') {
    auto n = param(*params, 0).value_or(0);
    if (n == 200) {
      state_ = State::Paste;
      paste_.clear();
      paste_match_ = 0;
    } else if (n == 27) {
      // The other-keys form: CSI 27 ; modifiers ; code ~
      if (auto coded = coded_key(param(*params, 2).value_or(0))) key(coded->code);
    } else if (auto code = tilde_key(n)) {
      key(*code);
    } else if (auto coded = coded_key(n); coded && n >= 57344) {
      emit_reported_key(coded_event(*coded, mods, kind), out);
    }
  } else if (final_byte == 'u') {
    auto coded = coded_key(param(*params, 0).value_or(0));
    if (!coded) return;
    KeyEvent event = coded_event(*coded, mods, kind);
    auto shifted = param(*params, 0, 1);
    if (coded->code.is(Kind::Char) && mods.modifiers.contains(KeyModifiers::SHIFT) && shifted && is_key_character(*shifted) &&
        *shifted != coded->code.character()) {
      event.base = coded->code;
      event.code = KeyCode::character(static_cast<char32_t>(*shifted));
    }
    emit_reported_key(event, out);
  }
  // Everything else (window reports such as the cell size, status reports)
  // is a reply nobody waits for and is dropped.
}

void InputDecoder::ss3(unsigned char byte, std::vector<DecodedInput>& out) {
  if (byte == ESC) {
    state_ = State::Escape;
  } else if (byte >= 0x30 && byte < 0x40) {
    if (sequence_.size() < MAX_SEQUENCE) sequence_.push_back(static_cast<char>(byte));
  } else if (byte >= 0x40 && byte < 0x7F) {
    state_ = State::Ground;
    std::optional<KeyCode> code = byte == 'M' ? std::optional<KeyCode>(Kind::Enter) : letter_key(byte);
    if (!code) return;
    auto params = parse_params(sequence_);
    // Some terminals put the modifier parameter straight after SS3.
    ModifierParam mods = params ? modifier_param(param(*params, params->size() > 1 ? 1 : 0)) : ModifierParam{};
    emit_key({*code, mods.modifiers, KeyEventKind::Press, mods.state}, out);
  } else {
    restart(byte, out);
  }
}

void InputDecoder::string(unsigned char byte, std::vector<DecodedInput>&) {
  if (byte == ESC) {
    state_ = State::StringEscape;
  } else if (byte == 0x07 || byte == 0x18 || byte == 0x1A) {
    state_ = State::Ground;
  } else {
    string_empty_ = false;
  }
}

void InputDecoder::string_escape(unsigned char byte, std::vector<DecodedInput>& out) {
  state_ = State::Ground;
  if (byte != '\\') {
    state_ = State::Escape;  // an ESC that is not ST ends the string and starts a sequence
    escape(byte, out);
  }
}

std::size_t InputDecoder::paste(std::string_view bytes, std::vector<DecodedInput>& out) {
  auto append = [this](std::string_view run) {
    std::size_t room = MAX_PASTE - std::min(MAX_PASTE, paste_.size());
    paste_.append(run.substr(0, room));
  };
  std::size_t i = 0;
  while (i < bytes.size()) {
    if (paste_match_ == 0) {
      // The text up to the next ESC goes in one run.
      const std::size_t esc = bytes.find(PASTE_END[0], i);
      append(bytes.substr(i, esc == std::string_view::npos ? std::string_view::npos : esc - i));
      if (esc == std::string_view::npos) return bytes.size();
      paste_match_ = 1;
      i = esc + 1;
      continue;
    }
    // Within a possible end marker, which may go on in the next feed.
    const char byte = bytes[i++];
    if (byte == PASTE_END[paste_match_]) {
      if (++paste_match_ == PASTE_END.size()) {
        state_ = State::Ground;
        paste_match_ = 0;
        push(out, PasteEvent{normalize_paste(std::move(paste_))});
        paste_ = std::string();
        return i;
      }
      continue;
    }
    // Not the marker: what matched is text, and this byte starts afresh.
    append(PASTE_END.substr(0, paste_match_));
    paste_match_ = 0;
    --i;
  }
  return i;
}

void InputDecoder::x10_mouse(unsigned char byte, std::vector<DecodedInput>& out) {
  x10_.push_back(static_cast<char>(byte));
  if (x10_.size() < 3) return;
  state_ = State::Ground;
  auto value = [&](std::size_t i) { return std::uint32_t{static_cast<unsigned char>(x10_[i])}; };
  if (value(0) < 32 || value(1) < 32 || value(2) < 32) return;
  if (auto m = mouse_event(value(0) - 32, value(1) - 32, value(2) - 32, false)) push(out, *m);
}

}  // namespace vantok::render
