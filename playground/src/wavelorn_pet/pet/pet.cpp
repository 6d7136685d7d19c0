/*
 * Runs the pet from frame to frame and appends to a string what the terminal must show, as Kitty
 * images when kitty_ is set and else as Sixel and text. An update measures the window, steps the
 * animation, places the whale, lets it bite, settles menu, bubble and treat, and draws only if
 * something changed or repaint or re_present is set. The drawn_ members record what is on the
 * screen; a clear takes it off and empties them, so the next update draws again. Bitten text and
 * cells under Sixel pictures are painted back from a screen mirror.
 */
#include "wavelorn_pet/pet/pet.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <random>

#include "vantok/render/cell_output.hpp"
#include "vantok/render/sixel_picture.hpp"
#include "wavelorn_pet/animation/bite_motion.hpp"
#include "wavelorn_pet/animation/frame_table.hpp"
#include "wavelorn_pet/dialogue.hpp"
#include "wavelorn_pet/pet/box_text.hpp"

namespace vantok::playground::wavelorn_pet {
namespace {

// The drawn treat moves at most once per frame period.
constexpr tui::Duration kTreatThrottle = std::chrono::nanoseconds(33'333'334);
constexpr tui::Duration kHintLife = std::chrono::seconds(3);
// Steps into `Bite` after which the mouth has closed on its target.
constexpr std::uint16_t kBiteLands = 19;
// Two pictures of the idle cycle ride with each drawing: about 10 KB.
constexpr std::size_t kIdlePicturesPerDrawing = 2;

std::uint16_t sat16(std::uint64_t v) { return static_cast<std::uint16_t>(std::min<std::uint64_t>(v, 65535)); }
// ceil_div(100, 8) is 107 / 8 = 13. b must not be 0.
std::uint32_t ceil_div(std::uint32_t a, std::uint32_t b) { return (a + b - 1) / b; }

// The whale's size follows the window; it fits in the rows a picture may cover.
std::uint32_t sprite_edge(std::uint16_t cols, std::uint16_t rows, std::uint16_t picture_rows, std::uint16_t cell_w,
                          std::uint16_t cell_h, std::uint32_t band) {
  // A third of the window's height, held between 48 and 192, then cut to what fits. With 24 rows
  // of 16 pixels that is 384 / 3 = 128; under Sixel the 23 usable rows give 368, or 366 in whole
  // bands, so 128 stands. A window of one column gives 0, on which update hides the pet.
  const std::uint32_t tall = std::uint32_t{rows} * cell_h;
  const std::uint32_t room = std::uint32_t{picture_rows} * cell_h;
  const std::uint32_t wide = (cols > 1 ? cols - 1u : 0u) * std::uint32_t{cell_w};
  return std::min({std::clamp<std::uint32_t>(tall / 3, 48, 192), wide, room / band * band});
}

// A Sixel picture must end above the last row: drawing on it scrolls the
// screen (xterm with its Sixel scrolling on).
std::uint16_t rows_for_pictures(std::uint16_t rows, bool sixel) { return sixel && rows > 0 ? rows - 1 : rows; }

// 1 when the mouth is on the whale's left. Within a whale's width of either edge the edge decides:
// on 80 columns with a whale of 16, targets up to column 16 give 1 and those from 64 on give 0.
// Between them the target's side of the whale's middle column decides, and the way it faces counts
// only for a target right on that column.
std::uint8_t mouth_left(const PetAnimation& a, std::uint16_t col, std::uint16_t cols, std::uint16_t whale_columns) {
  if (col <= whale_columns) return 1;
  if (col >= cols - std::min(cols, whale_columns)) return 0;
  const std::uint32_t middle = std::uint32_t{a.x} + whale_columns / 2 + 1;
  if (col < middle) return 1;
  if (col > middle) return 0;
  return a.facing_left ? 1 : 0;
}

// Compares the treat's one row, widened by a column on each side, with a 0-based rectangle: 4
// cells from 1-based column 10 lie at 9 to 12 and are tested as 8 to 13. An empty rectangle
// touches nothing.
bool fish_touches(const FishPlacement& fish, const render::Rect& rect) {
  const render::Rect widened{static_cast<std::uint16_t>(fish.col > 1 ? fish.col - 2 : 0),
                             static_cast<std::uint16_t>(fish.row - 1), sat16(fish.cells + 2u), 1};
  return rect.width != 0 && rect.height != 0 && widened.intersection(rect).has_value();
}

render::Rect rect_of(const SpeechBubble& b) { return {b.x, b.y, b.width, b.height}; }
render::Rect rect_of(const PetMenu& m) { return {m.x, m.y, m.width, m.height}; }

}  // namespace

Pet Pet::create(const Pack& pack, FeatureSet features, bool chinese, std::optional<PetKittyImages> kitty,
                std::shared_ptr<const GlyphFont> font, tui::Instant now) {
  std::random_device device;
  const auto seed = static_cast<std::uint32_t>(device());
  Pet pet(pack, std::move(features));
  // Reads the pet's own features_, since the parameter has been moved from by now.
  pet.animation = PetAnimation::create(seed, pet.features_);
  if (pet.has(PetFeature::Speech)) pet.speech.emplace();
  pet.treat_stamp = now;
  pet.chinese = chinese;
  pet.kitty_ = std::move(kitty);
  pet.font_ = std::move(font);
  return pet;
}

// Only the first call sets the deadline; a later one does not prolong the hint.
void Pet::arm_hint(tui::Instant now) {
  if (!hint_deadline) hint_deadline = now + kHintLife;
}

// Takes over a new target without breaking off a bite that still fits it. Kind 0 must keep the
// very cell, kind 1 needs the bitten row within the new range, and the others allow 3 columns of
// drift on the same row: a bite at column 20 goes on for a target at 23 but not at 24. Otherwise
// bite_flag is cleared and nothing more is erased for the old target.
void Pet::set_forage_target(std::uint16_t col, std::uint16_t row, std::uint8_t kind, std::uint8_t count,
                            std::uint16_t low, std::uint16_t high) {
  if (animation.forage_state == PetAnimation::kDisabled) return;
  bool keep = false;
  // Must run before forage_kind is overwritten below: a bite of one kind does not carry over to
  // another.
  if ((bite_flag & 1) != 0 && kind == forage_kind) {
    switch (kind) {
      case 0: keep = col == bite_col && row == bite_row; break;
      case 1: keep = bite_row >= low && bite_row <= high; break;
      default: keep = row == bite_row && (col > bite_col ? col - bite_col : bite_col - col) <= 3; break;
    }
  }
  if (!keep) bite_flag = 0;
  forage_kind = kind;
  nibble_count = count;
  forage_low = low;
  forage_high = high;
  animation.forage_state = PetAnimation::kActive;
  animation.forage_col = col;
  animation.forage_row = row;
}

// The primary mirror if there is one, else the secondary; null without either, which callers have
// to allow for.
const overlay::ScreenMirror* Pet::bite_mirror() const {
  if (restore_primary) return &*restore_primary;
  return restore_secondary ? &*restore_secondary : nullptr;
}

// Blanks the bitten text on the terminal only: the mirror keeps it, and
// restore_erased paints it back once the bite is over.
void Pet::bite(std::uint32_t sub, std::uint16_t mouth_col, std::uint16_t cols, std::string& out) {
  const PetAnimation& a = animation;
  const overlay::ScreenMirror* mirror = bite_mirror();
  // Kind 0 erases one character when the mouth closes, kind 1 erases a stretch of rows bit by bit
  // as the mouth passes, and the others erase nothing and only report a count.
  switch (forage_kind) {
    case 0: {
      // A counter of 19 still waits and 20 erases; clearing bite_flag below makes it happen once
      // per bite.
      if (a.counter <= kBiteLands) return;
      const auto cell = mirror && bite_row > 0 && bite_col > 0
                            ? mirror->cell(static_cast<std::uint16_t>(bite_row - 1), static_cast<std::uint16_t>(bite_col - 1))
                            : std::nullopt;
      // Both halves of a wide character go together, and the remembered span is 2 wide so that
      // both come back. Without a mirror the character counts as narrow.
      const bool wide = cell && cell->wide;
      // Many terminals fill erased cells with the current background, so the default is set first.
      out += render::command::DEFAULT_BACKGROUND;
      render::command::move_to(out, static_cast<std::uint16_t>(bite_col - 1), static_cast<std::uint16_t>(bite_row - 1));
      // One cell is erased with the parameter left at its default.
      if (wide) {
        render::command::erase_characters(out, 2);
      } else {
        out += render::command::ERASE_CHARACTER;
      }
      if (bite_col <= cols) remember_erased({bite_col, bite_row, static_cast<std::uint16_t>(wide ? 2 : 1)});
      // The erasure may cut into a picture lying there; show_whale comes later in the same update
      // and then draws everything again.
      repaint = true;
      bite_flag = 0;
      return;
    }
    case 1: {
      // Reached on each update of the bite with the mouth's present column. bite_sweep gives the
      // part that is due, or none, and only a sweep that erased something asks for a repaint.
      if (mirror != nullptr && bite_row >= forage_low && bite_row <= forage_high && pending_bite.pending()) {
        if (const auto swept = bite_sweep(pending_bite, sub, mouth_col)) {
          std::vector<ErasedSpan> spans;
          write_bite(*mirror, bite_col, bite_row, forage_low, forage_high, swept->first, swept->second, out, &spans);
          for (const ErasedSpan& span : spans) remember_erased(span);
          if (!spans.empty()) repaint = true;
        }
      }
      if (a.counter > kBiteLands) bite_flag = 0;
      return;
    }
    default:
      // The text stays as it is; the count given with the target is passed on in nibbled once the
      // mouth has closed.
      if (a.counter > kBiteLands) {
        nibbled = nibble_count;
        bite_flag = 0;
      }
      return;
  }
}

// One span per row, widened to cover every erasure of the bite.
void Pet::remember_erased(const ErasedSpan& span) {
  for (ErasedSpan& held : erased) {
    if (held.row != span.row) continue;
    // Worked out before held.col moves, as it needs the old one. Column 10 with width 3 joined
    // with column 15 with width 2 gives right = 17 and a span of 7 from column 10; the untouched
    // cells 13 and 14 are then repainted as the mirror has them.
    const std::uint32_t right = std::max(held.col + held.width, span.col + span.width);
    held.col = std::min(held.col, span.col);
    held.width = static_cast<std::uint16_t>(right - held.col);
    return;
  }
  erased.push_back(span);
}

// Called on each update outside a bite and from clear; the emptied list makes a second call write
// nothing.
void Pet::restore_erased(std::string& out) {
  if (erased.empty()) return;
  out += render::command::SGR_RESET;
  for (const ErasedSpan& span : erased) {
    overlay::ScreenMirror::repaint_row(bite_mirror(), span.col, span.row, span.width, out);
  }
  erased.clear();
}

// Under Kitty the text beneath was not overwritten, so hiding the image is enough; a box drawn as
// text has to be painted back from the mirror. Menu and bubble share the one overlay image, so
// hiding it for one takes the other away too, and the follow methods set repaint to bring it back.
std::expected<void, IoError> Pet::erase_overlay(const render::Rect& rect, std::uint16_t cols, std::uint16_t rows,
                                                std::string& out) {
  if (kitty_) {
    append_kitty(out, [&](std::vector<std::uint8_t>& bytes) { kitty_->overlay.hide(bytes); });
  } else {
    overlay::ScreenMirror::repaint_area(rect, cols, rows, primary(), out);
  }
  return {};
}

std::expected<void, IoError> Pet::erase_fish(std::uint16_t cols, std::uint16_t rows, std::string& out) {
  // drawn_fish must be set. It is copied before the reset because the cells to repaint are read
  // from it.
  const FishPlacement fish = *drawn_fish;
  drawn_fish.reset();
  if (kitty_) {
    append_kitty(out, [&](std::vector<std::uint8_t>& bytes) { kitty_->treat.hide(bytes); });
  } else {
    repaint_fish_cells(fish, cols, rows, out);
  }
  return {};
}

void Pet::repaint_fish_cells(const FishPlacement& fish, std::uint16_t cols, std::uint16_t rows, std::string& out) const {
  // The window may have shrunk since the treat was drawn, so its old place can lie outside.
  if (fish.col < 1 || fish.col > cols || fish.row < 1 || fish.row > rows) return;
  out += render::command::SGR_RESET;
  // Stops at the last column: a treat of 4 cells at column 78 of 80 repaints 80 - 78 + 1 = 3.
  repaint_sixel_cells(primary(), fish.col, fish.row,
                      std::min<std::uint16_t>(fish.cells, static_cast<std::uint16_t>(cols - fish.col + 1)), out);
}

// Drawing reaches the shell's screen: the cells clear() may have repainted on
// the child's other one are repainted here.
void Pet::repaint_cleared(const DrawnSprite* next, std::uint16_t cols, std::uint16_t rows, std::string& out) {
  if (cleared_sprite) restore_under_sprite(*cleared_sprite, next, cols, rows, primary(), out);
  if (cleared_fish) repaint_fish_cells(*cleared_fish, cols, rows, out);
  cleared_sprite.reset();
  cleared_fish.reset();
}

// False without a mirror too, so that clear then keeps what it repainted for another pass.
bool Pet::shell_screen_shown() const {
  const overlay::ScreenMirror* mirror = bite_mirror();
  return mirror != nullptr && !mirror->alternate_active();
}

// Takes off menu, treat, bubble and whale, and then gives back bitten text. The emptied drawn_
// members make the whale count as moved and the boxes as changed, so the next update draws all of
// them in full.
std::expected<void, IoError> Pet::clear(std::uint16_t cols, std::uint16_t rows, std::string& out) {
  re_present = false;
  // A clear comes before output the mirror has not taken yet, so the mirror
  // tells which screen it reaches; unknown without one.
  const bool on_shell = shell_screen_shown();
  if (drawn_menu.shown()) {
    const render::Rect rect = rect_of(drawn_menu);
    drawn_menu = PetMenu{};
    if (auto r = erase_overlay(rect, cols, rows, out); !r) return r;
  }
  if (drawn_fish) {
    // Stored before erase_fish resets drawn_fish. Only Sixel needs it: a Kitty image goes with its
    // placement, while painted cells may have to be repaired again on the shell's screen.
    if (!kitty_ && !on_shell) cleared_fish = drawn_fish;
    if (auto r = erase_fish(cols, rows, out); !r) return r;
  } else if (cleared_fish) {
    // Nothing was drawn since the last clear, but these cells are still owed: they are repainted
    // on each clear until one is known to reach the shell's screen.
    repaint_fish_cells(*cleared_fish, cols, rows, out);
    if (on_shell) cleared_fish.reset();
  }
  if (drawn_bubble.side != SpeechBubble::None) {
    const render::Rect rect = rect_of(drawn_bubble);
    drawn_bubble = SpeechBubble{};
    if (auto r = erase_overlay(rect, cols, rows, out); !r) return r;
  }
  if (drawn_sprite) {
    const DrawnSprite sprite = *drawn_sprite;
    drawn_sprite.reset();
    if (kitty_) {
      // Only the placement goes: after the shell's output the whale comes
      // back for a placement's bytes, not its picture's.
      append_kitty(out, [&](std::vector<std::uint8_t>& bytes) { kitty_->whale.hide(bytes); });
    } else {
      composed_ = ComposedSprite{};
      restore_under_sprite(sprite, nullptr, cols, rows, primary(), out);
      if (!on_shell) cleared_sprite = sprite;
    }
  } else if (cleared_sprite) {
    restore_under_sprite(*cleared_sprite, nullptr, cols, rows, primary(), out);
    if (on_shell) cleared_sprite.reset();
  }
  restore_erased(out);
  return {};
}

std::expected<void, IoError> Pet::update(std::uint64_t frame, std::uint16_t cols, std::uint16_t rows,
                                         std::uint16_t cell_w, std::uint16_t cell_h, tui::Instant now,
                                         std::string& out) {
  // The divisions below need a cell size; until it is known the animation does not step either.
  if (cell_w == 0 || cell_h == 0) return {};
  // Sixel data comes in bands of six pixel rows. Kitty has no such unit, and 1 makes the rounding
  // below do nothing.
  const std::uint32_t band = kitty_ ? 1 : 6;
  const std::uint16_t picture_rows = rows_for_pictures(rows, !kitty_);
  const std::uint32_t size = sprite_edge(cols, rows, picture_rows, cell_w, cell_h, band);
  if (size == 0) return hide_while_too_small(cols, rows, out);
  // The height a picture takes up on the screen, in whole bands: a size of 128 becomes 132 under
  // Sixel. With cells of 8 x 16 the whale then covers 16 columns and 9 rows, against 8 rows under
  // Kitty. On 80 columns max_x is 80 - 16 - 1 = 63, which leaves one column spare.
  const std::uint32_t height = ceil_div(size, band) * band;
  Stage stage{cols, rows, cell_w, cell_h, band, picture_rows, size};
  stage.whale_columns = static_cast<std::uint16_t>(ceil_div(size, cell_w));
  stage.whale_rows = static_cast<std::uint16_t>(ceil_div(height, cell_h));
  stage.max_x = static_cast<std::uint16_t>(cols > stage.whale_columns ? cols - stage.whale_columns - 1 : 0);
  stage.max_y = static_cast<std::uint16_t>(picture_rows > stage.whale_rows ? picture_rows - stage.whale_rows : 0);

  const bool biting = step_behaviour(frame, stage);
  // Three frames make one tick, so sub counts frames within the action: counter 5 at frame 32
  // gives 5 * 3 + 2 = 17. It is taken after step_behaviour, which has updated the animation for
  // this frame.
  const auto sub = static_cast<std::uint32_t>(std::uint64_t{animation.counter} * 3 + frame % 3);
  const Spot spot = place_whale(frame, sub, stage);
  // Cleared only now, because place_whale has just read it to choose this frame's motion.
  if (drag_state == kNoDrag && has(PetFeature::Roam)) animation.dragged = false;
  bite_at_mouth(sub, biting, spot, stage, out);

  // These three wipe whatever changed or went away before show_whale draws, so no erasure lands on
  // top of the new picture.
  const auto menu = follow_menu(spot.whale, stage, out);
  if (!menu) return std::unexpected(menu.error());
  const auto bubble = follow_bubble(spot.whale, stage, now, out);
  if (!bubble) return std::unexpected(bubble.error());
  const auto fish = follow_treat(stage, now, out);
  if (!fish) return std::unexpected(fish.error());
  // A Sixel treat under the whale or a box is painted over by them: all of
  // it is drawn again.
  if (!kitty_ && drawn_fish &&
      (fish_touches(*drawn_fish, spot.whale) ||
       (bubble->side != SpeechBubble::None && fish_touches(*drawn_fish, rect_of(*bubble))) ||
       (menu->shown() && fish_touches(*drawn_fish, rect_of(*menu))))) {
    repaint = true;
  }
  return show_whale(frame, spot, stage, *bubble, *fish, *menu, out);
}

std::expected<void, IoError> Pet::hide_while_too_small(std::uint16_t cols, std::uint16_t rows, std::string& out) {
  // Ends all that hangs on the whale's place, a drag, an open menu or a treat, so that nothing
  // stale resumes when the window grows again.
  tween.reset();
  // A disabled chase must stay so; writing kIdle over it would lose that.
  if (animation.chase_state != PetAnimation::kDisabled) animation.chase_state = PetAnimation::kIdle;
  drag_state = kNoDrag;
  animation.treat_state = PetAnimation::kNoTreat;
  menu_open = false;
  treat_record.reset();
  auto cleared = clear(cols, rows, out);
  // Set even when the clear failed, so that the next drawing is a full one.
  repaint = true;
  return cleared;
}

bool Pet::step_behaviour(std::uint64_t frame, const Stage& stage) {
  const std::uint64_t tick = frame / 3;
  // Keeps the two level while the menu is open, so no backlog of ticks builds up for when it
  // closes.
  if (menu_open) animation.last_tick = tick;
  // A bite begins here: flag, target and pending_bite are set together, and the mouth's side is
  // chosen from where the whale stands now.
  if (const auto bitten = animation.update(tick, stage.max_x, stage.max_y, stage.whale_columns, stage.whale_rows)) {
    bite_flag = 1;
    bite_col = bitten->col;
    bite_row = bitten->row;
    pending_bite = {bitten->col, bitten->row, 0, mouth_left(animation, bitten->col, stage.cols, stage.whale_columns),
                    forage_kind == 1 ? PendingBite::kSweeping : PendingBite::kSingle};
  }
  // A bite lasts only while the action and pending_bite both say so. When either ends, the flag
  // goes too, so a bite that was broken off erases nothing later.
  const bool biting = animation.action == PetAction::Bite && pending_bite.pending();
  if (!biting) {
    pending_bite.state = PendingBite::kNone;
    bite_flag = 0;
  }
  return biting;
}

Pet::Spot Pet::place_whale(std::uint64_t frame, std::uint32_t sub, const Stage& stage) {
  const std::uint16_t cell_w = stage.cell_w, cell_h = stage.cell_h, max_y = stage.max_y;
  const std::uint32_t size = stage.size;
  // Pose and position in pixels.
  const std::uint32_t room = max_y - std::min(max_y, animation.lift);
  // The pose is asked for in thirds of a tick, 0, 1/3 and 2/3, so it moves on each frame and not
  // just each tick. room is the number of rows above the whale: max_y 14 with a lift of 3 leaves
  // 11.
  const auto lift_rows = animation.pose_lift(static_cast<double>(frame % 3) / 3.0, room);
  std::uint32_t lift_px = 0;
  if (lift_rows) {
    // A lift of 1.5 rows of 16 pixels is 24. The limits come before the cast because converting a
    // negative or too large double to an unsigned integer is undefined.
    const double px = std::round(*lift_rows * cell_h);
    lift_px = px <= 0 ? 0 : px >= 4294967295.0 ? std::numeric_limits<std::uint32_t>::max() : static_cast<std::uint32_t>(px);
  }
  // The first state that holds wins: an open menu goes before a drag, and a drag before drifting.
  const MotionMode mode = menu_open           ? MotionMode::MenuOpen
                          : animation.dragged ? MotionMode::Dragged
                          : animation.drift ? MotionMode::Drifting
                                              : MotionMode::Normal;
  // lift counts up from the lowest row while the tween wants a row from the top: max_y 14 and lift
  // 3 give row 11, and a lift beyond max_y gives row 0.
  auto [x, y] = tween.advance(frame, animation.x, static_cast<std::uint16_t>(max_y - std::min(max_y, animation.lift)),
                              {stage.cols, stage.rows, cell_w, cell_h}, mode,
                              lift_rows ? std::optional(animation.action) : std::nullopt, lift_px);
  // The tween has advanced even during a bite, since bite_motion takes its position as input.
  if (pending_bite.pending()) {
    std::tie(x, y) = bite_motion(pending_bite, sub, x, y,
                                 {std::uint32_t{stage.max_x} * cell_w, std::uint32_t{max_y} * cell_h, size, cell_w, cell_h});
  }

  // Cells.
  Spot spot;
  // Splits pixels into a cell and a rest: x = 100 with cells 8 wide is column 12 and offset 4.
  spot.col0 = static_cast<std::uint16_t>(std::min<std::uint32_t>(x / cell_w, 65535));
  spot.x_offset = static_cast<std::uint16_t>(x % cell_w);
  // Limited before it is split, so a whale at the lowest row has no offset left to push it further
  // down.
  y = std::min(y, std::uint32_t{max_y} * cell_h);
  spot.row0 = static_cast<std::uint16_t>(y / cell_h);
  // Pixels from row0 to the end of the usable rows, in whole bands. At row 14 of 23 with cells 16
  // high that is 9 * 16 = 144, so a whale of 128 may be shifted by 16 at most; one that fills the
  // space gets no offset.
  const std::uint32_t below =
      (std::uint32_t{stage.picture_rows} - std::min(stage.picture_rows, spot.row0)) * cell_h / stage.band * stage.band;
  spot.y_offset = static_cast<std::uint16_t>(std::min<std::uint32_t>(y % cell_h, below - std::min(below, size)));
  // The offset counts towards the cells covered: 4 + 128 pixels over cells 8 wide touch 17
  // columns, not 16.
  spot.whale = {spot.col0, spot.row0, sat16(ceil_div(spot.x_offset + size, cell_w)),
                sat16(ceil_div(spot.y_offset + size, cell_h))};
  return spot;
}

void Pet::bite_at_mouth(std::uint32_t sub, bool biting, const Spot& spot, const Stage& stage, std::string& out) {
  // The mouth's point is given on a square of 320 and scaled to the whale: 39 at size 128 is 15
  // pixels. With an offset of 4 and cells 8 wide that is 2 cells in, so col0 = 12 gives the
  // 1-based column 12 + 1 + 2 = 15.
  std::uint32_t mx = 159, my = 175;
  if (pending_bite.pending()) {
    mx = pending_bite.mouth_left ? 39 : 280;
    my = 194;
  }
  const auto mouth_col = sat16(spot.col0 + 1u + (mx * stage.size / 320 + spot.x_offset) / stage.cell_w);
  const auto mouth_row = sat16(spot.row0 + 1u + (my * stage.size / 320 + spot.y_offset) / stage.cell_h);

  if ((bite_flag & 1) != 0 && biting) bite(sub, mouth_col, stage.cols, out);
  // Tested on the action and not on biting, so text comes back as soon as the whale does something
  // else, even if its bite was cut short.
  if (animation.action != PetAction::Bite) restore_erased(out);

  // During a bite the placement tells the cells the whale is really drawn at. Otherwise it tells
  // the animation's own cell, which the tweened picture may still be on its way to.
  if (pending_bite.pending()) {
    placement = PetPlacement{mouth_col, mouth_row, spot.col0, spot.row0, stage.whale_columns, stage.whale_rows};
  } else {
    placement = PetPlacement{mouth_col,
                             mouth_row,
                             animation.x,
                             static_cast<std::uint16_t>(stage.max_y - std::min(stage.max_y, animation.lift)),
                             stage.whale_columns,
                             stage.whale_rows};
  }
}

std::expected<PetMenu, IoError> Pet::follow_menu(const render::Rect& whale, const Stage& stage, std::string& out) {
  PetMenu menu;
  if (menu_open) {
    menu = layout_menu(whale, stage.cols, stage.rows, chinese);
    // A window too small for the menu closes it; it does not open again by itself when the window
    // grows.
    if (!menu.shown()) menu_open = false;
  }
  // The menu is laid out anew on each update, so it follows the whale; one that differs in any way
  // from the drawn one is wiped first. An unchanged menu asks for nothing.
  if (drawn_menu.shown() && menu != drawn_menu) {
    const render::Rect rect = rect_of(drawn_menu);
    drawn_menu = PetMenu{};
    if (auto r = erase_overlay(rect, stage.cols, stage.rows, out); !r) return std::unexpected(r.error());
    repaint = true;
  } else if (!drawn_menu.shown() && menu.shown()) {
    repaint = true;
  }
  return menu;
}

std::expected<SpeechBubble, IoError> Pet::follow_bubble(const render::Rect& whale, const Stage& stage,
                                                        tui::Instant now, std::string& out) {
  SpeechBubble bubble;
  // The hint goes before speech, which is not laid out while the hint lasts.
  if (hint_deadline && now < *hint_deadline) {
    bubble = bubble_geometry(hint_text(chinese), whale, stage.cols, stage.rows);
  } else if (speech) {
    bubble = layout_bubble(*speech, whale, stage.cols, stage.rows, now);
  }
  // Emptying drawn_bubble also makes draw see the new bubble as changed, so its image is uploaded
  // and not merely placed again.
  if (drawn_bubble.side != SpeechBubble::None && bubble != drawn_bubble) {
    const render::Rect rect = rect_of(drawn_bubble);
    drawn_bubble = SpeechBubble{};
    if (auto r = erase_overlay(rect, stage.cols, stage.rows, out); !r) return std::unexpected(r.error());
    repaint = true;
  } else if (drawn_bubble.side == SpeechBubble::None && bubble.side != SpeechBubble::None) {
    repaint = true;
  }
  return bubble;
}

std::expected<std::optional<FishPlacement>, IoError> Pet::follow_treat(const Stage& stage, tui::Instant now,
                                                                       std::string& out) {
  std::optional<FishPlacement> fish;
  if (animation.treat_state != PetAnimation::kNoTreat) {
    const PetCell treat{animation.treat_col, animation.treat_row};
    // A first treat is taken at once, later moves once the throttle has run out. A move held back
    // is not lost: the cells still differ on a later update, which then takes the newest one.
    // Until then the treat stays where it was.
    if (treat_record != treat && (!treat_record || now >= treat_stamp)) {
      treat_record = treat;
      treat_stamp = now + kTreatThrottle;
    }
    fish = fish_placement(treat_record->col, treat_record->row, stage.cols, stage.picture_rows, stage.cell_w,
                          stage.cell_h, static_cast<std::uint16_t>(stage.band));
  } else {
    treat_record.reset();
  }
  // Covers a treat that moved and one that is gone, since an empty optional differs from a
  // placement.
  if (drawn_fish && drawn_fish != fish) {
    if (auto r = erase_fish(stage.cols, stage.rows, out); !r) return std::unexpected(r.error());
  }
  return fish;
}

std::expected<void, IoError> Pet::show_whale(std::uint64_t frame, const Spot& spot, const Stage& stage,
                                             const SpeechBubble& bubble, const std::optional<FishPlacement>& fish,
                                             const PetMenu& menu, std::string& out) {
  const std::uint32_t size = stage.size;
  // Comes before the sprite is built, which takes its pixels from composed_.
  const bool recomposed = composed_.refresh(sprite_key(animation, pending_bite, frame, size));
  const DrawnSprite sprite{composed_.pixels, std::size_t{size} * size, size, spot.x_offset, spot.y_offset,
                           static_cast<std::uint16_t>(spot.col0 + 1), static_cast<std::uint16_t>(spot.row0 + 1),
                           stage.cell_w, stage.cell_h};
  // An empty drawn_sprite counts as moved, which is how the whale returns after a clear. The cell
  // size is compared as well, because the same cell lies elsewhere in pixels once it changes.
  const bool moved = !drawn_sprite || drawn_sprite->col != sprite.col || drawn_sprite->row != sprite.row ||
                     drawn_sprite->x_offset != sprite.x_offset || drawn_sprite->y_offset != sprite.y_offset ||
                     drawn_sprite->cell_w != stage.cell_w || drawn_sprite->cell_h != stage.cell_h ||
                     drawn_sprite->size != size;
  // Menu and bubble need no test of their own: the follow methods set repaint when either appears,
  // changes or goes.
  if (!recomposed && !moved && !repaint && !re_present) {
    // Only the treat may have moved.
    if (fish && fish != drawn_fish) {
      if (auto r = draw_treat(*fish, out); !r) return r;
      drawn_fish = fish;
    }
    return {};
  }
  return draw(sprite, recomposed || repaint, menu != drawn_menu, bubble, fish, menu, stage.cols, stage.rows, out);
}

std::expected<void, IoError> Pet::draw_treat(const FishPlacement& fish, std::string& out) {
  if (!kitty_ && fish.row > 0) narrow_sized_rows(primary(), {0, static_cast<std::uint16_t>(fish.row - 1), 1, 1}, out);
  return draw_fish(fish, kitty_ ? &kitty_->treat : nullptr, out);
}

void Pet::forget_pictures() {
  if (kitty_) kitty_->whale.forget();
}

// A resting whale blinks and glances now and then, two or three steps each:
// with its pictures already on the terminal such a step is a placement, on
// time however slow the link, and the rest writes nothing else.
std::expected<void, IoError> Pet::send_rest_pictures(std::string& out) {
  // Runs from draw under Kitty only, so kitty_ is set. A key with a treat or a bite draws more
  // than its frame, and compose_sprite is called below without either, so such whales are left
  // out.
  if (animation.action != PetAction::Rest || animation.dragged || !composed_.key || composed_.key->fish ||
      composed_.key->bite_sub) {
    return {};
  }
  SpriteKey key = *composed_.key;
  for (const std::uint8_t frame : rest_frames()) {
    // Size and mirror stay those of the picture on the screen, so after a turn or a resize the
    // frames are sent anew for that variant.
    key.frame = frame;
    // Asked before composing, so pictures already held cost next to nothing on each drawing.
    if (kitty_->whale.holds(key)) continue;
    const std::vector<std::uint8_t> pixels = compose_sprite(frame, key.size, key.mirror, std::nullopt, std::nullopt);
    const auto sent = append_kitty(out, [&](std::vector<std::uint8_t>& bytes) {
      return kitty_->whale.send(bytes, key, static_cast<std::uint16_t>(key.size), pixels);
    });
    if (!sent) return sent;
  }
  return {};
}

// A whale that goes through its idle cycle sends the cycle's pictures, both
// ways, a few with each drawing: a later leap or bubble is then placements
// only, on time on a slow link, and the upload is over within its first
// minute.
std::expected<void, IoError> Pet::send_idle_pictures(std::string& out) {
  if (animation.still != 0 || !composed_.key || composed_.key->fish || composed_.key->bite_sub) return {};
  std::size_t sent = 0;
  // The way the whale faces now goes first; the other way starts once the terminal holds all of
  // these.
  for (const bool mirror : {composed_.key->mirror, !composed_.key->mirror}) {
    const SpriteKey key{0, composed_.key->size, mirror, std::nullopt, std::nullopt};
    for (const std::uint8_t frame : idle_frames()) {
      // Counts pictures sent, not looked at: those held are passed over, so each drawing goes on
      // where the last one stopped. Five missing pictures go out as 2, 2 and 1.
      if (sent == kIdlePicturesPerDrawing) return {};
      SpriteKey idle = key;
      idle.frame = frame;
      if (kitty_->whale.holds(idle)) continue;
      const std::vector<std::uint8_t> pixels = compose_sprite(frame, idle.size, mirror, std::nullopt, std::nullopt);
      const auto written = append_kitty(out, [&](std::vector<std::uint8_t>& bytes) {
        return kitty_->whale.send(bytes, idle, static_cast<std::uint16_t>(idle.size), pixels);
      });
      if (!written) return written;
      ++sent;
    }
  }
  return {};
}

// Draws the whale, then bubble, treat and menu, so the later ones lie over the earlier where they
// are painted as Sixel or text. Each drawn_ member is set only after its part was written: on an
// error the remaining parts still count as not drawn.
std::expected<void, IoError> Pet::draw(const DrawnSprite& sprite, bool upload, bool menu_changed,
                                       const SpeechBubble& bubble, const std::optional<FishPlacement>& fish,
                                       const PetMenu& menu, std::uint16_t cols, std::uint16_t rows, std::string& out) {
  if (kitty_) {
    render::command::move_to(out, static_cast<std::uint16_t>(sprite.col - 1), static_cast<std::uint16_t>(sprite.row - 1));
    // show looks the picture up by key and sends it if needed; place only moves the one shown
    // last, which is right as long as the key did not change.
    if (upload) {
      const auto written = append_kitty(out, [&](std::vector<std::uint8_t>& bytes) {
        return kitty_->whale.show(bytes, *composed_.key, static_cast<std::uint16_t>(sprite.size), *sprite.pixels,
                                  kWhaleZ, sprite.x_offset, sprite.y_offset);
      });
      if (!written) return written;
    } else {
      append_kitty(out, [&](std::vector<std::uint8_t>& bytes) {
        kitty_->whale.place(bytes, kWhaleZ, sprite.x_offset, sprite.y_offset);
      });
    }
    // The spare pictures go out behind the whale's own, so they do not hold up what this frame
    // shows.
    if (auto sent = send_rest_pictures(out); !sent) return sent;
    if (auto sent = send_idle_pictures(out); !sent) return sent;
  } else {
    // The old whale's cells are restored before the new picture goes over them; doing it
    // afterwards could wipe part of it.
    if (drawn_sprite) restore_under_sprite(*drawn_sprite, &sprite, cols, rows, primary(), out);
    repaint_cleared(&sprite, cols, rows, out);
    const auto same = [&](const std::optional<EncodedSprite>& e) {
      return e && e->key == *composed_.key && e->x_offset == sprite.x_offset && e->y_offset == sprite.y_offset;
    };
    // The offsets are encoded into the Sixel data, so the same picture at another offset is
    // another entry.
    auto encoded = std::ranges::find_if(encoded_, same);
    if (encoded == encoded_.end()) {
      auto sixel = render::encode_sixel_rgba(static_cast<std::uint16_t>(sprite.size), *sprite.pixels,
                                             {sprite.x_offset, sprite.y_offset});
      if (!sixel) return std::unexpected(sixel.error());
      // Slots are filled in turn, so the encoding made longest ago is replaced, however often it
      // was used. An encoding error returns before this and costs no slot.
      encoded = encoded_.begin() + static_cast<std::ptrdiff_t>(next_encoded_);
      next_encoded_ = (next_encoded_ + 1) % encoded_.size();
      *encoded = EncodedSprite{*composed_.key, sprite.x_offset, sprite.y_offset, std::move(*sixel)};
    }
    narrow_sized_rows(primary(), {0, static_cast<std::uint16_t>(sprite.row - 1), 1, 1}, out);
    render::command::move_to(out, static_cast<std::uint16_t>(sprite.col - 1), static_cast<std::uint16_t>(sprite.row - 1));
    out.append((*encoded)->sixel.begin(), (*encoded)->sixel.end());
  }
  drawn_sprite = sprite;

  // Under Kitty a box is uploaded when it changed and only re-placed after
  // the terminal dropped its placements; as text it is drawn every time.
  const auto draw_box_now = [&](const auto& box, bool changed) -> std::expected<void, IoError> {
    if (!kitty_) {
      narrow_sized_rows(primary(), rect_of(box), out);
      return render_box_text(box, out);
    }
    // repaint uploads an unchanged box as well, since erase_overlay may have hidden the image it
    // shares with the other box.
    if (changed || repaint) return render_box_kitty(box, *font_, kitty_->overlay, out);
    if (!re_present) return {};
    render::command::move_to(out, box.x, box.y);
    return append_kitty(out, [&](std::vector<std::uint8_t>& bytes) {
      return kitty_->overlay.place_cells(bytes, kOverlayZ, {box.width, box.height});
    });
  };
  if (bubble.side != SpeechBubble::None) {
    if (auto r = draw_box_now(bubble, bubble != drawn_bubble); !r) return r;
  }
  drawn_bubble = bubble;
  if (fish) {
    // Without Kitty the treat is painted each time, because the whale or the bubble drawn just
    // before may cover it. Under Kitty an unchanged treat is only placed again, and only when
    // re_present asks for it.
    if (fish != drawn_fish || repaint || !kitty_) {
      if (auto r = draw_treat(*fish, out); !r) return r;
    } else if (re_present) {
      render::command::move_to(out, static_cast<std::uint16_t>(fish->col - 1), static_cast<std::uint16_t>(fish->row - 1));
      append_kitty(out, [&](std::vector<std::uint8_t>& bytes) { kitty_->treat.place(bytes, kTreatZ, 0, 0); });
    }
  }
  drawn_fish = fish;
  if (menu.shown()) {
    if (auto r = draw_box_now(menu, menu_changed); !r) return r;
  }
  drawn_menu = menu;
  // Reached only when all went well; an error above leaves both set, so the next update draws
  // again.
  repaint = false;
  re_present = false;
  return {};
}

}  // namespace vantok::playground::wavelorn_pet
