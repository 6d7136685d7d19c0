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

namespace vantok::tui::testing {

using render::Event;
using render::KeyCode;
using render::KeyModifiers;
using render::MouseButton;
using render::MouseEventKind;

inline Event key(KeyCode code, std::uint8_t mods = KeyModifiers::NONE) { return render::key_press(code, {mods}); }
inline Event chr(char32_t c, std::uint8_t mods = KeyModifiers::NONE) { return key(KeyCode::character(c), mods); }
inline Event release(KeyCode code) { return render::KeyEvent{code, {}, render::KeyEventKind::Release, {}}; }
inline Event repeat(KeyCode code) { return render::KeyEvent{code, {}, render::KeyEventKind::Repeat, {}}; }
inline Event mouse(MouseEventKind kind, std::uint16_t x, std::uint16_t y, MouseButton button = MouseButton::Left,
                   std::uint8_t mods = KeyModifiers::NONE) {
  return render::MouseEvent{kind, button, x, y, {mods}};
}
inline Event paste(std::string text) { return render::PasteEvent{std::move(text)}; }
inline std::vector<Event> typed(std::string_view text) {
  std::vector<Event> events;
  for (char c : text) events.push_back(chr(static_cast<unsigned char>(c)));
  return events;
}

// Row y of the frame, trailing blanks dropped.
inline std::string row_text(const render::Buffer& frame, std::uint16_t y) {
  std::string text;
  for (std::uint16_t x = 0; x < frame.width(); ++x) {
    const render::Cell& cell = frame.cell(x, y);
    if (cell.is_continuation()) continue;
    text += cell.content.symbol.is_empty() ? std::string(" ") : std::string(cell.content.symbol.text());
  }
  return text.substr(0, text.find_last_not_of(' ') + 1);
}
// The display column at which `needle` starts in `row`.
inline std::size_t column_of(const std::string& row, std::string_view needle) {
  const std::size_t at = row.find(needle);
  return at == std::string::npos ? at : render::text::display_width(std::string_view(row).substr(0, at));
}
inline render::Style style_at(const render::Buffer& frame, std::uint16_t x, std::uint16_t y) {
  return frame.cell(x, y).content.style;
}
inline render::Style palette(PaletteStyle s) { return convert_style(Theme::dark().style(s)); }

// A headless runtime over `Model` and `Msg` with a manual clock and
// executor; `step` fails the test on a render error.
template <class Model, class Msg>
struct Headless {
  template <class View, class Update>
  Headless(Model model, View view, Update update)
      : runtime(RuntimeBuilder<Model, Msg>(std::move(model))
                    .clock(clock)
                    .executor(executor)
                    .build(std::move(view), std::move(update))) {}

  const render::Buffer& step(std::vector<Event> events = {}) {
    auto outcome = runtime.step(events);
    EXPECT_TRUE(outcome.has_value());
    return runtime.frame();
  }
  std::string row(std::uint16_t y) const { return row_text(runtime.frame(), y); }

  ManualClock clock;
  ManualExecutor executor;
  Runtime<Model, Msg> runtime;
};

}  // namespace vantok::tui::testing
