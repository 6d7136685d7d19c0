#pragma once
// Two tmux panes of the same size: one runs a program
// under `vantok hud`, the other the same program alone. Each step of the
// overlay (start, the box dragged away, a resize, the close) is followed by a
// comparison of the panes cell by cell, text and rendition, outside the
// box's cells, and of their cursors. A wait polls the panes for what it
// needs and ends with what never came.


#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "vantok/test_support/styled_capture.hpp"
#include "vantok/test_support/tmux_server.hpp"

namespace vantok::playground {

using test_support::CapturedCell;
using test_support::CapturedRow;
using test_support::parse_capture;

// One pane read at once: its cells, cursor and title.
struct PaneShot {
  std::vector<CapturedRow> rows;
  std::string text;
  std::pair<int, int> cursor{-1, -1};
  std::string title;
};

// The box's cells: left, top, width, height.
struct BoxArea {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool covers(int column, int row) const {
    return column >= x && column < x + width && row >= y && row < y + height;
  }
};

// Both panes live in one private tmux server (sessions "hud" and "alone"),
// so that one client call reads both at the same moment.
class PanePair {
 public:
  using Tmux = test_support::TmuxServer;

  PanePair(int columns, int rows) : columns_(columns), rows_(rows) {}
  PanePair(const PanePair&) = delete;
  PanePair& operator=(const PanePair&) = delete;

  void start(const std::string& overlaid, const std::string& alone) {
    const std::string size = " -x " + std::to_string(columns_) + " -y " + std::to_string(rows_);
    run("new-session -d" + size + " -s hud " + Tmux::quote(overlaid));
    run("new-session -d" + size + " -s alone " + Tmux::quote(alone));
  }
  // `arguments` are send-keys' own: "-l text", "-H 1b 5b …", "Enter".
  void keys_both(const std::string& arguments) {
    run("send-keys -t hud " + arguments + " \\; send-keys -t alone " + arguments);
  }
  void keys_overlaid(const std::string& arguments) { run("send-keys -t hud " + arguments); }
  void resize(int columns, int rows) {
    columns_ = columns;
    rows_ = rows;
    const std::string size = " -x " + std::to_string(columns) + " -y " + std::to_string(rows);
    run("resize-window -t hud" + size + " \\; resize-window -t alone" + size);
  }

