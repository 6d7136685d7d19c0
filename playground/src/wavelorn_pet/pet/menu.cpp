#include "wavelorn_pet/pet/menu.hpp"

#include <algorithm>

#include "vantok/render/text.hpp"
#include "vantok/tui/drawing.hpp"
#include "wavelorn_pet/pet/box_colour.hpp"
#include "wavelorn_pet/dialogue.hpp"

namespace vantok::playground::wavelorn_pet {
namespace {

constexpr std::int64_t kMenuHeight = 5;

std::int64_t widest_label(bool chinese) {
  std::size_t g = 0;
  for (const std::string_view label : menu_labels(chinese)) g = std::max(g, render::text::display_width(label));
  return static_cast<std::int64_t>(g);
}

}  // namespace

PetMenu layout_menu(const render::Rect& whale, std::uint16_t cols, std::uint16_t rows, bool chinese) {
  PetMenu menu;
  menu.chinese = chinese;
  const std::int64_t g = widest_label(chinese), w = g + 4;
  if (cols < g + 5 || rows < kMenuHeight) return menu;
  const std::int64_t x = whale.x, y = whale.y, right = x + whale.width, bottom = y + whale.height;
  const std::int64_t max_x = cols - (g + 5), max_y = rows - kMenuHeight;
  const std::int64_t top = std::min(y, max_y), middle = y + whale.height / 2;
  // Beside the whale the tail points at its middle row.
  const std::int64_t side_tail_y = top >= middle ? 1 : std::min<std::int64_t>(middle - top, 3);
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
    by = y < kMenuHeight ? std::min(bottom, max_y) : std::min(y - kMenuHeight, max_y);
    tx = std::clamp<std::int64_t>(std::max<std::int64_t>(x + whale.width / 2 - bx, 0), 1, g + 2);
    if (by >= bottom) {
      menu.tail = U'▴';
      ty = 0;
    } else if (by + kMenuHeight <= y) {
      menu.tail = U'▾';
      ty = kMenuHeight - 1;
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
  menu.height = static_cast<std::uint16_t>(kMenuHeight);
  return menu;
}

render::RenderResult<render::Size> PetMenu::draw(render::Chunk& chunk) const {
  const render::Rect& area = chunk.area();
  auto box = chunk.from_area({area.x, area.y, width, height});
  if (!box) return std::unexpected(box.error());
  const render::Style cyan = foreground(tui::TuiColor(tui::TuiColor::Kind::Cyan));
  box->fill(0, 0, width, height, U' ', render::Style{});
  tui::draw_border(*box, tui::BorderKind::Rounded, cyan);
  if (tail >= 0) {
    if (auto r = box->set_char(tail_x, tail_y, static_cast<char32_t>(tail), cyan); !r) return std::unexpected(r.error());
  }
  const auto& labels = menu_labels(chinese);
  for (std::uint16_t i = 0; i < labels.size(); ++i) {
    if (auto r = box->set_string(2, i + 1, labels[i], render::Style{}); !r) return std::unexpected(r.error());
  }
  return render::Size{width, height};
}

}  // namespace vantok::playground::wavelorn_pet
