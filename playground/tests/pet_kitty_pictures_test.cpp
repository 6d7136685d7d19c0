// The whale's pictures under Kitty as a terminal keeps them: each sent once,
// packed with zlib, and shown again by a placement only.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "kitty_payload.hpp"
#include "vantok/test_support/kitty_keeping.hpp"
#include "wavelorn_pet/pet/pet.hpp"

namespace vantok::playground::wavelorn_pet {
namespace {

const Pack& no_pack() {
  static const Pack pack;
  return pack;
}

Pet whale_pet(std::uint32_t seed) {
  static const auto font = std::make_shared<const GlyphFont>(*GlyphFont::parse("FFFD:" + std::string(32, 'F') + "\n"));
  Pet pet = Pet::create(no_pack(), all_features(), false,
                        PetKittyImages{WhaleImages([next = std::uint32_t{10}]() mutable
                                                   -> std::expected<std::uint32_t, IoError> { return ++next; }),
                                       render::KittyImage(3, 4), render::KittyImage(5, 6)},
                        font);
  pet.animation.chase_dice = seed;
  pet.animation.action_dice = seed;
  return pet;
}

// What a Kitty terminal keeps of the pet's bytes: the whale's pictures by id
// as their payloads inflate, how often each was sent, and which one the
// whale's placement shows.
class KittyStore {
 public:
  struct Picture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;
  };

  void feed(std::string_view out) {
    for (std::size_t at = out.find("\x1b_G"); at != std::string_view::npos; at = out.find("\x1b_G", at + 1)) {
      const std::size_t end = out.find("\x1b\\", at);
      ASSERT_NE(end, std::string_view::npos) << "an unterminated command";
      command(out.substr(at + 3, end - at - 3));
    }
  }

  std::map<std::uint32_t, Picture> pictures;
  std::map<std::uint32_t, int> sent;
  std::map<std::size_t, int> sent_contents;  // by a digest of the pixels
  std::optional<std::uint32_t> whale;
  std::size_t placements = 0;
  std::size_t freed = 0;

  std::size_t kept_bytes() const {
    std::size_t bytes = 0;
    for (const auto& [id, picture] : pictures) bytes += picture.rgba.size();
    return bytes;
  }

 private:
  void command(std::string_view body) {
    const std::size_t semi = body.find(';');
    std::map<std::string, std::string, std::less<>> keys;
    for (std::string_view rest = body.substr(0, semi); !rest.empty();) {
      const std::size_t comma = std::min(rest.find(','), rest.size());
      const std::string_view pair = rest.substr(0, comma);
      if (const std::size_t eq = pair.find('='); eq != std::string_view::npos) {
        keys[std::string(pair.substr(0, eq))] = std::string(pair.substr(eq + 1));
      }
      rest.remove_prefix(std::min(comma + 1, rest.size()));
    }
    const auto number = [&](std::string_view key) -> std::uint32_t {
      const auto found = keys.find(key);
      return found == keys.end() ? 0 : static_cast<std::uint32_t>(std::stoul(found->second));
    };
    const std::string action = keys.contains("a") ? keys["a"] : "";
    if (action == "t") {
      loading_ = Loading{number("i"), keys["f"], {}};
      ++sent[loading_->id];
    }
    if (action == "t" || (action.empty() && loading_)) {
      if (semi != std::string_view::npos) loading_->base64.append(body.substr(semi + 1));
      if (number("m") == 0) finish();
    } else if (action == "p" && number("z") == static_cast<std::uint32_t>(kWhaleZ)) {
      whale = number("i");
      ++placements;
      EXPECT_TRUE(pictures.contains(*whale)) << "placed before it was sent: " << *whale;
    } else if (action == "d") {
      if (whale == number("i")) whale.reset();
      // As kitty does: every picture without a placement goes with it.
      if (test_support::kitty_delete_frees_unplaced(keys["d"])) {
        std::erase_if(pictures, [&](const auto& picture) { return picture.first != whale; });
      }
    }
  }

