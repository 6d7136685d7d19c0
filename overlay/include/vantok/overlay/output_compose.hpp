#pragma once
// How the session turns one batch of child output into host bytes: the
// scanner's splice, the overlay's own drawing around or inside the child's
// synchronized updates.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vantok/overlay/output_scanner.hpp"
#include "vantok/overlay/output_splice.hpp"

namespace vantok::overlay {

struct FilterResult {
  bool bell = false;
  // A synchronized-output end began in an earlier batch and could not be patched.
  bool unpatched = false;
  // The session's answers to the child's queries, for the child's input.
  std::string replies;
};

// Scans `output` into `filtered` with the session's cuts; inserts the clears
// it made into `output` as well, so the mirrors see what the host sees.
// `host_alternate`: the session shows its own alternate screen;
// `answered_modes`: the session's own modes it answers a child's query for.
FilterResult filter_output(OutputScanner& scanner, std::string& output, bool capture, bool force,
                           std::string& filtered, std::vector<SyncPatch>& patches, bool host_alternate = false,
                           SessionModeBits answered_modes = kEverySessionMode);

// The overlay's bytes, drawn from a saved cursor with the child's character
// set, origin mode and insert mode out of the way; nothing for no bytes.
// With `child_state` (the child's own state as a mirror writes it back) no
// cursor is saved: DECSC's slot is the child's (SCOSC shares it), and DECRC
// would drop a pending wrap in some terminals.
void write_overlay(std::string_view bytes, bool insert_mode, std::string& out, std::string_view child_state = {});

// The child's state a mirror writes back around the overlay's bytes, before
// and after the child's output of a batch; empty without a mirror, when
// DECSC/DECRC serve.
struct ChildStateBytes {
  std::string_view before;
  std::string_view after;
};

// `filtered` with each patched range replaced by its replacement (or dropped).
void write_patched(std::string_view filtered, std::span<const SyncPatch> patches, std::string& out);

enum class ComposeMode : std::uint8_t {
  Separate = 0,  // the overlay's batches in updates of their own, the output as it is
  Wrapped = 1,   // clear, output and drawing in one synchronized update
  InsideChild = 2,  // the drawing lands inside the child's own update, which the session closes
};

// The child's insert mode where the batch starts and where it ends: the
// overlay's bytes before the batch give back the first, those after it the
// second.
struct InsertModes {
  bool before = false;
  bool after = false;
};

void compose_output(std::string_view clear_bytes, std::string_view filtered, std::span<const SyncPatch> patches,
                    std::string_view tick_bytes, ComposeMode mode, InsertModes insert_mode, std::string& out,
                    ChildStateBytes child_state = {});

}  // namespace vantok::overlay
