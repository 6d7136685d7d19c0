#pragma once
// How the session turns one batch of child output into host bytes: the
// scanner's splice, the overlay's own drawing around or inside the child's
// synchronized updates, and the bytes that put the terminal back at the end.

#include <array>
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
};

// Scans `output` into `filtered` with the session's cuts; inserts the clears
// it made into `output` as well, so the mirrors see what the host sees.
FilterResult filter_output(OutputScanner& scanner, std::string& output, bool capture, bool force,
                           std::string& filtered, std::vector<SyncPatch>& patches);

// The overlay's bytes, drawn from a saved cursor with the child's character
// set, origin mode and insert mode out of the way; nothing for no bytes.
void write_overlay(std::string_view bytes, bool insert_mode, std::string& out);

// `filtered` with each patched range replaced by its replacement (or dropped).
void write_patched(std::string_view filtered, std::span<const SyncPatch> patches, std::string& out);

enum class ComposeMode : std::uint8_t {
  Separate = 0,  // the overlay's batches in updates of their own, the output as it is
  Wrapped = 1,   // clear, output and drawing in one synchronized update
  InsideChild = 2,  // the drawing lands inside the child's own update, which the session closes
};

void compose_output(std::string_view clear_bytes, std::string_view filtered, std::span<const SyncPatch> patches,
                    std::string_view tick_bytes, ComposeMode mode, bool insert_mode, std::string& out);

// What the restore at the end depends on.
struct ExitRestore {
  std::string_view exit_bytes = {};  // the handler's exit sequence
  bool view_shown = false;
  bool host_alternate = false;
  bool child_alternate = false;
  std::uint8_t keyboard_modes = 0;  // the scanner's
  std::uint16_t settings_changed = 0;  // the scanner's `ChildSetting` bits
  // The cursor ends off column 0: a fresh line follows.
  bool fresh_line = false;
  std::uint8_t title_pushes = 0;  // the scanner's
  std::array<std::uint8_t, 2> keyboard_pushes{};  // the scanner's
  // Where the cursor stands on the primary screen, 1-based, 0 when unknown:
  // resetting origin mode homes the cursor, which then goes back there.
  std::uint16_t cursor_row = 0;
  std::uint16_t cursor_column = 0;
  friend bool operator==(const ExitRestore&, const ExitRestore&) = default;
};

// Mouse, focus and colours back; the modes a child may leave behind reset,
// the titles and keyboard protocol entries it pushed popped; the plain
// rendition and the cursor at the start of a line.
void append_exit_restore(const ExitRestore& state, std::string& out);

}  // namespace vantok::overlay
