/*
 * Runs a batch of the child's output through the scanner, then joins the result with the overlay's
 * own erase and drawing bytes. filter_output comes first and yields the filtered bytes plus
 * patches, whose offsets index into those bytes. compose_output then sets the order and the
 * synchronized-update brackets by mode.
 */
#include "vantok/overlay/output_compose.hpp"

#include "screen/screen.hpp"
#include "vantok/render/cell_output.hpp"

namespace vantok::overlay {

FilterResult filter_output(OutputScanner& scanner, std::string& output, bool capture, bool force,
                           std::string& filtered, std::vector<SyncPatch>& patches, bool host_alternate,
                           SessionModeBits answered_modes) {
  patches.clear();
  OutputSplice splice;
  // The caller's buffers are moved in and back out below. The splice appends, so `filtered` must
  // arrive empty.
  splice.output = std::move(filtered);
  splice.chunk = output;
  splice.patches = std::move(patches);
  splice.capture = capture;
  splice.force = force;
  splice.host_alternate = host_alternate;
  splice.answered_modes = answered_modes;
  // Taken before the scan: the first mouse cut compares the child's new state with this one.
  splice.child_mouse_active = scanner.mouse_mode != 0 || scanner.alternate;
  FilterResult result;
  result.bell = scanner.scan_with_cuts(output, splice);
  // Copies what follows the last cut; without it that tail would be missing.
  splice.finish();
  filtered = std::move(splice.output);
  patches = std::move(splice.patches);
  // The last point first, so earlier indices stay valid.
  for (auto it = splice.clear_points.rbegin(); it != splice.clear_points.rend(); ++it) {
    // Only after the scan, as the splice's chunk views `output`. With points 3 and 8, inserting at
    // 8 leaves 3 right.
    output.insert(*it, OutputSplice::kClear);
  }
  result.unpatched = splice.sync_end_unpatched;
  result.replies = std::move(splice.replies);
  return result;
}

void write_overlay(std::string_view bytes, bool insert_mode, std::string& out, std::string_view child_state) {
  if (bytes.empty()) return;
  if (!child_state.empty()) {
    out += screen::Screen::kPlainPlacement;
    out += bytes;
    out += child_state;
    return;
  }
  // DECRC puts the child's character sets and origin mode back.
  out += render::command::SAVE_CURSOR;
  out += screen::Screen::kPlainPlacement;
  out += bytes;
  out += render::command::RESTORE_CURSOR;
  // DECRC does not bring insert mode back.
  if (insert_mode) render::command::set_mode(out, 4, true);
}

void write_patched(std::string_view filtered, std::span<const SyncPatch> patches, std::string& out) {
  std::size_t from = 0;
  // Patches must be ascending and disjoint, or the unsigned length wraps. A patch over 5 to 13
  // copies 0 to 5, writes its replacement, if any, and resumes at 13.
  for (const auto& p : patches) {
    out += filtered.substr(from, p.out_start - from);
    if (p.replacement) out += *p.replacement;
    from = p.out_end;
  }
  out += filtered.substr(from);
}

void compose_output(std::string_view clear_bytes, std::string_view filtered, std::span<const SyncPatch> patches,
                    std::string_view tick_bytes, ComposeMode mode, InsertModes insert_mode, std::string& out,
                    ChildStateBytes child_state) {
  auto bracket = [&](std::string_view bytes, bool insert, std::string_view state) {
    out += render::command::BEGIN_SYNCHRONIZED_UPDATE;
    write_overlay(bytes, insert, out, state);
    out += render::command::END_SYNCHRONIZED_UPDATE;
  };
  switch (mode) {
    case ComposeMode::Wrapped:
      if (clear_bytes.empty() && tick_bytes.empty()) {
        out += filtered;
        return;
      }
      out += render::command::BEGIN_SYNCHRONIZED_UPDATE;
      write_overlay(clear_bytes, insert_mode.before, out, child_state.before);
      // Patching takes out the child's own update end, so the drawing below still falls inside the
      // update.
      write_patched(filtered, patches, out);
      write_overlay(tick_bytes, insert_mode.after, out, child_state.after);
      out += render::command::END_SYNCHRONIZED_UPDATE;
      return;
    case ComposeMode::InsideChild:
      write_patched(filtered, patches, out);
      write_overlay(tick_bytes, insert_mode.after, out, child_state.after);
      // Closes the update the child opened, whose own end the patches removed.
      out += render::command::END_SYNCHRONIZED_UPDATE;
      return;
    case ComposeMode::Separate:
      if (!clear_bytes.empty()) bracket(clear_bytes, insert_mode.before, child_state.before);
      // Unpatched: the child's update ends stay, so each overlay part brings its own bracket.
      out += filtered;
      if (!tick_bytes.empty()) bracket(tick_bytes, insert_mode.after, child_state.after);
      return;
  }
}

}  // namespace vantok::overlay
