/*
 * Runs each input byte through a small mode machine that separates escape sequences from typed
 * text. Typed bytes reach `edit`, which maintains `line_` and asks the pack for a match; `report`
 * then passes on changes against `reported_` and stays silent otherwise. Recognised replies leave
 * the line untouched, while other sequences go through `end_tracking`. Typing is followed only
 * after `restart`, until something deactivates the tracker.
 */
#include "wavelorn_pet/commands/command_tracker.hpp"

#include "wavelorn_pet/commands/terminal_reply.hpp"

namespace vantok::playground::wavelorn_pet {
namespace {

constexpr std::uint8_t kEsc = 0x1B;
constexpr std::uint8_t kBel = 0x07;

bool is_erase(std::uint8_t b) { return b == 0x08 || b == 0x7F; }
bool is_shell_metacharacter(std::uint8_t b) {
  return std::string_view("&();<>`|").find(static_cast<char>(b)) != std::string_view::npos;
}

}  // namespace

TrackerReport CommandTracker::feed(const Pack& pack, std::uint8_t byte) {
  switch (mode_) {
    case Mode::Ground:
      if (byte == kEsc) {
        mode_ = Mode::Escape;
        return {};
      }
      return edit(pack, byte);
    case Mode::Escape:
      switch (byte) {
        case '[':
          mode_ = Mode::ControlSequence;
          parameters_.clear();
          return {};
        case ']': case 'P': case '_':
          mode_ = Mode::String;
          // A bell may close only the `]` string; the other two need ESC and a backslash.
          bell_ends_string_ = byte == ']';
          string_escape_seen_ = false;
          string_bytes_ = 0;
          return {};
        case kEsc: {
          const TrackerReport r = end_tracking();
          // Set after `end_tracking`, which resets the mode to `Ground`; the sequence this second
          // ESC opens is then still parsed as one.
          mode_ = Mode::Escape;
          return r;
        }
        default: return end_tracking();
      }
    case Mode::ControlSequence: return control_sequence_byte(byte);
    case Mode::String: return string_byte(byte);
  }
  return {};
}

TrackerReport CommandTracker::control_sequence_byte(std::uint8_t byte) {
  // A parameter byte beyond the 64th falls through and, not being a final byte, ends tracking.
  if (byte >= 0x20 && byte <= 0x3F && parameters_.size() < kMaxParameters) {
    parameters_ += static_cast<char>(byte);
    return {};
  }
  mode_ = Mode::Ground;
  if (byte >= 0x40 && byte <= 0x7E && is_terminal_reply(byte, parameters_)) return {};
  const TrackerReport r = end_tracking();
  if (byte == kEsc) mode_ = Mode::Escape;
  return r;
}

TrackerReport CommandTracker::string_byte(std::uint8_t byte) {
  if (string_escape_seen_) {
    if (byte == '\\') {
      mode_ = Mode::Ground;
      return {};
    }
    const TrackerReport r = end_tracking();
    if (byte == kEsc) mode_ = Mode::Escape;
    return r;
  }
  if (bell_ends_string_ && byte == kBel) {
    mode_ = Mode::Ground;
    return {};
  }
  if (byte == kEsc) {
    string_escape_seen_ = true;
    return {};
  }
  if (byte < 0x20 || byte == 0x7F || string_bytes_ >= kMaxStringBytes) return end_tracking();
  ++string_bytes_;
  return {};
}

TrackerReport CommandTracker::edit(const Pack& pack, std::uint8_t byte) {
  const bool erase = is_erase(byte);
  // Tested before `active_`, so Enter also clears a match that is still reported after following
  // has stopped.
  if (!erase && (byte < 0x20 || is_shell_metacharacter(byte))) return end_tracking();
  if (!active_) return erase ? end_tracking() : TrackerReport{};
  if (byte >= 0x80) {
    // Non-ASCII text: keep what the whole words said, then stop following.
    active_ = false;
    // With unsynced bytes the match was already taken from the whole words, so it stands.
    return unsynced_ == 0 ? report(pack.match_command(whole_words())) : TrackerReport{};
  }
  if (unsynced_ > 0) {
    // Counts the bytes typed past `line_`. Back at 0, `line_` is again what was typed and can be
    // matched afresh.
    unsynced_ = erase ? unsynced_ - 1 : unsynced_ + 1;
    return unsynced_ == 0 ? report(pack.match_command(line_)) : TrackerReport{};
  }
  if (erase) {
    if (line_.ends_with(' ')) {
      // `line_` holds one space per run and `space_runs_` the length of each, so erasing within a
      // longer run changes only the count.
      if (space_runs_.back() >= 2) {
        --space_runs_.back();
        return {};
      }
      space_runs_.pop_back();
      line_.pop_back();
    } else if (!line_.empty()) {
      line_.pop_back();
    }
    return report(pack.match_command(line_));
  }
  if (byte == ' ') {
    if (line_.empty()) return {};
    if (line_.ends_with(' ')) {
      ++space_runs_.back();
      return {};
    }
  }
  line_ += static_cast<char>(byte);
  if (pack.has_prefix(line_)) {
    if (byte == ' ') space_runs_.push_back(1);
    return report(pack.match_command(line_));
  }
  // No key goes on like this: the words completed so far still count.
  const auto match = pack.match_command(whole_words());
  line_.pop_back();
  unsynced_ = 1;
  return report(match);
}

std::string_view CommandTracker::whole_words() const {
  const std::size_t space = line_.rfind(' ');
  return space == std::string::npos ? std::string_view() : std::string_view(line_).substr(0, space + 1);
}

TrackerReport CommandTracker::report(std::optional<std::uint32_t> match) {
  if (match && match != reported_) {
    reported_ = match;
    return {true, *match};
  }
  if (!match && reported_) {
    reported_.reset();
    return {true, 0};
  }
  return {};
}

TrackerReport CommandTracker::end_tracking() { return deactivate() ? TrackerReport{true, 0} : TrackerReport{}; }

// The line, its space runs and the unsynced count stay as they are until `restart` clears them.
bool CommandTracker::deactivate() {
  active_ = false;
  mode_ = Mode::Ground;
  parameters_.clear();
  const bool had = reported_.has_value();
  reported_.reset();
  return had;
}

void CommandTracker::restart() {
  line_.clear();
  space_runs_.clear();
  unsynced_ = 0;
  active_ = true;
}

}  // namespace vantok::playground::wavelorn_pet
