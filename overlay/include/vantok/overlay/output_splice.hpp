#pragma once
// The session's splice of one chunk of child output: the forwarded copy with
// the session's own sequences cut in where the scanner says.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vantok/overlay/output_scanner.hpp"
#include "vantok/render/cell_output.hpp"

namespace vantok::overlay {

// An output range holding a child's synchronized-output end, and what may
// stand in its place while the session wraps the output in its own update.
struct SyncPatch {
  std::optional<std::string> replacement;
  std::size_t out_start = 0;
  std::size_t out_end = 0;
  friend bool operator==(const SyncPatch&, const SyncPatch&) = default;
};

struct OutputSplice {
  // The clear the session inserts at a pending clear point.
  static constexpr std::string_view kClear =
      render::mode_sequence::Joined<render::mode_sequence::CLEAR_SCREEN, render::command::CURSOR_HOME>::view;

  std::string output;
  std::string_view chunk;
  // Chunk bytes before this index are in `output`.
  std::size_t cursor = 0;
  std::vector<std::size_t> clear_points;
  std::vector<SyncPatch> patches;
  bool sync_end_unpatched = false;
  // Read from the session.
  bool capture = false;
  bool force = false;
  // The session shows its own alternate screen.
  bool host_alternate = false;
  // The session's own modes the terminal answers a query for: the session
  // answers a child's query in its place only for those.
  SessionModeBits answered_modes = kEverySessionMode;
  // Read and written: the child had mouse tracking or the alternate screen at
  // the last mouse-mode cut.
  bool child_mouse_active = false;
  // Written: the session's answers to the child's queries for the modes it
  // owns, for the child's input.
  std::string replies;

  void cut(std::size_t at, const OutputScanner& scanner, CutPoint point);
  // Copies the chunk's bytes not yet copied.
  void finish();

 private:
  void copy_to(std::size_t at);
  void write_mouse_modes(std::size_t at, const OutputScanner& scanner);
  void answer_mode_query(std::size_t at, const OutputScanner& scanner);
};

}  // namespace vantok::overlay
