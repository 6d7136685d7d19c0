#include "vantok/overlay/output_compose.hpp"

namespace vantok::overlay {

FilterResult filter_output(OutputScanner& scanner, std::string& output, bool capture, bool force,
                           std::string& filtered, std::vector<SyncPatch>& patches) {
  patches.clear();
  OutputSplice splice;
  splice.output = std::move(filtered);
  splice.chunk = output;
  splice.patches = std::move(patches);
  splice.capture = capture;
  splice.force = force;
  splice.child_mouse_active = scanner.mouse_mode != 0 || scanner.alternate;
  FilterResult result;
  result.bell = scanner.scan_with_cuts(output, splice);
  splice.finish();
  filtered = std::move(splice.output);
  patches = std::move(splice.patches);
  // The last point first, so earlier indices stay valid.
  for (auto it = splice.clear_points.rbegin(); it != splice.clear_points.rend(); ++it) {
    output.insert(*it, OutputSplice::kClear);
  }
  result.unpatched = splice.sync_end_unpatched;
  return result;
}

void write_overlay(std::string_view bytes, bool insert_mode, std::string& out) {
  if (bytes.empty()) return;
  // DECRC puts the child's character sets and origin mode back.
  out += "\x1b" "7\x0f\x1b(B\x1b[?6l\x1b[4l";
  out += bytes;
  out += "\x1b" "8";
  if (insert_mode) out += "\x1b[4h";
}

void write_patched(std::string_view filtered, std::span<const SyncPatch> patches, std::string& out) {
  std::size_t from = 0;
  for (const auto& p : patches) {
    out += filtered.substr(from, p.out_start - from);
    if (p.replacement) out += *p.replacement;
    from = p.out_end;
  }
  out += filtered.substr(from);
}

void compose_output(std::string_view clear_bytes, std::string_view filtered, std::span<const SyncPatch> patches,
                    std::string_view tick_bytes, ComposeMode mode, bool insert_mode, std::string& out) {
  auto bracket = [&](std::string_view bytes) {
    out += "\x1b[?2026h";
    write_overlay(bytes, insert_mode, out);
    out += "\x1b[?2026l";
  };
  switch (mode) {
    case ComposeMode::Wrapped:
      if (clear_bytes.empty() && tick_bytes.empty()) {
        out += filtered;
        return;
      }
      out += "\x1b[?2026h";
      write_overlay(clear_bytes, insert_mode, out);
      write_patched(filtered, patches, out);
      write_overlay(tick_bytes, insert_mode, out);
      out += "\x1b[?2026l";
      return;
    case ComposeMode::InsideChild:
      write_patched(filtered, patches, out);
      write_overlay(tick_bytes, insert_mode, out);
      out += "\x1b[?2026l";
      return;
    case ComposeMode::Separate:
      if (!clear_bytes.empty()) bracket(clear_bytes);
      out += filtered;
      if (!tick_bytes.empty()) bracket(tick_bytes);
      return;
  }
}

namespace {

void append_keyboard_pop(unsigned count, std::string& out) {
  if (count == 0) return;
  out += "\x1b[<";
  out += std::to_string(count);
  out += 'u';
}

}  // namespace

void append_exit_restore(const ExitRestore& s, std::string& out) {
  auto reset_if = [&](std::uint16_t setting, std::string_view bytes) {
    if (s.settings_changed & setting) out += bytes;
  };
  out += "\x18\x1b[?2026l\x1b[?1000l\x1b[?1002l\x1b[?1003l\x1b[?1006l\x1b[?1016l";
  reset_if(X10Mouse, "\x1b[?9l");
  reset_if(HighlightMouse, "\x1b[?1001l");
  reset_if(Utf8Mouse, "\x1b[?1005l");
  reset_if(UrxvtMouse, "\x1b[?1015l");
  out += "\x1b[?9001l\x1b[?1004l";
  out += s.exit_bytes;
  if (s.view_shown) out += "\x1b[?25h";
  if (s.view_shown || s.host_alternate || s.child_alternate) {
    // A terminal keeps a keyboard stack per screen: the entries pushed on the
    // alternate one go while it is still shown.
    const unsigned primary = s.keyboard_pushes[0], alternate = s.keyboard_pushes[1];
    append_keyboard_pop(s.host_alternate ? primary + alternate : s.child_alternate ? alternate : 0, out);
    // The user's own screen comes back with its own cursor, homing this one
    // costs nothing.
    if (s.host_alternate) reset_if(OriginMode, "\x1b[?6l");
    out += "\x1b[?1049l";
  }
  // What a child ended by the hot key may have left set.
  out += "\x1b[?25h\x1b[?2004l\x1b[?1l\x1b>\x1b[4l\x1b[?7h\x0f\x1b(B\x1b" "7\x1b[r\x1b" "8";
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
  if (s.keyboard_modes & 1) out += "\x1b[=0;1u";
  if (s.keyboard_modes & 2) out += "\x1b[>4;0m";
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
  out += "\x1b[0m";
  if (s.fresh_line) out += "\r\n";
}

}  // namespace vantok::overlay
