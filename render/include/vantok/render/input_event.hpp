#pragma once
// Terminal input events: what the terminal layer decodes from the bytes the
// terminal sends and what the event loop hands to applications.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace vantok::render {

// A set of modifier bits. The values are those of the progressive keyboard
// protocol's modifier parameter minus one, so decoding is a subtraction.
struct KeyModifiers {
  static constexpr std::uint8_t NONE = 0;
  static constexpr std::uint8_t SHIFT = 1;
  static constexpr std::uint8_t ALT = 2;
  static constexpr std::uint8_t CONTROL = 4;
  static constexpr std::uint8_t SUPER = 8;
  static constexpr std::uint8_t HYPER = 16;
  static constexpr std::uint8_t META = 32;

  std::uint8_t bits = NONE;

  constexpr bool contains(std::uint8_t flags) const { return (bits & flags) == flags; }
  constexpr bool empty() const { return bits == NONE; }
  friend constexpr KeyModifiers operator|(KeyModifiers a, KeyModifiers b) { return {std::uint8_t(a.bits | b.bits)}; }
  friend constexpr bool operator==(KeyModifiers, KeyModifiers) = default;
};

enum class KeyEventKind : std::uint8_t { Press, Repeat, Release };

// Lock and keypad state carried by a key event; never part of key identity.
struct KeyEventState {
  static constexpr std::uint8_t NONE = 0;
  static constexpr std::uint8_t KEYPAD = 1;
  static constexpr std::uint8_t CAPS_LOCK = 2;
  static constexpr std::uint8_t NUM_LOCK = 4;

  std::uint8_t bits = NONE;
  friend constexpr bool operator==(KeyEventState, KeyEventState) = default;
};

enum class MediaKeyCode : std::uint8_t {
  Play, Pause, PlayPause, Reverse, Stop, FastForward, Rewind, TrackNext, TrackPrevious, Record,
  LowerVolume, RaiseVolume, MuteVolume,
};

enum class ModifierKeyCode : std::uint8_t {
  LeftShift, LeftControl, LeftAlt, LeftSuper, LeftHyper, LeftMeta,
  RightShift, RightControl, RightAlt, RightSuper, RightHyper, RightMeta,
  IsoLevel3Shift, IsoLevel5Shift,
};

// Which key: a named key, or a key with a payload (function key number,
// character, media key, modifier key). Two codes are the same key when kind
// and payload are equal.
class KeyCode {
 public:
  enum class Kind : std::uint8_t {
    Backspace, Enter, Left, Right, Up, Down, Home, End, PageUp, PageDown, Tab, Delete, Insert,
    Function, Char, Null, Esc, CapsLock, ScrollLock, NumLock, PrintScreen, Pause, Menu, KeypadBegin,
    Media, Modifier,
  };

  constexpr KeyCode(Kind kind) : kind_(kind) {}  // NOLINT: named keys convert implicitly
  static constexpr KeyCode function(std::uint8_t number) { return KeyCode(Kind::Function, number); }
  static constexpr KeyCode character(char32_t c) { return KeyCode(Kind::Char, c); }
  static constexpr KeyCode media(MediaKeyCode m) { return KeyCode(Kind::Media, static_cast<char32_t>(m)); }
  static constexpr KeyCode modifier(ModifierKeyCode m) { return KeyCode(Kind::Modifier, static_cast<char32_t>(m)); }

  constexpr Kind kind() const { return kind_; }
  constexpr bool is(Kind kind) const { return kind_ == kind; }
  constexpr std::uint8_t function_number() const { return static_cast<std::uint8_t>(payload_); }
  constexpr char32_t character() const { return payload_; }
  constexpr MediaKeyCode media() const { return static_cast<MediaKeyCode>(payload_); }
  constexpr ModifierKeyCode modifier() const { return static_cast<ModifierKeyCode>(payload_); }

  friend constexpr bool operator==(KeyCode, KeyCode) = default;

 private:
  constexpr KeyCode(Kind kind, char32_t payload) : kind_(kind), payload_(payload) {}
  Kind kind_;
  char32_t payload_ = 0;
};

struct KeyEvent {
  KeyCode code;
  KeyModifiers modifiers;
  KeyEventKind kind = KeyEventKind::Press;
  KeyEventState state;
  // The unshifted key, where the terminal reports it beside a shifted `code`
  // (Shift+/ as `?` on `/`). A release names `?` or `/` by whether Shift is
  // still down, so a key held down is known by base_key().
  std::optional<KeyCode> base = std::nullopt;

  constexpr KeyCode base_key() const { return base.value_or(code); }
  friend constexpr bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

enum class MouseButton : std::uint8_t { Left, Right, Middle };

enum class MouseEventKind : std::uint8_t { Press, Release, Drag, Move, ScrollUp, ScrollDown, ScrollLeft, ScrollRight };

// A mouse report; `button` matters for press, release and drag. Column and
// row are 0-based cells.
struct MouseEvent {
  MouseEventKind kind;
  MouseButton button = MouseButton::Left;
  std::uint16_t column = 0;
  std::uint16_t row = 0;
  KeyModifiers modifiers;
  friend constexpr bool operator==(const MouseEvent&, const MouseEvent&) = default;
};

struct ResizeEvent {
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  friend constexpr bool operator==(const ResizeEvent&, const ResizeEvent&) = default;
};

struct FocusGained {
  friend constexpr bool operator==(FocusGained, FocusGained) = default;
};
struct FocusLost {
  friend constexpr bool operator==(FocusLost, FocusLost) = default;
};

struct PasteEvent {
  std::string text;
  friend bool operator==(const PasteEvent&, const PasteEvent&) = default;
};

using Event = std::variant<KeyEvent, MouseEvent, ResizeEvent, FocusGained, FocusLost, PasteEvent>;

// A key with its modifiers, as bindings and the exit key name one.
struct KeyCombination {
  KeyCode code;
  KeyModifiers modifiers;
  friend constexpr bool operator==(const KeyCombination&, const KeyCombination&) = default;
};

// A key press without state flags, the form bindings and exit keys are written in.
constexpr KeyEvent key_press(KeyCode code, KeyModifiers modifiers = {}) { return {code, modifiers, KeyEventKind::Press, {}}; }

}  // namespace vantok::render
