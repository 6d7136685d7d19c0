#pragma once
// Follows the user's keystrokes at the prompt and reports which rule of the
// pack the command typed so far belongs to. Terminal replies that arrive in
// the input are skipped; cursor editing and anything unexpected end tracking.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "wavelorn_pet/commands/pack.hpp"

namespace vantok::playground::wavelorn_pet {

// A change of the matched rule: the new rule number, or 0 when the match
// was cleared.
struct TrackerReport {
  bool changed = false;
  std::uint32_t rule = 0;
  friend bool operator==(const TrackerReport&, const TrackerReport&) = default;
};

class CommandTracker {
 public:
  TrackerReport feed(const Pack& pack, std::uint8_t byte);
  // Stops tracking; whether a rule had been reported (so its line can go).
  bool deactivate();
  // A fresh command line: empties the line and turns tracking on. The owner
  // calls it at a new prompt.
  void restart();

  bool active() const { return active_; }
  const std::string& line() const { return line_; }
  const std::vector<std::uint32_t>& space_runs() const { return space_runs_; }
  std::uint32_t unsynced() const { return unsynced_; }
  std::optional<std::uint32_t> reported() const { return reported_; }

 private:
  enum class Mode : std::uint8_t { Ground, Escape, ControlSequence, String };
  static constexpr std::size_t kMaxParameters = 64;
  static constexpr std::uint32_t kMaxStringBytes = 4096;

  TrackerReport control_sequence_byte(std::uint8_t byte);
  TrackerReport string_byte(std::uint8_t byte);
  TrackerReport edit(const Pack& pack, std::uint8_t byte);
  TrackerReport end_tracking();
  TrackerReport report(std::optional<std::uint32_t> match);
  // The line up to and including its last space; empty without one.
  std::string_view whole_words() const;

  std::optional<std::uint32_t> reported_;
  std::string line_;
  std::vector<std::uint32_t> space_runs_;
  Mode mode_ = Mode::Ground;
  std::string parameters_;
  bool bell_ends_string_ = false;
  bool string_escape_seen_ = false;
  std::uint32_t string_bytes_ = 0;
  std::uint32_t unsynced_ = 0;
  bool active_ = false;
};

}  // namespace vantok::playground::wavelorn_pet
