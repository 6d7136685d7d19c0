// No Sixel picture of the pet reaches the last row, at any window height and
// in any pose: a terminal that scrolls for Sixel (xterm) moves the cursor
// below a picture that ends there and scrolls the whole screen up.

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "wavelorn_pet/animation/pet_action.hpp"
#include "wavelorn_pet/session/pet_session.hpp"

namespace vantok::playground::wavelorn_pet {
namespace {

using namespace std::chrono_literals;

constexpr std::uint16_t kCols = 80;
constexpr std::uint16_t kCellW = 8;
constexpr std::uint16_t kCellH = 17;  // xterm's with its default font

// Every Sixel image in `bytes` with the cursor row it starts on (1-based)
// and the pixel rows it covers: its raster height or its bands, whichever
// reaches further.
struct Picture {
  int row;
  int pixel_rows;
};

std::vector<Picture> pictures(std::string_view bytes) {
  std::vector<Picture> found;
  int row = 1;
  for (std::size_t i = 0; i + 1 < bytes.size(); ++i) {
    if (bytes[i] != '\x1b') continue;
    if (bytes[i + 1] == '[') {
      std::size_t j = i + 2;
      int first = 0;
      bool digits = false;
      while (j < bytes.size() && bytes[j] >= '0' && bytes[j] <= '9') {
        first = first * 10 + (bytes[j++] - '0');
        digits = true;
      }
      while (j < bytes.size() && ((bytes[j] >= '0' && bytes[j] <= '9') || bytes[j] == ';')) ++j;
      if (j < bytes.size() && bytes[j] == 'H') row = digits ? first : 1;
    } else if (bytes[i + 1] == 'P') {
      const std::size_t end = bytes.find("\x1b\\", i);
      const std::string_view body = bytes.substr(i + 2, end - i - 2);
      const std::size_t q = body.find('q');
      if (q == std::string_view::npos) continue;
      const std::string_view data = body.substr(q + 1);
      int declared = 0;
      if (!data.empty() && data[0] == '"') {
        // "Pan;Pad;Ph;Pv
        int field = 0, value = 0;
        for (std::size_t k = 1; k < data.size() && ((data[k] >= '0' && data[k] <= '9') || data[k] == ';'); ++k) {
          if (data[k] == ';') {
            ++field;
            value = 0;
          } else {
            value = value * 10 + (data[k] - '0');
            if (field == 3) declared = value;
          }
        }
      }
      const int bands = 1 + static_cast<int>(std::ranges::count(data, '-'));
      found.push_back({row, std::max(declared, bands * 6)});
      i = end;
    }
  }
  return found;
}

class PetAtHeight {
 public:
  explicit PetAtHeight(std::uint16_t rows)
      : rows_(rows),
        state_(PetSessionState::create(Pet::create(pack(), {}, false), std::make_shared<const Pack>(), false, false,
                                       kStart)),
        session_(state_) {}

  // One frame period; what the pet wrote.
  std::string tick() {
    now_ += 33'334us;
    std::string out;
    EXPECT_TRUE(session_.tick(frame(), out));
    return out;
  }
  PetAnimation& animation() { return state_.pet.animation; }

 private:
  static inline const render::Instant kStart = render::Instant{} + 1000s;
  static const Pack& pack() {
    static const Pack p;
    return p;
  }
  overlay::OverlayFrame frame() const {
    overlay::OverlayFrame f;
    f.now = now_;
    f.start = kStart;
    f.cell_pixels = {kCellW, kCellH};
    f.cols = kCols;
    f.rows = rows_;
    f.cell_pixels_kind = overlay::CellPixelsSixel;
    return f;
  }

  std::uint16_t rows_;
  PetSessionState state_;
  PetSession session_;
  render::Instant now_ = kStart;
};

void expect_above_last_row(std::string_view out, std::uint16_t rows, const std::string& what) {
  for (const Picture& p : pictures(out)) {
    EXPECT_LE((p.row - 1) * kCellH + p.pixel_rows, (rows - 1) * kCellH)
        << what << ": a picture from row " << p.row << " covers " << p.pixel_rows << " px of " << rows << " rows";
  }
}

TEST(SixelPetRows, NoPictureReachesTheLastRow) {
  for (const std::uint16_t rows : {18, 23, 24, 26, 29}) {
    // Each pose at the bottom, where the whale rests, for all its steps.
    for (std::uint8_t a = 0; a <= static_cast<std::uint8_t>(PetAction::Rest); ++a) {
      PetAtHeight pet(rows);
      std::size_t drawn = 0;
      const auto action = static_cast<PetAction>(a);
      for (std::uint32_t step = 0; step < std::min<std::uint32_t>(action_duration(action, 0), 120); ++step) {
        pet.animation().action = action;
        pet.animation().counter = static_cast<std::uint16_t>(step);
        pet.animation().lift = 0;
        for (int f = 0; f < 3; ++f) {
          const std::string out = pet.tick();
          drawn += pictures(out).size();
          expect_above_last_row(out, rows, std::to_string(rows) + " rows, action " + std::to_string(a));
        }
      }
      EXPECT_GT(drawn, 0u) << rows << " rows, action " << int{a};
    }
    // Dragged to the last row, and a treat dropped on it.
    PetAtHeight pet(rows);
    std::size_t drawn = 0;
    for (int f = 0; f < 90; ++f) {
      pet.animation().dragged = true;
      pet.animation().drag_col = 10;
      pet.animation().drag_row = rows;
      if (f == 45) {
        pet.animation().dragged = false;
        pet.animation().treat_state = PetAnimation::kTreatFollowing;
        pet.animation().treat_col = 60;
        pet.animation().treat_row = rows;
      }
      const std::string out = pet.tick();
      drawn += pictures(out).size();
      expect_above_last_row(out, rows, std::to_string(rows) + " rows, dragged down and fed");
    }
    EXPECT_GT(drawn, 1u) << rows << " rows";
  }
}

}  // namespace
}  // namespace vantok::playground::wavelorn_pet
