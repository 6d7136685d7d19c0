#pragma once
// The steps of a mirror comparison under the HUD: wait for the overlay to
// act (its box at a new place, the HUD gone), then for the two panes to agree
// outside the box; each step that fails adds a line saying what never came
// or which cells differ. Also runs the cases a test suite selected, a few at
// once.

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "pane_pair.hpp"

namespace vantok::playground {

inline constexpr std::string_view kHudTitle = "╭─vantok HUD  ·  drag title";
inline constexpr int kHudWidth = 46;
inline constexpr int kHudHeight = 16;

inline BoxArea hud_box_at(std::pair<int, int> title) { return {title.first, title.second, kHudWidth, kHudHeight}; }

class HudSteps {
 public:
  // Long enough for a loaded machine: the overlay acting, then the panes
  // settling once it has.
  static constexpr std::chrono::milliseconds kActs{60000};
  static constexpr std::chrono::milliseconds kSettles{30000};

  explicit HudSteps(PanePair& panes) : panes_(panes) {}

  // Waits until `ready(overlaid, alone)`, then for the panes to agree outside
  // `box` (and on the cursor, unless the HUD has ended: it leaves the shell
  // its own line). False when the overlay never got ready.
  bool step(const std::string& name, const std::function<bool(const PaneShot&, const PaneShot&)>& ready,
            const std::string& never, std::optional<BoxArea> box, bool cursor = true) {
    if (!panes_.wait_until(ready, kActs)) {
      failures_.push_back(name + ": " + never + "; the pane under hud:\n" + plain_text(panes_.last_overlaid()));
      return false;
    }
    if (!panes_.wait_until([&](const PaneShot& o, const PaneShot& a) { return differences(o, a, box, cursor).empty(); },
                           kSettles)) {
      std::string lines;
      for (const std::string& l : differences(panes_.last_overlaid(), panes_.last_alone(), box, cursor)) lines += "\n    " + l;
      failures_.push_back(name + ":" + lines);
    }
    return true;
  }

  // Drags the box by its title, now at `title` (0-based), to put the
  // pointer on the 1-based cell `to`; returns where the title should land
  // when nothing clamps it. The grab is the title's sixth column.
  std::pair<int, int> drag(std::pair<int, int> title, std::pair<int, int> to) {
    panes_.keys_overlaid(test_support::sgr_mouse(0, title.first + 6, title.second + 1, 'M'));
    panes_.keys_overlaid(test_support::sgr_mouse(32, to.first, to.second, 'M'));
    panes_.keys_overlaid(test_support::sgr_mouse(0, to.first, to.second, 'm'));
    return {to.first - 6, to.second - 1};
  }

  // A step that waits for the title at `title`.
  bool box_step(const std::string& name, std::pair<int, int> title, const std::string& never) {
    return step(
        name, [&](const PaneShot& o, const PaneShot&) { return locate(o, kHudTitle) == title; }, never,
        hud_box_at(title));
  }

  const std::vector<std::string>& failures() const { return failures_; }
  void fail(std::string line) { failures_.push_back(std::move(line)); }

 private:
  PanePair& panes_;
  std::vector<std::string> failures_;
};

// The failures of each case a parametrized suite selected (by its gtest
// name "…/<case name>"), the cases run `parallel` at a time: a whole run
// takes about as long as its slowest cases, one case alone runs only it.
template <class Case>
std::map<std::string, std::vector<std::string>> run_selected(
    const std::vector<Case>& cases, const std::function<std::vector<std::string>(const Case&)>& run, int parallel) {
  std::vector<const Case*> selected;
  const ::testing::TestSuite* suite = ::testing::UnitTest::GetInstance()->current_test_suite();
  for (int i = 0; suite != nullptr && i < suite->total_test_count(); ++i) {
    const ::testing::TestInfo* info = suite->GetTestInfo(i);
    if (!info->should_run()) continue;
    const std::string name = info->name();
    for (const Case& c : cases) {
      if (name.ends_with("/" + c.name)) selected.push_back(&c);
    }
  }
  std::map<std::string, std::vector<std::string>> results;
  std::mutex lock;
  std::size_t next = 0;
  std::vector<std::thread> workers;
  for (int w = 0; w < parallel; ++w) {
    workers.emplace_back([&] {
      for (;;) {
        const Case* c = nullptr;
        {
          std::scoped_lock hold(lock);
          if (next == selected.size()) return;
          c = selected[next++];
        }
        std::vector<std::string> failures = run(*c);
        std::scoped_lock hold(lock);
        results[c->name] = std::move(failures);
      }
    });
  }
  for (std::thread& t : workers) t.join();
  return results;
}

}  // namespace vantok::playground
