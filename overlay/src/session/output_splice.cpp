#include "vantok/overlay/output_splice.hpp"

#include <fmt/format.h>

#include "session/session_modes.hpp"

namespace vantok::overlay {

void OutputSplice::copy_to(std::size_t at) {
  if (at > cursor) output.append(chunk.substr(cursor, at - cursor));
  cursor = at;
}

void OutputSplice::finish() { copy_to(chunk.size()); }

void OutputSplice::cut(std::size_t at, const OutputScanner& scanner, CutPoint point) {
  switch (point.kind) {
    case CutPoint::Clear:
      copy_to(at);
      output += kClear;
      clear_points.push_back(at);
      return;
    case CutPoint::MouseModes:
      if (capture) write_mouse_modes(at, scanner);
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
  if (encoding != 0) output += fmt::format("\x1b[?{}h", encoding);
  if (mode != 0) output += fmt::format("\x1b[?{}h", mode);
}

}  // namespace vantok::overlay
