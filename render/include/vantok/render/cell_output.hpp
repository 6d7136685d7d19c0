#pragma once
// Cells as terminal bytes: the command set the frame writers use, the SGR
// state the terminal is known to be in, and the writer of one cell, which
// sends only the SGR change from that state before the glyph.

#include <cstdint>
#include <optional>
#include <string_view>

#include "vantok/render/command_sink.hpp"
#include "vantok/render/control_sequence.hpp"
#include "vantok/render/cell.hpp"
#include "vantok/render/mode_sequence.hpp"
#include "vantok/render/style.hpp"
#include "vantok/render/terminal_writer.hpp"

namespace vantok::render {

// The exact bytes of every command, written into any byte sink. Coordinates
// are 0-based and go out 1-based in unsigned 16-bit arithmetic.
namespace command {

inline constexpr std::string_view SGR_RESET = "\x1b[0m";
// The same reset with its parameter left at the default.
inline constexpr std::string_view SGR_RESET_SHORT = "\x1b[m";
inline constexpr std::string_view DEFAULT_BACKGROUND = "\x1b[49m";
inline constexpr std::string_view BEGIN_SYNCHRONIZED_UPDATE = "\x1b[?2026h";
inline constexpr std::string_view END_SYNCHRONIZED_UPDATE = "\x1b[?2026l";
// Cancels a graphics command cut off in the middle: CAN, ESC, backslash.
inline constexpr std::string_view CANCEL_GRAPHICS = "\x18\x1b\\";
// Ends whatever string or sequence a program left open, printing nothing,
// as xterm and kitty were seen to read it. SUB: xterm cancels whatever it is
// in, kitty drops a sequence and an APC's command but reads a string on.
// ESC ESC: kitty drops a DCS at an ESC and takes the next byte as the
// escape's final; elsewhere the pair ends in no sequence. The UTF-8 ST ends
// kitty's strings (xterm skips it); CAN ends xterm's escape; ESC \ ends a
// string in any other terminal.
inline constexpr std::string_view END_ANY_STRING = "\x1a\x1b\x1b\xc2\x9c\x18\x1b\\";
inline constexpr std::string_view SAVE_CURSOR = "\x1b" "7";
inline constexpr std::string_view RESTORE_CURSOR = "\x1b" "8";
inline constexpr std::string_view CURSOR_HOME = "\x1b[H";
// ASCII into G1, G2 and G3: whatever a shift or single shift picks, 7-bit
// text shows as itself and UTF-8 decodes (xterm reads bytes past 0x7F
// through GR while a graphic set stands there).
inline constexpr std::string_view ASCII_G1_TO_G3 = "\x1b)B\x1b*B\x1b+B";
// One cell, the count left at its default.
inline constexpr std::string_view ERASE_CHARACTER = "\x1b[X";

template <CommandSink Out>
constexpr void carriage_return(Out& out) { append_bytes(out, "\r"); }
template <CommandSink Out>
constexpr void line_feed(Out& out) { append_bytes(out, "\n"); }
template <CommandSink Out>
constexpr void new_line(Out& out) { append_bytes(out, "\r\n"); }

// ESC [ {marker} {n} {final}: one numeric parameter.
template <CommandSink Out>
constexpr void csi_number(Out& out, std::string_view marker, std::uint32_t n, std::string_view final_bytes) {
  append_bytes(out, CSI);
  if (!marker.empty()) append_bytes(out, marker);
  append_decimal(out, n);
  append_bytes(out, final_bytes);
}
template <CommandSink Out>
constexpr void csi_number(Out& out, std::uint32_t n, char final_byte) {
  csi_number(out, "", n, std::string_view(&final_byte, 1));
}
// ESC [ {marker} {a} ; {b} {final}: two numeric parameters.
template <CommandSink Out>
constexpr void csi_numbers(Out& out, std::string_view marker, std::uint32_t a, std::uint32_t b,
                           std::string_view final_bytes) {
  csi_number(out, marker, a, ";");
  append_decimal(out, b);
  append_bytes(out, final_bytes);
}

// ESC[{r+1};{c+1}H
template <CommandSink Out>
constexpr void move_to(Out& out, std::uint16_t column, std::uint16_t row) {
  csi_numbers(out, "", static_cast<std::uint16_t>(row + 1), static_cast<std::uint16_t>(column + 1), "H");
}
// ESC[{c+1}G
template <CommandSink Out>
constexpr void move_to_column(Out& out, std::uint16_t column) {
  csi_number(out, static_cast<std::uint16_t>(column + 1), 'G');
}
// ESC[{n}E (CNL): n lines down, to the first column.
template <CommandSink Out>
constexpr void next_line(Out& out, std::uint16_t lines) { csi_number(out, lines, 'E'); }
// ESC[{n}F (CPL): n lines up, to the first column.
template <CommandSink Out>
constexpr void previous_line(Out& out, std::uint16_t lines) { csi_number(out, lines, 'F'); }
// ESC[{n}X
template <CommandSink Out>
constexpr void erase_characters(Out& out, std::uint16_t count) { csi_number(out, count, 'X'); }
template <CommandSink Out>
constexpr void erase_line(Out& out) { append_bytes(out, "\x1b[2K"); }
template <CommandSink Out>
constexpr void erase_screen(Out& out) { append_bytes(out, mode_sequence::CLEAR_SCREEN); }
// OSC 133;A;k=s ST: a prompt goes on on the cursor's line. A terminal that
// knows it erases from that line down when it is resized, for its owner to
// draw again, instead of rewrapping the lines or pushing them into its
// scrollback. As a secondary prompt it is no stop for kitty's jumps from
// prompt to prompt and no end of a command's output (measured).
template <CommandSink Out>
constexpr void mark_redrawn_lines(Out& out) { append_bytes(out, "\x1b]133;A;k=s\x1b\\"); }
// OSC 133;C ST: output starts on the cursor's line; the lines above stay.
template <CommandSink Out>
constexpr void mark_kept_lines(Out& out) { append_bytes(out, "\x1b]133;C\x1b\\"); }
// ESC[J: from the cursor to the end of the screen.
template <CommandSink Out>
constexpr void erase_below(Out& out) { append_bytes(out, "\x1b[J"); }
// ESC[{top+1};{bottom+1}r: the scrolling region, rows 0-based and inclusive.
template <CommandSink Out>
constexpr void set_scroll_region(Out& out, std::uint16_t top, std::uint16_t bottom) {
  csi_numbers(out, "", static_cast<std::uint16_t>(top + 1), static_cast<std::uint16_t>(bottom + 1), "r");
}
// ESC[{n}h or ESC[{n}l
template <CommandSink Out>
constexpr void set_mode(Out& out, std::uint32_t mode, bool on) { csi_number(out, "", mode, on ? "h" : "l"); }
// ESC[?{n}h or ESC[?{n}l
template <CommandSink Out>
constexpr void set_private_mode(Out& out, std::uint32_t mode, bool on) {
  csi_number(out, "?", mode, on ? "h" : "l");
}
// ESC[<{n}u: takes `count` entries off the keyboard's stack.
template <CommandSink Out>
constexpr void keyboard_pop(Out& out, std::uint32_t count) { csi_number(out, "<", count, "u"); }
// ESC[?{mode};{state}$y: a terminal's answer to a query for a private mode,
// for a program that answers in its place.
template <CommandSink Out>
constexpr void report_private_mode(Out& out, std::uint32_t mode, std::uint32_t state) {
  csi_numbers(out, "?", mode, state, "$y");
}
// ESC {intermediate} {final}: a character set into G0 to G3, named by the
// intermediate ('(' ')' '*' '+' for a 94-character set, '-' '.' '/' for a
// 96-character one into G1 to G3) and the set's final byte.
template <CommandSink Out>
constexpr void designate_charset(Out& out, char intermediate, char final_byte) {
  const char bytes[] = {'\x1b', intermediate, final_byte};
  append_bytes(out, std::string_view(bytes, 3));
}
// Which of G0 to G3 the 7-bit characters come from: SI, SO, LS2 (ESC n),
// LS3 (ESC o).
template <CommandSink Out>
constexpr void locking_shift(Out& out, unsigned set) {
  constexpr std::string_view kShifts[] = {"\x0f", "\x0e", "\x1bn", "\x1bo"};
  append_bytes(out, kShifts[set & 3]);
}
// Which of G1 to G3 the 8-bit characters come from: LS1R (ESC ~), LS2R
// (ESC }), LS3R (ESC |).
template <CommandSink Out>
constexpr void locking_shift_right(Out& out, unsigned set) {
  constexpr std::string_view kShifts[] = {"\x1b}", "\x1b~", "\x1b}", "\x1b|"};
  append_bytes(out, kShifts[set & 3]);
}
// ESC # {form}: the cursor's line as the top ('3') or bottom ('4') half of
// double height, single width ('5') or double width ('6').
template <CommandSink Out>
constexpr void set_line_size(Out& out, char form) {
  const char bytes[] = {'\x1b', '#', form};
  append_bytes(out, std::string_view(bytes, 3));
}
// The next character alone from G2 (SS2, ESC N) or G3 (SS3, ESC O).
template <CommandSink Out>
constexpr void single_shift(Out& out, unsigned set) { append_bytes(out, set == 3 ? "\x1bO" : "\x1bN"); }
template <CommandSink Out>
constexpr void save_cursor(Out& out) { append_bytes(out, SAVE_CURSOR); }
// ESC[6n: the terminal answers where the cursor stands.
template <CommandSink Out>
constexpr void report_cursor_position(Out& out) { append_bytes(out, "\x1b[6n"); }
template <CommandSink Out>
constexpr void restore_cursor(Out& out) { append_bytes(out, RESTORE_CURSOR); }
template <CommandSink Out>
constexpr void sgr_reset(Out& out) { append_bytes(out, SGR_RESET); }
// DECRC, then from the saved cursor's line `saved` of an inline frame to its
// line `line`, at the first column when the cursor moved.
template <CommandSink Out>
constexpr void restore_to_line(Out& out, std::uint16_t saved, std::uint16_t line) {
  restore_cursor(out);
  if (line < saved) previous_line(out, static_cast<std::uint16_t>(saved - line));
  if (line > saved) next_line(out, static_cast<std::uint16_t>(line - saved));
}
template <CommandSink Out>
constexpr void begin_synchronized_update(Out& out) { append_bytes(out, BEGIN_SYNCHRONIZED_UPDATE); }
template <CommandSink Out>
constexpr void end_synchronized_update(Out& out) { append_bytes(out, END_SYNCHRONIZED_UPDATE); }
template <CommandSink Out>
constexpr void cancel_graphics(Out& out) { append_bytes(out, CANCEL_GRAPHICS); }
template <CommandSink Out>
constexpr void string_terminator(Out& out) { append_bytes(out, "\x1b\\"); }

}  // namespace command

// The colours and attributes the terminal applies to the next glyph.
struct SgrState {
  std::optional<Color> foreground;  // none: the terminal's default
  std::optional<Color> background;
  Attributes attributes;  // switched on since the last SGR reset

