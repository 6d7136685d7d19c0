#include "vantok/overlay/output_splice.hpp"

#include "session/session_modes.hpp"
#include "vantok/render/cell_output.hpp"

namespace vantok::overlay {

void OutputSplice::copy_to(std::size_t at) {
  if (at > cursor) output.append(chunk.substr(cursor, at - cursor));
  cursor = at;
}

void OutputSplice::finish() { copy_to(chunk.size()); }

void OutputSplice::cut(std::size_t at, const OutputScanner& scanner, CutPoint point) {
  // A terminal in VT52 mode reads no CSI: the child's goes as it came, and
  // one of the session's would print as text.
  if (scanner.vt52 && (point.kind == CutPoint::MouseModes || point.kind == CutPoint::ModeQuery)) return;
  switch (point.kind) {
    case CutPoint::Clear:
      copy_to(at);
      output += kClear;
      clear_points.push_back(at);
      return;
    case CutPoint::MouseModes:
      // Where some terminal is still inside a sequence or a string, the
      // session's modes would join it.
      if (capture && scanner.writable_after_sequence()) write_mouse_modes(at, scanner);
      child_mouse_active = scanner.mouse_mode != 0 || scanner.alternate;
      return;
    case CutPoint::SyncEnd: {
      copy_to(point.start);
      const std::size_t out_start = output.size();
      copy_to(at);
      patches.push_back(SyncPatch{std::move(point.replacement), out_start, output.size()});
      return;
    }
    case CutPoint::SyncEndUnpatchable: sync_end_unpatched = true; return;
    case CutPoint::ModeQuery: answer_mode_query(at, scanner); return;
    default: return;
  }
}

void OutputSplice::write_mouse_modes(std::size_t at, const OutputScanner& scanner) {
  std::uint16_t mode = 1003;
  std::uint16_t encoding = 1006;
  if (force) {
    encoding = scanner.mouse_encoding == 1016 ? 1016 : 1006;
  } else if (scanner.mouse_mode != 0 || scanner.alternate) {
    // The host already reports the way the child asked.
    if (child_mouse_active) return;
    mode = scanner.mouse_mode;
    encoding = scanner.mouse_encoding;
  }
  // The child's own sequence, just before `at`, is forwarded unchanged first.
  copy_to(at);
  append_session_modes_off(session_modes_of(false, true), SessionModeRows::Every, output);
  if (encoding != 0) render::command::set_private_mode(output, encoding, true);
  if (mode != 0) render::command::set_private_mode(output, mode, true);
}

// A query for a mode the terminal keeps for the session would report the
// session's setting: the child gets what it left, and the terminal never
// sees the query.
void OutputSplice::answer_mode_query(std::size_t at, const OutputScanner& scanner) {
  const CsiParams& params = scanner.params;
  // A terminal reads the first parameter only.
  if (params.size() == 0 || !params.params()[0].present || params.params()[0].sub || params.unknown(0)) return;
  const unsigned mode = params.params()[0].value;
  const SessionModeBits screen = host_alternate ? session_option_covers(SessionModeOption::AltScreen, mode) : 0;
  const SessionModeBits mouse = capture ? session_option_covers(SessionModeOption::MouseCapture, mode) : 0;
  // One the terminal itself answers for no other way than a query it does
  // not know (tmux, kitty for some) goes on to it, as does one that cut a
  // sequence or string short: taking it out would join what stood around it.
  if (((screen | mouse) & answered_modes) == 0 || !scanner.sequence_from_ground) return;
  const bool set = screen ? scanner.alternate : scanner.mouse_mode == mode || scanner.mouse_encoding == mode;
  if (scanner.sequence_in_chunk) {
    std::size_t start = scanner.sequence_start;
    // The UTF-8 form of a C1 introducer goes whole.
    if (start > cursor && static_cast<unsigned char>(chunk[start]) == 0x9B && chunk[start - 1] == '\xc2') --start;
    copy_to(start);
  } else {
    // Its start went out with an earlier chunk: a cancel ends it there.
    output += '\x18';
  }
  // Controls inside a sequence act where they stand.
  for (std::size_t i = cursor; i < at; ++i) {
    if (static_cast<unsigned char>(chunk[i]) < 0x20 && chunk[i] != '\x1b') output += chunk[i];
  }
  cursor = at;
  render::command::report_private_mode(replies, mode, set ? 1 : 2);
}

}  // namespace vantok::overlay
