#pragma once
// The pet on screen: the behaviour machine, where the whale, its speech, its
// menu and the treat were drawn, and the per-frame update that draws them
// over the shell. Mouse handling and reactions are in pet_mouse.cpp and
// pet_react.cpp.

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "vantok/overlay/mouse_report.hpp"
#include "vantok/overlay/screen_mirror.hpp"
#include "vantok/render/io_error.hpp"
#include "vantok/tui/time.hpp"
#include "wavelorn_pet/animation/motion_tween.hpp"
#include "wavelorn_pet/animation/pending_bite.hpp"
#include "wavelorn_pet/animation/pet_animation.hpp"
#include "wavelorn_pet/animation/sprite.hpp"
#include "wavelorn_pet/commands/pack.hpp"
#include "wavelorn_pet/feature_set.hpp"
#include "wavelorn_pet/food/forage.hpp"
#include "wavelorn_pet/pet/fish.hpp"
#include "wavelorn_pet/pet/glyph_font.hpp"
#include "wavelorn_pet/pet/kitty.hpp"
#include "wavelorn_pet/pet/menu.hpp"
#include "wavelorn_pet/pet/sixel_repaint.hpp"
#include "wavelorn_pet/pet/speech.hpp"

namespace vantok::playground::wavelorn_pet {

// The whale's cells of the last frame, read by the session.
struct PetPlacement {
  std::uint16_t mouth_col = 0;  // 1-based
  std::uint16_t mouth_row = 0;
  std::uint16_t whale_col = 0;  // 0-based top-left
  std::uint16_t whale_row = 0;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  friend bool operator==(const PetPlacement&, const PetPlacement&) = default;
};

class Pet {
 public:
  static constexpr std::uint8_t kDragPressed = 0;
  static constexpr std::uint8_t kDragging = 1;
  static constexpr std::uint8_t kNoDrag = 2;

  // `kitty` and `font` come together: the Kitty path draws its boxes with
  // the glyph font. The pack outlives the pet.
  static Pet create(const Pack& pack, FeatureSet features, bool chinese, std::optional<PetKittyImages> kitty = {},
                    std::shared_ptr<const GlyphFont> font = {}, tui::Instant now = tui::Instant{});

  // One frame: `frame` counts 30 per second from the session's start.
  std::expected<void, IoError> update(std::uint64_t frame, std::uint16_t cols, std::uint16_t rows,
                                      std::uint16_t cell_w, std::uint16_t cell_h, tui::Instant now,
                                      std::string& out);
  // Takes everything the pet drew off the screen. Under Kitty the whale's
  // pictures stay with the terminal, to be placed again.
  std::expected<void, IoError> clear(std::uint16_t cols, std::uint16_t rows, std::string& out);
  // The terminal may have dropped the pictures it kept: the next frames send them again.
  void forget_pictures();
  void set_forage_target(std::uint16_t col, std::uint16_t row, std::uint8_t kind, std::uint8_t count,
                         std::uint16_t low, std::uint16_t high);
  void arm_hint(tui::Instant now);

  // 'e' editing, 'r' running, '+' done, '-' failed, 'i' interrupted, 'n' not
  // found; `rule` 1-based, 0 for none.
  void react(char event, std::uint32_t rule, tui::Instant now);
  void startle();
  void look_up();

  // Mouse events by the overlay's kind, at a 1-based cell.
  bool claims_mouse(overlay::MouseReport::Kind kind, std::uint16_t col, std::uint16_t row,
                    std::optional<std::pair<std::uint32_t, std::uint32_t>> pixel = std::nullopt) const;
  void handle_mouse(overlay::MouseReport::Kind kind, std::uint16_t col, std::uint16_t row, tui::Instant now);

  bool has(PetFeature feature) const { return features_.contains(feature); }
  bool kitty() const { return kitty_.has_value(); }
  const std::optional<PetKittyImages>& kitty_images() const { return kitty_; }

  // The session's restore mirror, lent for one call: erasures repaint from
  // the primary slot; only a bite falls back to the secondary.
  std::optional<overlay::ScreenMirror> restore_primary;
  std::optional<overlay::ScreenMirror> restore_secondary;

  PetAnimation animation;
  MotionTween tween;
  PendingBite pending_bite;
  std::optional<PetPlacement> placement;
  std::optional<PetCell> treat_record;
  tui::Instant treat_stamp{};
  std::optional<tui::Instant> hint_deadline;
  std::optional<Speech> speech;
  std::optional<DrawnSprite> drawn_sprite;
  std::optional<FishPlacement> drawn_fish;
  // Sixel images clear() took off where it could not tell that its bytes
  // reach the shell's screen rather than the child's alternate one; the next
  // drawing repaints their cells again.
  std::optional<DrawnSprite> cleared_sprite;
  std::optional<FishPlacement> cleared_fish;
  SpeechBubble drawn_bubble;
  PetMenu drawn_menu;
  std::uint16_t bite_flag = 0;
  std::uint16_t bite_col = 0;
  std::uint16_t bite_row = 0;
  std::uint8_t forage_kind = 0;
  std::uint8_t nibble_count = 0;
  std::uint16_t forage_low = 0;
  std::uint16_t forage_high = 0;
  std::uint16_t drag_anchor_col = 0;
  std::uint16_t drag_anchor_row = 0;
  std::pair<std::uint16_t, std::uint16_t> drag_offset{};
  std::uint8_t drag_state = kNoDrag;
  bool chinese = false;
  bool menu_open = false;
  bool repaint = false;
  bool re_present = false;
  std::uint8_t nibbled = 0;
  // Bitten text, painted back from the mirror once the bite is over.
  std::vector<ErasedSpan> erased;