  void finish() {
    const Loading done = std::move(*loading_);
    loading_.reset();
    if (done.id <= 10) return;  // the treat's or the box's
    EXPECT_EQ(done.format, "100") << "picture " << done.id << " not packed";
    const auto picture = png_decoded(base64_decoded(done.base64));
    ASSERT_TRUE(picture) << "picture " << done.id << " is not a PNG file";
    const std::vector<std::uint8_t>* rgba = &picture->rgba;
    // A single pixel sent over a kept picture frees it.
    if (picture->width == 1 && picture->height == 1) {
      EXPECT_NE(whale, done.id) << "the shown picture freed";
      freed += pictures.erase(done.id);
      return;
    }
    ++sent_contents[std::hash<std::string_view>{}(
        std::string_view(reinterpret_cast<const char*>(rgba->data()), rgba->size()))];
    pictures[done.id] = {picture->width, picture->height, *rgba};
  }

  struct Loading {
    std::uint32_t id;
    std::string format;
    std::string base64;
  };
  std::optional<Loading> loading_;
};

// Five minutes of the whale as a user starts it (rest, bob, leap, cheer,
// bubbles, nap), drawn on every frame: each picture goes to the terminal
// once, packed, and what the whale's placement shows is the picture the pet
// drew, so the pictures that come back are shown by their placement alone.
TEST(PetKittyPictures, EachPictureIsSentOnceAndPlacedWhenItComesBack) {
  for (const std::uint32_t seed : {3u, 11u}) {
    SCOPED_TRACE(seed);
    Pet pet = whale_pet(seed);
    KittyStore terminal;
    std::set<PetAction> actions;
    std::set<std::uint32_t> shown;
    std::size_t shown_again = 0;
    for (std::uint64_t frame = 0; frame < 5 * 60 * 30; ++frame) {
      std::string out;
      ASSERT_TRUE(pet.update(frame, 80, 24, 8, 16, tui::Instant{} + frame * std::chrono::nanoseconds(33'333'334),
                             out));
      actions.insert(pet.animation.action);
      if (out.empty()) continue;
      const auto before = terminal.placements;
      const std::map<std::uint32_t, int> sent_before = terminal.sent;
      terminal.feed(out);
      if (terminal.placements == before) continue;
      ASSERT_TRUE(terminal.whale && terminal.pictures.contains(*terminal.whale)) << "frame " << frame;
      ASSERT_TRUE(pet.drawn_sprite);
      EXPECT_EQ(terminal.pictures[*terminal.whale].rgba, *pet.drawn_sprite->pixels)
          << "frame " << frame << " shows another picture";
      if (!shown.insert(*terminal.whale).second && terminal.sent == sent_before) ++shown_again;
    }
    for (const PetAction action : {PetAction::Bob, PetAction::Leap, PetAction::Cheer, PetAction::Bubbles}) {
      EXPECT_TRUE(actions.contains(action)) << "the cycle never reached action " << static_cast<int>(action);
    }
    EXPECT_GE(shown.size(), 20u) << "pictures the whale showed";
    EXPECT_GE(shown_again, 100u) << "showings of a picture the terminal held, by placement alone";
    for (const auto& [id, times] : terminal.sent) EXPECT_EQ(times, 1) << "picture " << id << " sent again";
    for (const auto& [digest, times] : terminal.sent_contents) EXPECT_EQ(times, 1) << "one picture under two ids";
  }
}

// Shrinking the terminal step by step makes the whale smaller and every
// picture new: the pictures the terminal keeps stay within the budget, the
// ones shown longest ago go, and the shown one is never among them; freeing
// one never takes the others (kitty frees every picture without a placement
// at a delete that frees data), so none is sent twice.
TEST(PetKittyPictures, TheKeptPicturesStayWithinTheBudget) {
  Pet pet = whale_pet(5);
  KittyStore terminal;
  std::uint64_t frame = 0;
  for (std::uint16_t rows = 36; rows >= 12; rows -= 3) {
    for (int n = 0; n < 300; ++n, ++frame) {
      std::string out;
      ASSERT_TRUE(pet.update(frame, 120, rows, 8, 16, tui::Instant{} + frame * std::chrono::nanoseconds(33'333'334),
                             out));
      terminal.feed(out);
      ASSERT_LE(terminal.kept_bytes(), WhaleImages::kBudgetBytes) << rows << " rows";
      if (pet.drawn_sprite) {
        EXPECT_TRUE(terminal.whale) << "the whale's picture deleted at frame " << frame;
      }
    }
  }
  EXPECT_GT(terminal.freed, 0u) << "the budget never filled";
  for (const auto& [digest, times] : terminal.sent_contents) EXPECT_EQ(times, 1) << "a picture sent again";
}

}  // namespace
}  // namespace vantok::playground::wavelorn_pet
