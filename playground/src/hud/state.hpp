#pragma once
// The HUD's model: the lazily loaded directory tree under the working
// directory, the checklist, the shell status with its command timer, the
// macro flash and the active tab.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "hud/options.hpp"
#include "vantok/render/io_error.hpp"
#include "vantok/tui/runtime/clock.hpp"
#include "vantok/tui/widgets/collections/file_explorer.hpp"

namespace vantok::playground::hud {

struct HudNode {
  struct Range {
    std::size_t start = 0;
    std::size_t end = 0;
    friend bool operator==(const Range&, const Range&) = default;
  };
  // Absent until the directory was read; then its children in the arena.
  std::optional<Range> children;
  // A platform path: bytes, not necessarily UTF-8.
  std::string path;
  bool is_dir = false;
};

struct HudTask {
  std::string label;
  bool done = false;
  friend bool operator==(const HudTask&, const HudTask&) = default;
};

struct ShellStatus {
  struct Ready {};
  struct Editing {};
  struct Running {
    std::string command;
    render::Instant started;
  };
  struct Finished {
    std::string command;
    std::chrono::nanoseconds elapsed{0};
    std::int32_t exit_code = 0;
  };
  std::variant<Ready, Editing, Running, Finished> value;
};

inline const std::vector<std::string>& default_task_labels() {
  static const std::vector<std::string> labels = {"Review git status & diff", "Run test suite",
                                                  "Verify release build"};
  return labels;
}

struct HudState {
  // Index 0 is the root, the working directory; nodes are only appended.
  std::vector<HudNode> nodes;
  std::vector<HudTask> tasks;
  // What Reset brings back.
  std::vector<std::string> task_labels;
  std::optional<std::string> notice;
  std::optional<std::string> sent_macro;
  ShellStatus status;
  std::size_t selected = 0;
  std::uint64_t tick = 0;
  bool busy = false;
  HudTab tab = HudTab::Files;
  // The command timer reads the runtime's clock, so that a headless run
  // moves it by hand.
  tui::SharedClock clock = std::make_shared<const tui::SystemClock>();

  // Loads the root once; a failure leaves it unloaded, to be retried when
  // the tree expands it. No labels means the default checklist.
  HudState(std::string root, HudTab tab, std::vector<std::string> labels);

  // Reads a directory node once: directories first, then by the names'
  // bytes. An entry that cannot be read abandons the whole load.
  std::expected<void, IoError> expand(std::size_t index);
  tui::ExplorerEntry tree_item(std::size_t index) const;
};

// The node's last path component ("/" for the root of the file system) as
// printable text.
std::string node_label(const HudNode& node);
// At most `max` Unicode scalars; a longer text ends in "…".
std::string truncate_chars(std::string_view text, std::size_t max);
// Whether `text` is UTF-8 without C0 or C1 control characters.
bool is_printable_utf8(std::string_view text);

}  // namespace vantok::playground::hud