 private:
  Pet(const Pack& pack, FeatureSet features) : pack_(&pack), features_(std::move(features)) {}

  // The terminal one update draws on and the room the whale has on it.
  struct Stage {
    std::uint16_t cols = 0, rows = 0, cell_w = 0, cell_h = 0;
    // Sixel pictures are cut in six-pixel bands; Kitty ones in single rows.
    std::uint32_t band = 1;
    // The rows a picture may cover: a Sixel one that reaches the last row
    // scrolls the terminal.
    std::uint16_t picture_rows = 0;
    // The whale's edge in pixels.
    std::uint32_t size = 0;
    // Cells the whale covers, and its furthest top-left cell.
    std::uint16_t whale_columns = 0, whale_rows = 0, max_x = 0, max_y = 0;
  };
  // Where this frame puts the whale: its top-left cell (0-based), the pixel
  // offsets in that cell, and every cell it covers.
  struct Spot {
    std::uint16_t col0 = 0, row0 = 0, x_offset = 0, y_offset = 0;
    render::Rect whale;
  };

  // The steps of `update`, in order.
  std::expected<void, IoError> hide_while_too_small(std::uint16_t cols, std::uint16_t rows, std::string& out);
  // Runs the behaviour to this frame's tick; true while a bite goes on.
  bool step_behaviour(std::uint64_t frame, const Stage& stage);
  Spot place_whale(std::uint64_t frame, std::uint32_t sub, const Stage& stage);
  // Bites at the mouth, gives bitten text back after a bite, and records
  // the placement the food search reads.
  void bite_at_mouth(std::uint32_t sub, bool biting, const Spot& spot, const Stage& stage, std::string& out);
  // The menu, bubble and treat this frame shows; each erases the one drawn
  // before when it changed.
  std::expected<PetMenu, IoError> follow_menu(const render::Rect& whale, const Stage& stage, std::string& out);
  std::expected<SpeechBubble, IoError> follow_bubble(const render::Rect& whale, const Stage& stage, tui::Instant now,
                                                     std::string& out);
  std::expected<std::optional<FishPlacement>, IoError> follow_treat(const Stage& stage, tui::Instant now,
                                                                    std::string& out);
  // Draws the whale and everything on top of it when any of it changed.
  std::expected<void, IoError> show_whale(std::uint64_t frame, const Spot& spot, const Stage& stage,
                                          const SpeechBubble& bubble, const std::optional<FishPlacement>& fish,
                                          const PetMenu& menu, std::string& out);

  std::expected<void, IoError> draw_treat(const FishPlacement& fish, std::string& out);
  const overlay::ScreenMirror* primary() const { return restore_primary ? &*restore_primary : nullptr; }
  const overlay::ScreenMirror* bite_mirror() const;
  // The lent mirror shows the child's normal screen, the one the pet draws on.
  bool shell_screen_shown() const;
  bool sprite_hit(std::uint16_t col, std::uint16_t row) const;
  void press_on_whale(overlay::MouseReport::Kind kind, std::uint16_t col, std::uint16_t row, tui::Instant now);
  void chase_pointer(std::uint16_t col, std::uint16_t row);
  void bite(std::uint32_t sub, std::uint16_t mouth_col, std::uint16_t cols, std::string& out);
  void remember_erased(const ErasedSpan& span);
  void restore_erased(std::string& out);
  std::expected<void, IoError> erase_overlay(const render::Rect& rect, std::uint16_t cols, std::uint16_t rows,
                                             std::string& out);
  std::expected<void, IoError> erase_fish(std::uint16_t cols, std::uint16_t rows, std::string& out);
  void repaint_fish_cells(const FishPlacement& fish, std::uint16_t cols, std::uint16_t rows, std::string& out) const;
  void repaint_cleared(const DrawnSprite* next, std::uint16_t cols, std::uint16_t rows, std::string& out);
  // Sends the pictures a rest shows along with its first frame.
  std::expected<void, IoError> send_rest_pictures(std::string& out);
  // Sends a few of the idle cycle's pictures the terminal lacks.
  std::expected<void, IoError> send_idle_pictures(std::string& out);
  std::expected<void, IoError> draw(const DrawnSprite& sprite, bool upload, bool menu_changed,
                                    const SpeechBubble& bubble, const std::optional<FishPlacement>& fish,
                                    const PetMenu& menu, std::uint16_t cols, std::uint16_t rows, std::string& out);

  const Pack* pack_;
  FeatureSet features_;
  std::optional<PetKittyImages> kitty_;
  std::shared_ptr<const GlyphFont> font_;
  ComposedSprite composed_;
  // The whale's last Sixel pictures as encoded: a blink redraws one of them.
  struct EncodedSprite {
    SpriteKey key;
    std::uint16_t x_offset = 0;
    std::uint16_t y_offset = 0;
    std::vector<std::uint8_t> sixel;
  };
  std::array<std::optional<EncodedSprite>, 4> encoded_;
  std::size_t next_encoded_ = 0;
};

}  // namespace vantok::playground::wavelorn_pet
