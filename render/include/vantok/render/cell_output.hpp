#pragma once
// Cells as terminal bytes: the command set the frame writers use, the SGR
// state the terminal is known to be in, and the writer of one cell, which
// sends only the SGR change from that state before the glyph.

#include <cstdint>
#include <optional>
#include <string_view>

#include "vantok/render/cell.hpp"
#include "vantok/render/mode_sequence.hpp"
#include "vantok/render/style.hpp"
#include "vantok/render/terminal_writer.hpp"

namespace vantok::render {

// The exact bytes of every command. Coordinates are 0-based and go out
// 1-based in unsigned 16-bit arithmetic.
namespace command {

inline constexpr std::string_view SGR_RESET = "\x1b[0m";
inline constexpr std::string_view BEGIN_SYNCHRONIZED_UPDATE = "\x1b[?2026h";
inline constexpr std::string_view END_SYNCHRONIZED_UPDATE = "\x1b[?2026l";
// Cancels a graphics command cut off in the middle: CAN, ESC, backslash.
inline constexpr std::string_view CANCEL_GRAPHICS = "\x18\x1b\\";
inline constexpr std::string_view SAVE_CURSOR = "\x1b" "7";
inline constexpr std::string_view RESTORE_CURSOR = "\x1b" "8";

inline void carriage_return(TerminalWriter& out) { out.put('\r'); }
inline void line_feed(TerminalWriter& out) { out.put('\n'); }
inline void new_line(TerminalWriter& out) { out.write("\r\n"); }
void move_to(TerminalWriter& out, std::uint16_t column, std::uint16_t row);  // ESC[{r+1};{c+1}H
void move_to_column(TerminalWriter& out, std::uint16_t column);               // ESC[{c+1}G
void move_down(TerminalWriter& out, std::uint16_t lines);                     // ESC[{n}E
void move_up(TerminalWriter& out, std::uint16_t lines);                       // ESC[{n}F
inline void erase_line(TerminalWriter& out) { out.write("\x1b[2K"); }
inline void erase_screen(TerminalWriter& out) { out.write(mode_sequence::CLEAR_SCREEN); }
inline void save_cursor(TerminalWriter& out) { out.write(SAVE_CURSOR); }
inline void restore_cursor(TerminalWriter& out) { out.write(RESTORE_CURSOR); }
inline void sgr_reset(TerminalWriter& out) { out.write(SGR_RESET); }
inline void begin_synchronized_update(TerminalWriter& out) { out.write(BEGIN_SYNCHRONIZED_UPDATE); }
inline void end_synchronized_update(TerminalWriter& out) { out.write(END_SYNCHRONIZED_UPDATE); }
inline void cancel_graphics(TerminalWriter& out) { out.write(CANCEL_GRAPHICS); }
inline void string_terminator(TerminalWriter& out) { out.write("\x1b\\"); }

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
