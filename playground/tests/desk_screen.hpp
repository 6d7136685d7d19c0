#pragma once
// A desk view run headless at 120 × 44 on a manual clock and executor, with
// the desk's update and theme: read the frame as text, find and click text,
// post messages, let time pass.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "desk/app.hpp"
#include "desk/msg.hpp"
#include "desk/ui/palette.hpp"
#include "desk/update.hpp"
#include "desk_fixtures.hpp"
#include "vantok/test_support/widget_harness.hpp"

namespace vantok::playground::desk::testing {

using namespace test_support;

struct Spot {
  std::uint16_t x = 0;
  std::uint16_t y = 0;
};

// Asks for the whole desk: its view and every binding of the real runtime.
struct WholeDesk {};

struct DeskScreen {
  DeskScreen(DeskApp app, WholeDesk, std::uint16_t width = 120, std::uint16_t height = 44)
      : runtime(build_desk(desk_builder(std::move(app)).clock(clock).executor(executor))) {
    step({render::ResizeEvent{width, height}});
    settle();
  }

  // `page(app, palette)` builds the widget tree shown.
  template <class Page>
  explicit DeskScreen(DeskApp app, Page page, std::uint16_t width = 120, std::uint16_t height = 44)
      : runtime(tui::RuntimeBuilder<DeskApp, DeskMsg>(std::move(app))
                    .clock(clock)
                    .executor(executor)
                    .theme_provider(desk_theme)
                    .build([page](const DeskApp& a) { return tui::box_widget(page(a, desk_palette(a.theme))); },
                           desk_update)) {
    step({render::ResizeEvent{width, height}});
    settle();
  }

  void step(std::vector<Event> events = {}) { EXPECT_TRUE(runtime.step(events).has_value()); }
  // Lets every entrance and glide finish.
  void settle(std::chrono::milliseconds span = std::chrono::milliseconds(2000)) {
    clock.advance(span);
    step();
  }
  void send(DeskMsg message) { EXPECT_TRUE(tui::send_and_step(runtime, std::move(message)).has_value()); }
  const DeskApp& state() const { return runtime.state(); }

  std::string row(std::uint16_t y) const { return test_support::row_text(runtime.frame(), y); }
  std::string text() const {
    std::string all;
    for (std::uint16_t y = 0; y < runtime.frame().height(); ++y) all += row(y) + "\n";
    return all;
  }
  bool shows(std::string_view needle) const { return text().find(needle) != std::string::npos; }
  std::optional<Spot> find(std::string_view needle) const {
    for (std::uint16_t y = 0; y < runtime.frame().height(); ++y) {
      const std::string r = row(y);
      const std::size_t x = column_of(r, needle);
      if (x != std::string::npos) return Spot{static_cast<std::uint16_t>(x), y};
    }
    return std::nullopt;
  }
  // A left click on the first cell of `needle`.
  void click(std::string_view needle) {
    const std::optional<Spot> at = find(needle);
    ASSERT_TRUE(at) << "no \"" << needle << "\" on screen";
    click_at(*at);
  }
  void click_at(Spot at) {
    step({mouse(MouseEventKind::Press, at.x, at.y), mouse(MouseEventKind::Release, at.x, at.y)});
  }
  render::Style style_at(Spot at) const { return test_support::style_at(runtime.frame(), at.x, at.y); }

  tui::ManualClock clock;
  tui::ManualExecutor executor;
  DeskRuntime runtime;
};

}  // namespace vantok::playground::desk::testing
