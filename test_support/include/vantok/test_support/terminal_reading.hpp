#pragma once
// How a real terminal reads a program's bytes where terminals differ, turned
// into plain 7-bit sequences a simple tracker (or libvterm) reads alike:
// every string closed by ESC \ or dropped, every CSI's numbers as the
// terminal took them. Written apart from the overlay's scanner, so that a
// test reading a host stream through it checks the scanner, not itself.
//
// xterm: any string (OSC, DCS, APC, PM, SOS) ends at an ESC, which then
//   starts the next sequence; a number saturates at 65535; UTF-8-encoded C1
//   controls are text, and skipped inside an escape sequence or a CSI; a
//   byte that is not UTF-8 there ends the sequence, unread.
// kitty: a DCS ends at an ESC, the other strings keep it; CAN and SUB end
//   no string, nor the escape a DCS's ESC began, where a control acts and
//   the next byte is the final (an ESC ends it); elsewhere a second ESC ends
//   an escape sequence or a CSI and starts nothing, and any other control
//   ends an escape sequence (not a CSI) after acting; 0xC2 0x80 to 0xC2 0x9F
//   are the C1 controls (0xC2 0x9C ends any string); inside a CSI one that ends or opens something
//   (ST, CSI, DCS, SOS, OSC, PM, APC) drops the CSI and opens nothing, the
//   others act and the CSI reads on; a byte that is not UTF-8 is skipped,
//   also inside a sequence; ESC X opens nothing; a number wraps at 32 bits;
//   entering the alternate screen homes the cursor (a CSI H follows the
//   switch).
// tmux: as xterm, but a byte that is not UTF-8 or DEL is skipped inside an
//   escape sequence or a CSI; after an ESC inside a string (not ESC \) a
//   character is skipped; a DCS keeps its ESC, the byte after it and CAN
//   and SUB (measured in a tmux 3.3a pane). Its numbers are written as
//   xterm's: the plain form compares where bytes split.
// xterm: CAN and SUB cancel a sequence or string.
// Both: BEL ends an OSC, CAN and SUB cancel an escape sequence or a CSI,
// bytes that are not UTF-8 are otherwise text.

#include <cstdint>
#include <string>
#include <string_view>

namespace vantok::test_support {

enum class Reading : std::uint8_t { Xterm, Kitty, Tmux };

const char* reading_name(Reading reading);

// Pieces of the plain form any writer of it shares.
// A number read on by one more digit, as the terminal keeps it.
std::uint64_t plain_number(std::uint64_t number, unsigned digit, Reading reading);
// An OSC the terminal acted on: its number as the terminal took it, closed
// by ESC \.
void write_plain_osc(std::string_view payload, Reading reading, std::string& out);
// A DEC private mode set or reset (`sequence`, in plain form) switching
// screens: `alternate` follows it, and kitty's home after entering the
// alternate screen is written.
void switch_plain_screens(std::string_view sequence, bool set, Reading reading, bool& alternate, std::string& out);

class TerminalReading {
 public:
  explicit TerminalReading(Reading reading) : reading_(reading) {}

  // The plain form of `bytes`, appended to `out`; a sequence cut at the end
  // waits for the next call.
  void feed(std::string_view bytes, std::string& out);

 private:
  enum class State : std::uint8_t { Ground, Escape, EscapeIntermediate, Csi, String, StringEscape };
  enum class StringKind : std::uint8_t { Osc, Dcs, Other };

  void byte(unsigned char b, std::string& out);
  // A control, 0x80 to 0x9F, as the terminal takes it.
  void c1(unsigned char b, std::string& out);
  // The same inside a CSI (kitty).
  void c1_in_csi(unsigned char b, std::string& out);
  void escape(unsigned char b, std::string& out);
  void csi(unsigned char b, std::string& out);
  void string(unsigned char b, std::string& out);
  void close_number();
  void end_string(bool applied, std::string& out);

  Reading reading_;
  State state_ = State::Ground;
  StringKind kind_ = StringKind::Other;
  // UTF-8: continuation bytes still expected, and the lead byte.
  int pending_ = 0;
  unsigned char lead_ = 0;
  std::string sequence_utf8_;
  std::string sequence_;  // the plain form of the sequence being read
  std::string payload_;
  std::uint64_t number_ = 0;
  bool in_number_ = false;
  bool alternate_ = false;
};

}  // namespace vantok::test_support
