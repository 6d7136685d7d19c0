/*
 * Finds a place for the menu box beside the whale, draws it and tells which item a click hits. The
 * layout measures the widest label, tries right, left, then below or above, and returns box and
 * tail together; without room the default kNoMenu stays. Drawing and hit test read only that
 * result and must agree on its rows: item i stands on box row i + 1.
 */
#include "wavelorn_pet/pet/menu.hpp"

#include <algorithm>

#include "vantok/render/text.hpp"
#include "vantok/tui/drawing.hpp"
#include "wavelorn_pet/pet/box_colour.hpp"

namespace vantok::playground::wavelorn_pet {
namespace {

std::int64_t widest_label(std::span<const MenuItem> items, bool chinese) {
  std::size_t g = 0;
  for (const MenuItem& item : items) g = std::max(g, render::text::display_width(item.label(chinese)));
  return static_cast<std::int64_t>(g);
}

}  // namespace

PetMenu layout_menu(const render::Rect& whale, std::uint16_t cols, std::uint16_t rows, bool chinese,
                    std::span<const MenuItem> items) {
  PetMenu menu;
  menu.chinese = chinese;
  menu.items = items;
  // A row for each item between the top and bottom borders.
  const auto box_height = static_cast<std::int64_t>(items.size()) + 2;
  // A border and a blank on each side of the label make w. One more column is asked for and stays
  // free at the right: with g = 6 on 80 columns, max_x is 69 and the box ends at column 78.
  const std::int64_t g = widest_label(items, chinese), w = g + 4;
  if (cols < g + 5 || rows < box_height) return menu;
  const std::int64_t x = whale.x, y = whale.y, right = x + whale.width, bottom = y + whale.height;
  const std::int64_t max_x = cols - (g + 5), max_y = rows - box_height;
  const std::int64_t top = std::min(y, max_y), middle = y + whale.height / 2;
  // Beside the whale the tail points at its middle row.
  const std::int64_t side_tail_y = top >= middle ? 1 : std::min<std::int64_t>(middle - top, box_height - 2);
  // A whale at row 10, 8 rows high, has its middle at 14; a box of 5 rows with its top at 10 gets
  // the tail at min(4, 3) = 3, above the bottom corner.
  std::int64_t bx = 0, by = top, tx = 0, ty = side_tail_y;
  if (max_x >= right) {
    bx = right;
    menu.tail = U'◂';
  } else if (x >= w) {
    bx = x - w;
    menu.tail = U'▸';
    tx = w - 1;
  } else {
    // Below or above, the tail points at its middle column.
    bx = std::min(x, max_x);
    by = y < box_height ? std::min(bottom, max_y) : std::min(y - box_height, max_y);
    // Columns 1 to g + 2 keep the tail off the corners at 0 and g + 3.
    tx = std::clamp<std::int64_t>(std::max<std::int64_t>(x + whale.width / 2 - bx, 0), 1, g + 2);
    // The side is read from where the box ended up: the limit max_y may have pushed it over the
    // whale, and then neither test holds and the menu shows without a tail.
    if (by >= bottom) {
      menu.tail = U'▴';
      ty = 0;
    } else if (by + box_height <= y) {
      menu.tail = U'▾';
      ty = box_height - 1;
    } else {
      menu.tail = PetMenu::kNoTail;
      tx = ty = 0;
    }
  }
  menu.tail_x = static_cast<std::uint16_t>(tx);
  menu.tail_y = static_cast<std::uint16_t>(ty);
  menu.x = static_cast<std::uint16_t>(bx);
  menu.y = static_cast<std::uint16_t>(by);
  menu.width = static_cast<std::uint16_t>(w);
  menu.height = static_cast<std::uint16_t>(box_height);
  return menu;
}

render::RenderResult<render::Size> PetMenu::draw(render::Chunk& chunk) const {
  const render::Rect& area = chunk.area();
  auto box = chunk.from_area({area.x, area.y, width, height});
  if (!box) return std::unexpected(box.error());
  const render::Style cyan = foreground(tui::TuiColor(tui::TuiColor::Kind::Cyan));
  box->fill(0, 0, width, height, U' ', render::Style{});
  tui::draw_border(*box, tui::BorderKind::Rounded, cyan);
  // Goes over the finished border; kNoTail and kNoMenu are both negative and draw nothing.
  if (tail >= 0) {
    if (auto r = box->set_char(tail_x, tail_y, static_cast<char32_t>(tail), cyan); !r) return std::unexpected(r.error());
  }
  for (std::uint16_t i = 0; i < items.size(); ++i) {
    if (auto r = box->set_string(2, i + 1, items[i].label(chinese), render::Style{}); !r) {
      return std::unexpected(r.error());
    }
  }
  return render::Size{width, height};
}

std::optional<MenuAction> PetMenu::action_at(std::uint16_t col, std::uint16_t row) const {
  // The first item stands on the box's second row: 1-based, y + 2.
  if (!shown() || col < x + 2 || col > x + width - 1 || row < y + 2) return std::nullopt;
  // With y = 4 the first item is on 1-based row 6, which gives 0; the test on row above keeps this
  // subtraction from going below zero.
  const std::size_t item = row - (y + 2);
  if (item >= items.size()) return std::nullopt;
  return items[item].action;
}

}  // namespace vantok::playground::wavelorn_pet
