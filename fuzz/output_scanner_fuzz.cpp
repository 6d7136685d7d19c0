// The output scanner and the session's splice on any child output: the
// scanner ends in the same state and reports the same events however the
// stream is split, and the splice forwards every byte in order, adding only
// its own sequences, the same whole or in pieces; only the mode queries the
// session answers stay back, answered the same whole or in pieces, and the
// host never reads one.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.hpp"
#include "fuzz_split.hpp"
#include "vantok/overlay/output_compose.hpp"

namespace {

using namespace vantok::overlay;

struct Events {
  bool bell = false, switched = false, moved = false, cleared = false, string = false, reset = false;
  bool unpatched = false;
  friend bool operator==(const Events&, const Events&) = default;
};

// Everything that outlives a scan.
bool same_state(const OutputScanner& a, const OutputScanner& b) {
  return a.state == b.state && a.doubts() == b.doubts() && a.mouse_mode == b.mouse_mode &&
         a.mouse_encoding == b.mouse_encoding && a.clear_pending == b.clear_pending &&
         a.cursor_saved == b.cursor_saved && a.kitty_chunking == b.kitty_chunking &&
         a.synchronized == b.synchronized && a.alternate == b.alternate && a.utf8_pending == b.utf8_pending &&
         a.insert_mode == b.insert_mode &&
         a.settings_changed == b.settings_changed && a.title_pushes == b.title_pushes &&
         a.keyboard_pushes == b.keyboard_pushes && a.keyboard_screens == b.keyboard_screens &&
         a.screen_unknown == b.screen_unknown && a.apc == b.apc;
}

bool is_subsequence(std::string_view small, std::string_view big) {
  std::size_t at = 0;
  for (char c : big) {
    if (at < small.size() && small[at] == c) ++at;
  }
  return at == small.size();
}

struct Run {
  OutputScanner scanner;
  std::string filtered;  // what the host gets
  std::string mirrored;  // what the mirrors get: the output with the clears
  std::string replies;   // what the child gets from the session
  Events events;
};

void filter(Run& run, std::string_view chunk, bool capture, bool force, bool host_alternate) {
  std::string output(chunk);
  std::string filtered;
  std::vector<SyncPatch> patches;
  const FilterResult r = filter_output(run.scanner, output, capture, force, filtered, patches, host_alternate);
  // Patches lie in order inside the output and cover a mode reset.
  std::size_t from = 0;
  for (const SyncPatch& p : patches) {
    FUZZ_CHECK(from <= p.out_start && p.out_start < p.out_end && p.out_end <= filtered.size());
    FUZZ_CHECK(filtered[p.out_end - 1] == 'l');
    from = p.out_end;
  }
  // Without mouse capture the host and the mirrors see the same bytes.
  if (!capture && !host_alternate) FUZZ_CHECK(filtered == output);
  if (r.replies.empty()) FUZZ_CHECK(is_subsequence(output, filtered));
  run.replies += r.replies;
  FUZZ_CHECK(is_subsequence(chunk, output));
  const OutputScanner& s = run.scanner;
  Events& e = run.events;
  e.bell |= r.bell;
  e.unpatched |= r.unpatched;
  e.switched |= s.screen_switched;
  e.moved |= s.content_moved;
  e.cleared |= s.screen_cleared;
  e.string |= s.string_started;
  e.reset |= s.reset_seen;
  run.filtered += filtered;
  run.mirrored += output;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const bool capture = data[0] & 1;
  const bool force = data[0] & 2;
  const bool host_alternate = data[0] & 16;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 2, size - 2);
  Run whole, split;
  for (Run* run : {&whole, &split}) {
    run->scanner.clear_pending = {(data[0] & 4) != 0, (data[0] & 8) != 0};
  }
  filter(whole, bytes, capture, force, host_alternate);
  for (std::string_view piece : fuzz_pieces(bytes, data[1])) filter(split, piece, capture, force, host_alternate);

  FUZZ_CHECK(same_state(whole.scanner, split.scanner));
  Events expected = whole.events;
  expected.unpatched = split.events.unpatched;  // a split end cannot be patched
  FUZZ_CHECK(split.events == expected);
  FUZZ_CHECK(!whole.events.unpatched);
  FUZZ_CHECK(split.replies == whole.replies);
  // A query split over pieces went out in part, cancelled there.
  if (whole.replies.empty()) FUZZ_CHECK(split.filtered == whole.filtered);
  FUZZ_CHECK(split.mirrored == whole.mirrored);
  for (const Run* run : {&whole, &split}) {
    Run host;
    filter(host, run->filtered, capture, force, host_alternate);
    FUZZ_CHECK(host.replies.empty());
  }
  // At most one clear per screen was pending.
  const std::size_t added = whole.mirrored.size() - bytes.size();
  FUZZ_CHECK(added % OutputSplice::kClear.size() == 0 && added <= 2 * OutputSplice::kClear.size());
  return 0;
}
