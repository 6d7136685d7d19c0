// The pet under the mouse: petting, dragging, the menu, the treat and the
// pointer chase.

#include <algorithm>

#include "wavelorn_pet/pet/pet.hpp"

namespace vantok::playground::wavelorn_pet {
namespace {

// The chase starts when the new chase_dice is at or below this value (2^30 - 1), so raising it
// makes chases likelier.
constexpr std::uint32_t kChaseOdds = 1073741823;
constexpr std::uint16_t kGlanceAfterLook = 8;
constexpr std::uint16_t kGlanceAfterChase = 48;

// Mouse cells count from 1 and the menu's corner from 0, hence the minus one: with menu.x = 4 and
// width 10, columns 5 to 14 hit.
bool menu_hit(const PetMenu& menu, std::uint16_t col, std::uint16_t row) {
  return menu.shown() && col >= 1 && row >= 1 && col - 1 >= menu.x && col - 1 < menu.x + menu.width &&
         row - 1 >= menu.y && row - 1 < menu.y + menu.height;
}

// Unlike the menu, the treat's position is compared with the mouse cell directly, and it is one
// row high.
bool on_fish_row(const std::optional<FishPlacement>& fish, std::uint16_t col, std::uint16_t row) {
  return fish && row == fish->row && col >= fish->col && col < fish->col + fish->cells;
}

}  // namespace

// Tests the picture's own pixels under the cell, so a cell inside the whale's square that shows
// only transparent pixels does not count as the whale.
bool Pet::sprite_hit(std::uint16_t col, std::uint16_t row) const {
  if (!drawn_sprite || !drawn_sprite->pixels) return false;
  const DrawnSprite& s = *drawn_sprite;
  if (col < s.col || row < s.row) return false;
  // The four bounds clip the cell to the picture, in pixels from the corner of the sprite's first
  // cell. With cell_w 10, x_offset 4 and size 50, the first column scans 4 to 9 and the sixth 50
  // to 53; one further gives left 60 and right 54, so the loop never runs.
  const std::uint32_t top = std::max<std::uint32_t>(s.y_offset, static_cast<std::uint32_t>(row - s.row) * s.cell_h);
  const std::uint32_t bottom = std::min<std::uint32_t>((row - s.row + 1u) * s.cell_h, s.y_offset + s.size);
  const std::uint32_t left = std::max<std::uint32_t>(s.x_offset, static_cast<std::uint32_t>(col - s.col) * s.cell_w);
  const std::uint32_t right = std::min<std::uint32_t>((col - s.col + 1u) * s.cell_w, s.x_offset + s.size);
  for (std::uint32_t y = top; y < bottom; ++y) {
    for (std::uint32_t x = left; x < right; ++x) {
      if ((*s.pixels)[(std::size_t{y - s.y_offset} * s.size + (x - s.x_offset)) * 4 + 3] >= 128) return true;
    }
  }
  return false;
}

bool Pet::claims_mouse(overlay::MouseReport::Kind kind, std::uint16_t col, std::uint16_t row,
                       std::optional<std::pair<std::uint32_t, std::uint32_t>> pixel) const {
  // Only presses are claimed; drags, releases and moves get false here even while handle_mouse
  // would act on them.
  if (kind != overlay::MouseReport::LeftPress && kind != overlay::MouseReport::RightPress) return false;
  if (animation.treat_state == PetAnimation::kTreatFollowing) return true;
  const bool on_menu = menu_open && menu_hit(drawn_menu, col, row);
  // On the treat's row the answer ends here without testing the whale.
  if (animation.treat_state != PetAnimation::kNoTreat && drawn_fish && row == drawn_fish->row) {
    return on_fish_row(drawn_fish, col, row) || on_menu;
  }
  if (on_menu) return true;
  if (!drawn_sprite) return false;
  if (!pixel) return sprite_hit(col, row);
  // Pixel-precise hit: nothing passes pixels yet.
  const DrawnSprite& s = *drawn_sprite;
  // Pixel and cell both count from 1, and signed 64-bit maths lets a pointer left of the picture
  // come out negative. With cell_w 10, s.col 3 and x_offset 4 the picture starts at pixel 25,
  // which gives px 0.
  const std::int64_t px = std::int64_t{pixel->first} - 1 - (std::int64_t{s.cell_w} * (s.col - 1) + s.x_offset);
  const std::int64_t py = std::int64_t{pixel->second} - 1 - (std::int64_t{s.cell_h} * (s.row - 1) + s.y_offset);
  if (px < 0 || py < 0 || px >= s.size || py >= s.size) return false;
  return (*s.pixels)[(static_cast<std::size_t>(py) * s.size + static_cast<std::size_t>(px)) * 4 + 3] >= 128;
}

void Pet::press_on_whale(overlay::MouseReport::Kind kind, std::uint16_t col, std::uint16_t row, tui::Instant now) {
  if (!sprite_hit(col, row)) return;
  if (kind == overlay::MouseReport::LeftPress) {
    drag_anchor_col = col;
    drag_anchor_row = row;
    // Keeps which cell of the whale was gripped, so a drag moves it without its corner jumping to
    // the pointer. The sprite exists here because sprite_hit succeeded.
    drag_offset = {static_cast<std::uint16_t>(col - drawn_sprite->col), static_cast<std::uint16_t>(row - drawn_sprite->row)};
    drag_state = kDragPressed;
    // Pressing again while the hearts play leaves them running rather than restarting them.
    if (animation.action != PetAction::Hearts) animation.start(PetAction::Hearts);
    arm_hint(now);
  } else {
    drag_state = kNoDrag;
    menu_open = true;
    hint_deadline = now;
  }
}

void Pet::chase_pointer(std::uint16_t col, std::uint16_t row) {
  bool far = false;
  if (drawn_sprite) {
    const DrawnSprite& s = *drawn_sprite;
    // The box around the whale has two spare columns on each side and one spare row above and
    // below. With s.col 10, size 50, x_offset 4 and cell_w 10 the whale covers columns 10 to 15,
    // and a pointer in 8 to 17 is near.
    const std::uint32_t left = s.col > 2 ? s.col - 2u : 0u;
    const std::uint32_t right = std::min<std::uint32_t>(s.col + (s.size + s.x_offset + s.cell_w - 1) / s.cell_w + 1, 65535);
    const std::uint32_t top = s.row > 1 ? s.row - 1u : 0u;
    const std::uint32_t bottom = std::min<std::uint32_t>(s.row + (s.size + s.y_offset + s.cell_h - 1) / s.cell_h, 65535);
    far = col < left || col > right || row < top || row > bottom;
  }
  if (animation.chase_state == PetAnimation::kDisabled) return;
  // A near pointer ends the chase, except during a dive or swim, where an active chase goes on to
  // take the new target.
  if (!far && animation.action != PetAction::Dive && animation.action != PetAction::Swim) {
    animation.chase_state = PetAnimation::kIdle;
    return;
  }
  if (animation.chase_state == PetAnimation::kIdle) {
    const PetAction a = animation.action;
    if ((a != PetAction::Bob && a != PetAction::LookUp && a != PetAction::Rest) || animation.glance_cooldown != 0) return;
    animation.chase_dice = PetAnimation::next_random(animation.chase_dice);
    // The cooldown is set before the draw is judged, so a lost draw also costs a wait. Otherwise a
    // stream of move events would draw again and again until one won.
    animation.glance_cooldown = kGlanceAfterLook;
    if (animation.chase_dice > kChaseOdds) return;
    animation.glance_cooldown = kGlanceAfterChase;
  }
  // An active chase arrives here without a new draw, so later events simply move its target.
  animation.chase_state = PetAnimation::kActive;
  animation.chase_col = col;
  animation.chase_row = row;
}

// The order decides who gets an event: an open menu first, then a drag of the whale, then the
// treat, and the bare whale last.
void Pet::handle_mouse(overlay::MouseReport::Kind kind, std::uint16_t col, std::uint16_t row, tui::Instant now) {
  if (!has(PetFeature::Mouse)) return;
  if (menu_open) {
    if (kind == overlay::MouseReport::RightPress) menu_open = false;
    // While the menu is open everything but a left press is swallowed, so the whale neither chases
    // nor opens the menu again on the right press that closed it.
    if (kind != overlay::MouseReport::LeftPress) return;
    menu_open = false;
    if (!drawn_menu.shown()) return;
    const std::optional<MenuAction> action = drawn_menu.action_at(col, row);
    if (!action) return;
    switch (*action) {
      case MenuAction::Nap: animation.start_busy(PetAction::Nap); break;
      case MenuAction::Bubbles: animation.start_busy(PetAction::Bubbles); break;
      case MenuAction::Feed:
        animation.treat_col = col;
        animation.treat_row = row;
        animation.treat_state = PetAnimation::kTreatFollowing;
        break;
    }
    return;
  }
  if ((drag_state == kDragPressed || drag_state == kDragging) &&
      (kind == overlay::MouseReport::LeftDrag || kind == overlay::MouseReport::LeftRelease)) {
    const bool moved = col != drag_anchor_col || row != drag_anchor_row;
    // Once dragging, returning to the anchor cell still moves the whale; a press and release
    // within one cell never sets a drag position.
    if (moved) drag_state = kDragging;
    if (drag_state == kDragging) {
      animation.dragged = true;
      // The comparison keeps the 16-bit result from wrapping. With an offset of 3, column 10 gives
      // 7, while column 2 gives 0 and is raised to 1, the first cell.
      animation.drag_col = std::max<std::uint16_t>(col > drag_offset.first ? col - drag_offset.first : 0, 1);
      animation.drag_row = std::max<std::uint16_t>(row > drag_offset.second ? row - drag_offset.second : 0, 1);
    }
    if (kind == overlay::MouseReport::LeftRelease) drag_state = kNoDrag;
    return;
  }
  const std::uint8_t treat = animation.treat_state;
  const auto move_treat = [&](std::uint8_t state) {
    animation.treat_col = col;
    animation.treat_row = row;
    animation.treat_state = state;
  };
  if (treat == PetAnimation::kNoTreat) {
    switch (kind) {
      case overlay::MouseReport::LeftPress:
      case overlay::MouseReport::RightPress: press_on_whale(kind, col, row, now); break;
      case overlay::MouseReport::LeftDrag:
      case overlay::MouseReport::Move: chase_pointer(col, row); break;
      default: break;
    }
    return;
  }
  switch (kind) {
    case overlay::MouseReport::LeftPress:
      // A following treat is picked up by a press anywhere; otherwise the press must land on the
      // drawn treat, or it goes to the whale.
      if (treat != PetAnimation::kTreatFollowing && !on_fish_row(drawn_fish, col, row)) {
        press_on_whale(kind, col, row, now);
      } else {
        move_treat(PetAnimation::kTreatDragged);
      }
      break;
    case overlay::MouseReport::LeftDrag:
      // A dropped treat ignores drags until a press on it has made it dragged again.
      if (treat != PetAnimation::kTreatDropped) move_treat(PetAnimation::kTreatDragged);
      break;
    case overlay::MouseReport::LeftRelease:
      if (treat == PetAnimation::kTreatDragged) move_treat(PetAnimation::kTreatDropped);
      break;
    // With a treat out, a right press takes it away instead of opening the menu.
    case overlay::MouseReport::RightPress: animation.treat_state = PetAnimation::kNoTreat; break;
    case overlay::MouseReport::Move:
      if (treat == PetAnimation::kTreatFollowing) move_treat(PetAnimation::kTreatFollowing);
      break;
    case overlay::MouseReport::Other: break;
  }
}

}  // namespace vantok::playground::wavelorn_pet