  // Polls `ready(overlaid, alone)` every 50 ms until it holds or `timeout`
  // passes; the last shots stay readable for the message.
  template <class Ready>
  bool wait_until(Ready&& ready, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      shoot();
      if (ready(last_overlaid_, last_alone_)) return true;
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  const PaneShot& last_overlaid() const { return last_overlaid_; }
  const PaneShot& last_alone() const { return last_alone_; }

 private:
  std::string run(const std::string& arguments) const { return server_.command(arguments); }

  // Each pane as a line "\x01 x y title" (the cursor; \x01 starts no
  // captured line) and its captured rows.
  void shoot() {
    static const std::string kFormat = Tmux::quote("\x01 #{cursor_x} #{cursor_y} #{pane_title}");
    std::string command;
    for (const char* session : {"hud", "alone"}) {
      if (!command.empty()) command += " \\; ";
      command += std::string("display -p -t ") + session + " " + kFormat + " \\; capture-pane -p -e -t " + session;
    }
    const std::string out = run(command);
    const std::size_t second = out.find("\n\x01", 0);
    last_overlaid_ = parse(out.substr(0, second == std::string::npos ? out.size() : second + 1));
    last_alone_ = parse(second == std::string::npos ? "" : out.substr(second + 1));
  }
  PaneShot parse(std::string_view out) const {
    PaneShot s;
    if (!out.starts_with('\x01')) return s;
    const std::size_t first = out.find('\n');
    const std::string line(out.substr(1, first == std::string_view::npos ? out.size() : first - 1));
    std::sscanf(line.c_str(), "%d %d", &s.cursor.first, &s.cursor.second);
    const std::size_t space = line.find(' ', line.find(' ', 1) + 1);
    s.title = space == std::string::npos ? "" : line.substr(space + 1);
    s.text = first == std::string_view::npos ? "" : std::string(out.substr(first + 1));
    s.rows = parse_capture(s.text, columns_);
    return s;
  }

  Tmux server_;
  int columns_;
  int rows_;
  PaneShot last_overlaid_;
  PaneShot last_alone_;
};

// Where `text` starts on a shot (column, row), if it is there.
inline std::optional<std::pair<int, int>> locate(const PaneShot& shot, std::string_view text) {
  for (std::size_t y = 0; y < shot.rows.size(); ++y) {
    std::string line;
    std::vector<int> column_of_byte;
    for (std::size_t x = 0; x < shot.rows[y].size(); ++x) {
      line += shot.rows[y][x].text;
      column_of_byte.resize(line.size(), static_cast<int>(x));
    }
    if (const std::size_t at = line.find(text); at != std::string::npos) {
      return std::pair(column_of_byte[at], static_cast<int>(y));
    }
  }
  return std::nullopt;
}

// A shot's text without renditions, rows trimmed on the right.
inline std::string plain_text(const PaneShot& shot) {
  std::string out;
  for (const CapturedRow& row : shot.rows) {
    std::string line;
    for (const CapturedCell& cell : row) line += cell.text;
    line.erase(line.find_last_not_of(' ') + 1);
    out += line + "\n";
  }
  return out;
}

// Two blanks without attributes, whatever their colours: tmux's capture
// leaves out the colour of erased cells (an erase in a background colour
// reads as plain blanks), while the same cells written as coloured spaces
// read with it; both look the same.
inline bool erased_alike(const CapturedCell& a, const CapturedCell& b) {
  return a.text == " " && b.text == " " && a.style.attributes.empty() && b.style.attributes.empty();
}

// What differs between the panes outside `box` (cells, then the cursor
// when `cursor`), at most `limit` lines and a count of the rest.
inline std::vector<std::string> differences(const PaneShot& overlaid, const PaneShot& alone,
                                            std::optional<BoxArea> box, bool cursor = true, std::size_t limit = 8) {
  std::vector<std::string> found;
  std::size_t more = 0;
  const auto note = [&](std::string line) {
    if (found.size() < limit) {
      found.push_back(std::move(line));
    } else {
      ++more;
    }
  };
  if (overlaid.rows.size() != alone.rows.size()) {
    note("rows: " + std::to_string(overlaid.rows.size()) + " under hud, " + std::to_string(alone.rows.size()) +
         " alone");
  }
  for (std::size_t y = 0; y < std::min(overlaid.rows.size(), alone.rows.size()); ++y) {
    const CapturedRow& a = overlaid.rows[y];
    const CapturedRow& b = alone.rows[y];
    for (std::size_t x = 0; x < std::max(a.size(), b.size()); ++x) {
      if (box && box->covers(static_cast<int>(x), static_cast<int>(y))) continue;
      const CapturedCell blank;
      const CapturedCell& ca = x < a.size() ? a[x] : blank;
      const CapturedCell& cb = x < b.size() ? b[x] : blank;
      if (ca == cb || erased_alike(ca, cb)) continue;
      note("cell " + std::to_string(x) + "," + std::to_string(y) + ": hud '" + ca.text + "' " + ca.style.describe() +
           ", alone '" + cb.text + "' " + cb.style.describe());
    }
  }
  if (cursor && overlaid.cursor != alone.cursor) {
    note("cursor: hud " + std::to_string(overlaid.cursor.first) + "," + std::to_string(overlaid.cursor.second) +
         ", alone " + std::to_string(alone.cursor.first) + "," + std::to_string(alone.cursor.second));
  }
  if (more > 0) found.push_back("… and " + std::to_string(more) + " more");
  return found;
}

}  // namespace vantok::playground
