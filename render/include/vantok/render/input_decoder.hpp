#pragma once
// Turns the bytes a terminal sends into input events and terminal replies.
// Bytes may arrive split anywhere; a sequence that is still incomplete is
// kept until more bytes arrive or the escape timeout says it never will.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "vantok/render/input_event.hpp"

namespace vantok::render {

// Replies to queries the terminal layer sends. They are never events: the
// layer hands a reply to the query waiting for it and drops the others.
struct CursorPositionReply {
  std::uint16_t column = 0;  // 0-based
  std::uint16_t row = 0;     // 0-based
  friend constexpr bool operator==(const CursorPositionReply&, const CursorPositionReply&) = default;
};
struct KeyboardFlagsReply {
  std::uint16_t flags = 0;
  friend constexpr bool operator==(const KeyboardFlagsReply&, const KeyboardFlagsReply&) = default;
};
struct DeviceAttributesReply {
  friend constexpr bool operator==(DeviceAttributesReply, DeviceAttributesReply) = default;
};

using TerminalReply = std::variant<CursorPositionReply, KeyboardFlagsReply, DeviceAttributesReply>;
using DecodedInput = std::variant<Event, TerminalReply>;

class InputDecoder {
 public:
  // How long an escape prefix may wait for the rest of its sequence before
  // it counts as the keys it is made of (a lone Esc, Alt+[).
  static constexpr std::chrono::milliseconds ESCAPE_TIMEOUT{50};
  // Pasted text beyond this many bytes is dropped.
  static constexpr std::size_t MAX_PASTE = std::size_t{16} << 20;

  void feed(std::string_view bytes, std::vector<DecodedInput>& out);
  // True while the bytes seen last end in an escape prefix that the escape
  // timeout has to settle.
  bool awaiting_timeout() const;
  // The escape timeout has passed: settles what `awaiting_timeout` waits for.
  void timeout(std::vector<DecodedInput>& out);
  // True between a paste's start marker and its end marker.
  bool inside_paste() const { return state_ == State::Paste; }
  // A key reported pressed in an escape sequence has not been reported
  // released yet. With the keyboard protocol's event types on, such a key
  // may still owe its release; a key typed as plain text never has one.
  bool keys_down() const { return !keys_down_.empty() || keys_down_uncounted_; }

  // While set, `CSI row;column R` is a cursor position reply even where it
  // could be Shift+F3 and the like; the first such reply clears it.
  void expect_cursor_position(bool expected = true) { expect_cursor_position_ = expected; }

 private:
  enum class State : std::uint8_t { Ground, Utf8, Escape, Csi, Ss3, String, StringEscape, Paste, X10Mouse };

  void ground(unsigned char byte, std::vector<DecodedInput>& out);
  void escape(unsigned char byte, std::vector<DecodedInput>& out);
  void csi(unsigned char byte, std::vector<DecodedInput>& out);
  void ss3(unsigned char byte, std::vector<DecodedInput>& out);
  void string(unsigned char byte, std::vector<DecodedInput>& out);
  void string_escape(unsigned char byte, std::vector<DecodedInput>& out);
  // Takes a paste's text up to its end marker in runs; how many bytes of
  // `bytes` it used.
  std::size_t paste(std::string_view bytes, std::vector<DecodedInput>& out);
  void utf8(unsigned char byte, std::vector<DecodedInput>& out);
  void x10_mouse(unsigned char byte, std::vector<DecodedInput>& out);

  void dispatch_csi(unsigned char final_byte, std::vector<DecodedInput>& out);
  void emit_key(KeyEvent key, std::vector<DecodedInput>& out);
  // Emits a key reported in an escape sequence, keeping `keys_down` with it.
  void emit_reported_key(KeyEvent key, std::vector<DecodedInput>& out);
  void start_utf8(unsigned char lead);
  void restart(unsigned char byte, std::vector<DecodedInput>& out);

  State state_ = State::Ground;
  bool alt_ = false;               // ESC before a key: Alt
  std::string sequence_;           // parameters and intermediates of a CSI or SS3 sequence
  bool overflow_ = false;          // the sequence outgrew its buffer: drop it at its end
  unsigned char introducer_ = 0;   // the byte after ESC that opened a string
  bool string_empty_ = true;
  std::string utf8_;
  std::size_t utf8_needed_ = 0;
  std::string paste_;
  std::size_t paste_match_ = 0;    // bytes of the paste terminator matched so far
  std::string x10_;
  bool expect_cursor_position_ = false;
  // Keys down, by base key; a terminal reporting more presses than this
  // without releases counts as holding keys for good.
  static constexpr std::size_t MAX_KEYS_DOWN = 16;
  std::vector<KeyCode> keys_down_;
  bool keys_down_uncounted_ = false;
};

}  // namespace vantok::render