  friend bool operator==(const SgrState&, const SgrState&) = default;
};

// Where the cursor stands after the last glyph, when that is known.
struct ExpectedCursor {
  bool valid = false;
  std::uint16_t x = 0;
  std::uint16_t y = 0;

  bool is_at(std::uint16_t cx, std::uint16_t cy) const { return valid && x == cx && y == cy; }
  // After a glyph of `width` columns at (gx, gy): known only when the glyph
  // is one column wide and the next column is still inside the buffer.
  void advance_past(std::uint16_t gx, std::uint16_t gy, std::size_t width, std::uint16_t buffer_width);
};

// Whether colour commands are written at all: not when NO_COLOR holds a
// non-empty value. Read once per process.
bool colors_enabled();

// The columns a cell's content covers on the terminal: its width at column 0
// with tab width 4 and without East-Asian wide characters, whatever the
// buffer's own metrics are.
std::size_t output_width(const Stylized& content);

// Writes one cell: SGR reset and attributes when they change, then the
// colours that changed, then the glyph. Content of width 0 writes nothing.
// With `colors` off no colour command is written and the colour state stays.
// Control characters never reach the terminal: they go out as U+FFFD.
// Returns the columns the glyph covers (0 when nothing was written).
std::size_t write_cell(SgrState& state, const Stylized& content, TerminalWriter& out, bool colors = true);
// The same for content whose `output_width` the caller already has.
void write_measured_cell(SgrState& state, const Stylized& content, std::size_t width, TerminalWriter& out,
                         bool colors);

}  // namespace vantok::render
