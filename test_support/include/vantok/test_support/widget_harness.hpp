#pragma once
// Headless runs of small apps built from the framework's widgets: events to
// script a step, and the frame read back as text and styles.

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "vantok/render/buffer.hpp"
#include "vantok/render/input_event.hpp"
#include "vantok/render/text.hpp"
#include "vantok/tui/runtime/clock.hpp"
#include "vantok/tui/runtime/executor.hpp"
#include "vantok/tui/runtime/runtime.hpp"
#include "vantok/tui/style_convert.hpp"
#include "vantok/tui/theme.hpp"
#include "vantok/test_support/frame_rows.hpp"
#include "vantok/test_support/test_events.hpp"

namespace vantok::test_support {

using render::Event;
using render::KeyCode;
using render::KeyModifiers;
using render::MouseButton;
using render::MouseEventKind;

// The display column at which `needle` starts in `row`.
inline std::size_t column_of(const std::string& row, std::string_view needle) {
  const std::size_t at = row.find(needle);
  return at == std::string::npos ? at : render::text::display_width(std::string_view(row).substr(0, at));
}
inline render::Style style_at(const render::Buffer& frame, std::uint16_t x, std::uint16_t y) {
  return frame.cell(x, y).content.style;
}
inline render::Style palette(tui::PaletteStyle s) { return tui::convert_style(tui::Theme::dark().style(s)); }

// A headless runtime over `Model` and `Msg` with a manual clock and
// executor; `step` fails the test on a render error.
template <class Model, class Msg>
struct Headless {
  template <class View, class Update>
  Headless(Model model, View view, Update update)
      : runtime(tui::RuntimeBuilder<Model, Msg>(std::move(model))
                    .clock(clock)
                    .executor(executor)
                    .build(std::move(view), std::move(update))) {}

  const render::Buffer& step(std::vector<Event> events = {}) {
    auto outcome = runtime.step(events);
    EXPECT_TRUE(outcome.has_value());
    return runtime.frame();
  }
  std::string row(std::uint16_t y) const { return row_text(runtime.frame(), y); }

  tui::ManualClock clock;
  tui::ManualExecutor executor;
  tui::Runtime<Model, Msg> runtime;
};

}  // namespace vantok::test_support
