/*
 * Works out where the grid's titles and plots go and which key submits it. The layout keeps the
 * top row for the status, divides the rest evenly into panels, then cuts a title row off each
 * panel. All sizes are unsigned, so each subtraction is guarded against wrapping below zero.
 */
#include "function_plotter/grid/grid_frame.hpp"

#include <variant>

namespace vantok::playground::function_plotter {

// Neighbours compute their shared edge with the same division, so rounding leaves no overlap or
// hole. With width 101 and 2 columns the edges are 0, 50 and 101, giving widths 49 and 50 after
// the gap. `cols` and `rows` must not be zero.
render::Rect grid_panel_rects(std::size_t i, std::size_t cols, std::size_t rows, std::uint16_t width,
                              std::uint16_t height) {
  const std::size_t col = i % cols, row = i / cols;
  const std::size_t x0 = col * width / cols, x1 = (col + 1) * width / cols;
  const std::size_t y0 = row * height / rows, y1 = (row + 1) * height / rows;
  return {static_cast<std::uint16_t>(x0), static_cast<std::uint16_t>(y0),
          static_cast<std::uint16_t>(x1 == x0 ? 0 : x1 - x0 - 1), static_cast<std::uint16_t>(y1 - y0)};
}

std::vector<tui::ChildPlacement> grid_placements(std::size_t children, const render::Rect& area) {
  std::vector<tui::ChildPlacement> placements;
  const std::size_t panels = children / 2;
  if (panels == 0) return placements;
  // Two columns need at least two panels, which is four children.
  const std::size_t cols = children >= 4 && area.width >= 80 ? 2 : 1;
  // Rounded up: three panels in two columns take two rows, with the last place empty.
  const std::size_t rows = (panels + cols - 1) / cols;
  const std::uint16_t height = area.height == 0 ? 0 : static_cast<std::uint16_t>(area.height - 1);
  for (std::size_t i = 0; i < panels; ++i) {
    const render::Rect r = grid_panel_rects(i, cols, rows, area.width, height);
    const auto x = static_cast<std::uint16_t>(area.x + r.x);
    const auto title_y = static_cast<std::uint16_t>(area.y + 1 + r.y);
    // A panel with no height gets no title, so the plot's height below cannot wrap. A panel one
    // row high is all title.
    const std::uint16_t title_height = r.height == 0 ? 0 : 1;
    placements.push_back({2 * i, {x, title_y, r.width, title_height}});
    placements.push_back({2 * i + 1, {x, static_cast<std::uint16_t>(title_y + title_height), r.width,
                                      static_cast<std::uint16_t>(r.height - title_height)}});
  }
  return placements;
}

bool is_submit_key(const render::Event& event) {
  const auto* key = std::get_if<render::KeyEvent>(&event);
  if (key == nullptr || key->kind != render::KeyEventKind::Press || !key->modifiers.empty()) return false;
  return key->code == render::KeyCode(render::KeyCode::Kind::Enter) || key->code == render::KeyCode::function(5);
}

}  // namespace vantok::playground::function_plotter
