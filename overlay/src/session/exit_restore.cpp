#include "vantok/overlay/exit_restore.hpp"

#include "vantok/render/cell_output.hpp"
#include "vantok/render/mode_sequence.hpp"

namespace vantok::overlay {
namespace {

void append_keyboard_pop(unsigned count, std::string& out) {
  if (count == 0) return;
  out += "\x1b[<";
  out += std::to_string(count);
  out += 'u';
}

}  // namespace

void append_exit_restore(const ExitRestore& s, std::string_view exit_bytes, std::string& out) {
  auto reset_if = [&](std::uint16_t setting, std::string_view bytes) {
    if (s.settings_changed & setting) out += bytes;
  };
  // CAN first: it cancels a sequence the child left unfinished.
  out += '\x18';
  out += render::command::END_SYNCHRONIZED_UPDATE;
  out += "\x1b[?1000l\x1b[?1002l\x1b[?1003l\x1b[?1006l\x1b[?1016l";
  reset_if(X10Mouse, "\x1b[?9l");
  reset_if(HighlightMouse, "\x1b[?1001l");
  reset_if(Utf8Mouse, "\x1b[?1005l");
  reset_if(UrxvtMouse, "\x1b[?1015l");
  out += "\x1b[?9001l";
  out += render::mode_sequence::FOCUS_OFF;
  out += exit_bytes;
  if (s.view_shown) out += render::mode_sequence::SHOW_CURSOR;
  if (s.view_shown || s.host_alternate || s.child_alternate) {
    // A terminal keeps a keyboard stack per screen: the entries pushed on the
    // alternate one go while it is still shown.
    const unsigned primary = s.keyboard_pushes[0], alternate = s.keyboard_pushes[1];
    append_keyboard_pop(s.host_alternate ? primary + alternate : s.child_alternate ? alternate : 0, out);
    // The user's own screen comes back with its own cursor, homing this one
    // costs nothing.
    if (s.host_alternate) reset_if(OriginMode, "\x1b[?6l");
    out += render::mode_sequence::LEAVE_ALT_SCREEN;
  }
  // What a child ended by the hot key may have left set.
  out += render::mode_sequence::SHOW_CURSOR;
  out += render::mode_sequence::BRACKETED_PASTE_OFF;
  out += "\x1b[?1l\x1b>\x1b[4l\x1b[?7h\x0f\x1b(B\x1b" "7\x1b[r\x1b" "8";
  // DECRC brings origin mode back, so it goes after; its reset homes the
  // cursor, which goes back where it stood.
  if (!s.host_alternate && (s.settings_changed & OriginMode)) {
    out += "\x1b[?6l";
    if (s.cursor_row != 0 && s.cursor_column != 0) {
      out += "\x1b[";
      out += std::to_string(s.cursor_row);
      out += ';';
      out += std::to_string(s.cursor_column);
      out += 'H';
    }
  }
  for (std::uint8_t i = 0; i < s.title_pushes; ++i) out += "\x1b[23t";
  if (!s.host_alternate) append_keyboard_pop(s.keyboard_pushes[0], out);
  reset_if(KeyboardProtocol, "\x1b[=0;1u");
  reset_if(ModifiedKeys, "\x1b[>4;0m");
  reset_if(AlternateScroll, "\x1b[?1007l");
  reset_if(ReverseVideo, "\x1b[?5l");
  reset_if(LeftRightMargins, "\x1b[?69l");
  reset_if(CursorBlink, "\x1b[?12l");
  reset_if(PaletteColours, "\x1b]104\x1b\\");
  reset_if(ForegroundColour, "\x1b]110\x1b\\");
  reset_if(BackgroundColour, "\x1b]111\x1b\\");
  reset_if(CursorColour, "\x1b]112\x1b\\");
  reset_if(CursorShape, "\x1b[0 q");
  // The alternate screen's exit and DECRC bring back a pen the child saved.
  out += render::command::SGR_RESET;
  if (s.fresh_line) out += "\r\n";
}

}  // namespace vantok::overlay
