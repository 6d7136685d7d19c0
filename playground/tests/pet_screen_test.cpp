// The pet on screen: sizing, the frozen menu, the treat throttle, the bite
// that gives the text back, the reactions and the mouse.

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "wavelorn_pet/animation/frame_table.hpp"
#include "wavelorn_pet/pet/pet.hpp"

namespace vantok::playground::wavelorn_pet {
namespace {

using namespace std::chrono_literals;

// Drives a Pet by hand, with no terminal behind it: a test calls update with a frame number, the
// grid in cells, the cell size in pixels and an instant, then checks the bytes added to its string
// and the pet's public fields. The pet keeps its state between calls, so their order matters, and
// a test clears the string wherever it wants the bytes of one call alone. The bite tests also feed
// those bytes to a screen mirror, to see what a user would be left with. The mouse and reaction
// tests set the fields they need and call the handlers without drawing.
const Pack& empty_pack() {
  static const Pack pack;
  return pack;
}

// Whale ids counted from 11, apart from the treat's and the box's.
WhaleImages::NextId whale_ids() {
  // The count is raised before it is returned, so the first id is 11, which the expected "i=11"
  // bytes rely on. Each call here makes a new counter, so each pet starts from 11 again.
  return [next = std::uint32_t{10}]() mutable -> std::expected<std::uint32_t, IoError> { return ++next; };
}

Pet kitty_pet(FeatureSet features = all_features()) {
  // Parsed once and shared by the Kitty pets. The 32 hex digits are 16 bytes, one glyph of 8 x 16
  // pixels with each pixel set.
  static const auto font = std::make_shared<const GlyphFont>(
      *GlyphFont::parse("FFFD:" + std::string(32, 'F') + "\n"));
  // The whale's ids start at 11, above the fixed 3 to 6 given here, so the pictures of one pet
  // cannot overwrite each other.
  return Pet::create(empty_pack(), std::move(features), false,
                     PetKittyImages{WhaleImages(whale_ids()), render::KittyImage(3, 4), render::KittyImage(5, 6)},
                     font);
}

Pet sixel_pet(FeatureSet features = all_features()) { return Pet::create(empty_pack(), std::move(features), false); }

// A fixed start for the clock. Tests that pass it on each update let the frame number alone move
// the animation.
const tui::Instant kT0{};

TEST(PetUpdate, SizesTheWhaleForTheTerminal) {
  struct Case {
    const char* name;
    bool kitty;
    std::uint16_t cols, rows, width, height;
  };
  // A third of the screen's height, held to at least 48 pixels: 24 rows x 16 = 384 gives 128, or
  // 16 x 8 cells; 8 rows x 16 = 128 gives 42, raised to 48, or 6 x 3 cells.
  const Case cases[] = {
      {"kitty 10 x 8", true, 10, 8, 6, 3},
      {"sixel 10 x 8", false, 10, 8, 6, 3},
      {"kitty 80 x 24: 128 pixels", true, 80, 24, 16, 8},
  };
  for (const auto& c : cases) {
    Pet pet = c.kitty ? kitty_pet() : sixel_pet();
    std::string out;
    ASSERT_TRUE(pet.update(0, c.cols, c.rows, 8, 16, kT0, out));
    ASSERT_TRUE(pet.placement) << c.name;
    EXPECT_EQ(pet.placement->width, c.width) << c.name;
    EXPECT_EQ(pet.placement->height, c.height) << c.name;
    ASSERT_TRUE(pet.drawn_sprite) << c.name;
    EXPECT_EQ(pet.drawn_sprite->size, c.width == 6 ? 48u : 128u) << c.name;
    // The whale starts at the bottom-right: column max_x = cols - whale_columns - 1;
    // a Sixel one above the last row, where a picture scrolls the screen.
    EXPECT_EQ(pet.placement->whale_col, c.cols - c.width - 1) << c.name;
    // For 80 x 24 that is row 24 - 8 = 16 with Kitty and 15 with Sixel, counted from 0.
    EXPECT_EQ(pet.placement->whale_row, c.rows - c.height - (c.kitty ? 0 : 1)) << c.name;
  }
}

TEST(PetUpdate, ATerminalTooSmallClearsAndWaits) {
  for (const bool kitty : {true, false}) {
    Pet pet = kitty ? kitty_pet() : sixel_pet();
    std::string out;
    ASSERT_TRUE(pet.update(0, 80, 24, 8, 16, kT0, out));
    ASSERT_TRUE(pet.drawn_sprite);
    out.clear();
    // One column cannot hold even the smallest whale, so what was drawn is taken off, and the
    // repaint flag stays set for when there is room again.
    ASSERT_TRUE(pet.update(3, 1, 24, 8, 16, kT0, out));
    EXPECT_FALSE(pet.drawn_sprite);
    EXPECT_TRUE(pet.repaint);
    if (kitty) {
      // In the Kitty protocol the lower-case "d=i" removes a placement and keeps the picture data;
      // the capital "d=I" would free the data as well.
      EXPECT_EQ(out, "\x1b_Ga=d,d=i,i=11,p=1,q=2\x1b\\") << "the placement goes, the pictures stay";
    } else {
      EXPECT_EQ(out.find("\x1bP"), std::string::npos) << "nothing drawn";
    }
    out.clear();
    // Still too small, and nothing is left on screen: the delete must not be sent a second time.
    ASSERT_TRUE(pet.update(6, 1, 24, 8, 16, kT0, out));
    EXPECT_EQ(out, "");
    ASSERT_TRUE(pet.update(9, 80, 24, 0, 0, kT0, out));
    EXPECT_EQ(out, "") << "no cell size, no drawing";
  }
}

TEST(PetUpdate, AnUnchangedRestingFrameWritesNothing) {
  // With no features on, the whale just rests in its corner, so two neighbouring frames can be the
  // same.
  Pet pet = kitty_pet({});
  std::string out;
  ASSERT_TRUE(pet.update(0, 80, 24, 8, 16, kT0, out));
  EXPECT_NE(out.find("a=t,f=100"), std::string::npos) << "the first frame uploads";
  out.clear();
  ASSERT_TRUE(pet.update(1, 80, 24, 8, 16, kT0, out));
  EXPECT_EQ(out, "");
  pet.re_present = true;
  ASSERT_TRUE(pet.update(2, 80, 24, 8, 16, kT0, out));
  // The cursor counts from 1: column 80 - 16 - 1 = 63 becomes 64 and row 24 - 8 = 16 becomes 17.
  EXPECT_EQ(out, "\x1b[17;64H\x1b_Ga=p,i=11,p=1,z=1000000,X=0,Y=0,C=1,q=2\x1b\\") << "re-placed, not uploaded";

  // Sixel bands make the whale 132 pixels (9 rows) tall.
  Pet sixel = sixel_pet({});
  out.clear();
  ASSERT_TRUE(sixel.update(0, 80, 24, 8, 16, kT0, out));
  // A Sixel band is 6 pixels high, so 128 pixels take 22 bands, 132 pixels, which touch 9 rows of
  // 16. Starting at row 15 they end at row 23 and leave the last row free.
  EXPECT_TRUE(out.starts_with("\x1b[15;64H\x1bP7;1;0q\"1;1;128;128")) << out.substr(0, 40);
  out.clear();
  ASSERT_TRUE(sixel.update(1, 80, 24, 8, 16, kT0, out));
  EXPECT_EQ(out, "");
}

// The pictures an output sends, each by its chunks without the ids around
// them: from the ';' after "a=t," to the ST of the chunk with m=0.
std::vector<std::string> sent_pictures(std::string_view out) {
  // Empty when nothing is uploaded. A picture sent in a single chunk works too: its first ';' is
  // then the one that ends "m=0;".
  std::vector<std::string> pictures;
  for (std::size_t at = out.find("\x1b_Ga=t,"); at != std::string_view::npos; at = out.find("\x1b_Ga=t,", at + 1)) {
    const std::size_t data = out.find(';', at);
    const std::size_t last = out.find("m=0;", at);
    const std::size_t end = out.find("\x1b\\", last);
    pictures.emplace_back(out.substr(data, end - data));
  }
  return pictures;
}

// A resting whale blinks (the closed eye, then the open one again) and
// glances: the pictures of a rest go out with its first frame and stay with
// the terminal, so a minute of rest places them and sends nothing more.
TEST(PetUpdate, AKittyRestSendsItsPicturesOnceWithItsFirstFrame) {
  Pet pet = kitty_pet(FeatureSet{});
  std::map<std::string, int> sent;
  std::set<std::size_t> placed;
  int drawn = 0;
  // 1800 frames, a minute at 30 frames a second. The instant stays at kT0, so the blinks have to
  // come from the frame number.
  for (std::uint64_t frame = 0; frame < 60 * 30; ++frame) {
    std::string out;
    ASSERT_TRUE(pet.update(frame, 80, 24, 8, 16, kT0, out));
    // A frame that changes nothing writes nothing; one that does write must contain a placement,
    // whether or not it also sends pictures.
    if (out.empty()) continue;
    ++drawn;
    constexpr std::string_view kPlace = "\x1b_Ga=p,i=";
    const std::size_t place = out.find(kPlace);
    ASSERT_NE(place, std::string::npos) << frame;
    // stoul stops at the comma after the id, so "11,p=1" reads as 11.
    placed.insert(std::stoul(out.substr(place + kPlace.size())));
    const auto pictures = sent_pictures(out);
    if (frame > 0) {
      EXPECT_TRUE(pictures.empty()) << "frame " << frame << " sends a picture";
    }
    for (const std::string& picture : pictures) ++sent[picture];
  }
  // The first frame, then a closing and an opening for each of two blinks: 1 + 2 x 2 = 5.
  EXPECT_GE(drawn, 5) << "the whale should have blinked twice";
  EXPECT_GE(placed.size(), 2u) << "the closed eye and the open one";
  // The map is keyed by picture data, so a picture sent again under another id would raise its
  // count above 1 in the loop below.
  EXPECT_EQ(sent.size(), rest_frames().size());
  for (const auto& [picture, times] : sent) EXPECT_EQ(times, 1) << picture.substr(0, 40);
}

// The shell's output takes the whale off and puts it back: its pictures
// stay with the terminal and it comes back by a placement; once the
// terminal may have dropped them it sends them again.
TEST(PetUpdate, AKittyWhaleClearedForTheShellsOutputIsPlacedAgain) {
  Pet pet = kitty_pet(FeatureSet{});
  std::string out;
  ASSERT_TRUE(pet.update(0, 80, 24, 8, 16, kT0, out));
  const std::size_t first = sent_pictures(out).size();
  out.clear();
  ASSERT_TRUE(pet.clear(80, 24, out));
  EXPECT_EQ(out, "\x1b_Ga=d,d=i,i=11,p=1,q=2\x1b\\");
  out.clear();
  ASSERT_TRUE(pet.update(1, 80, 24, 8, 16, kT0, out));
  EXPECT_EQ(out, "\x1b[17;64H\x1b_Ga=p,i=11,p=1,z=1000000,X=0,Y=0,C=1,q=2\x1b\\") << "placed, not sent";
  pet.forget_pictures();
  // Forgetting the pictures concerns only what has to be uploaded; the repaint flag makes sure
  // that this frame draws at all.
  pet.repaint = true;
  out.clear();
  ASSERT_TRUE(pet.update(2, 80, 24, 8, 16, kT0, out));
  EXPECT_EQ(sent_pictures(out).size(), first) << "sent again";
  EXPECT_NE(out.find("\x1b_Ga=p,"), std::string::npos);
}

TEST(PetUpdate, TheMenuFreezesTheWhale) {
  Pet pet = sixel_pet();
  std::string out;
  ASSERT_TRUE(pet.update(0, 80, 24, 8, 16, kT0, out));
  pet.menu_open = true;
  // A leap would change the counter and lift the sprite, so a freeze that leaks shows up in the
  // checks below.
  pet.animation.start(PetAction::Leap);
  ASSERT_TRUE(pet.update(3, 80, 24, 8, 16, kT0, out));
  // A copy, since the updates in the loop may replace the drawn sprite.
  const DrawnSprite first = *pet.drawn_sprite;
  ASSERT_TRUE(pet.drawn_menu.shown());
  for (std::uint64_t frame = 4; frame < 200; ++frame) {
    ASSERT_TRUE(pet.update(frame, 80, 24, 8, 16, kT0, out));
    EXPECT_EQ(pet.animation.counter, 0u);
    EXPECT_EQ(pet.drawn_sprite->col, first.col);
    EXPECT_EQ(pet.drawn_sprite->row, first.row);
    EXPECT_EQ(pet.drawn_sprite->y_offset, first.y_offset);
  }
}

TEST(PetUpdate, TheDrawnTreatMovesOncePerFramePeriod) {
  Pet pet = sixel_pet();
  std::string out;
  pet.animation.treat_state = PetAnimation::kTreatFollowing;
  pet.animation.treat_col = 10;
  pet.animation.treat_row = 5;
  ASSERT_TRUE(pet.update(0, 80, 24, 8, 16, kT0, out));
  EXPECT_EQ(pet.treat_record, (PetCell{10, 5}));
  pet.animation.treat_col = 20;
  // One thirtieth of a second is 33,333,333.3 ns: at 33,333,333 the period is not over and the old
  // cell stays, one nanosecond later the treat moves.
  ASSERT_TRUE(pet.update(1, 80, 24, 8, 16, kT0 + 33'333'333ns, out));
  EXPECT_EQ(pet.treat_record, (PetCell{10, 5}));
  ASSERT_TRUE(pet.update(2, 80, 24, 8, 16, kT0 + 33'333'334ns, out));
  EXPECT_EQ(pet.treat_record, (PetCell{20, 5}));
  ASSERT_TRUE(pet.drawn_fish);
  // The fish's column is one less than the treat's: 20 gives 19.
  EXPECT_EQ(pet.drawn_fish->col, 19);
}

// The shell's screen as both the terminal and the restore mirror hold it.
struct Shell {
  // Both start equal and output() keeps them so. A test then moves the restore mirror into the pet
  // and feeds the pet's own bytes to the terminal alone, so a difference between the two is text
  // the pet has not given back.
  overlay::ScreenMirror terminal = *overlay::ScreenMirror::new_restore(24, 80, 1, 1);
  overlay::ScreenMirror restore = *overlay::ScreenMirror::new_restore(24, 80, 1, 1);

  void output(std::string_view bytes) {
    terminal.feed(bytes);
    restore.feed(bytes);
  }
  std::string row(const overlay::ScreenMirror& m, std::uint16_t r) const {
    std::string text;
    for (std::uint16_t c = 0; c < 80; ++c) {
      const auto cell = m.cell(r, c);
      // The second half of a wide character is skipped, so the character appears once, and an
      // empty cell reads as a space. The row index counts from 0, while cursor sequences count
      // from 1.
      if (!cell->continuation) text += cell->text.empty() ? " " : cell->text;
    }
    return text;
  }
};

// A kind-0 bite under way at the cell, its mouth closing this frame.
void arm_bite(Pet& pet, std::uint64_t frame, std::uint16_t col, std::uint16_t row) {
  // The animation ticks once in three frames. Marking this frame's tick as done keeps the next
  // update from moving the counter past the value set below.
  pet.animation.last_tick = frame / 3;
  pet.animation.forage_state = PetAnimation::kActive;
  pet.animation.start(PetAction::Bite);
  // Set after start(), so that starting the action cannot undo it.
  pet.animation.counter = 20;
  pet.bite_flag = 1;
  pet.bite_col = col;
  pet.bite_row = row;
  pet.forage_kind = 0;
  pet.pending_bite = {col, row, 0, 1, PendingBite::kSingle};
}

TEST(PetBite, ErasesOnTheTerminalOnlyAndGivesTheTextBack) {
  struct Case {
    const char* name;
    std::string_view text;
    std::string_view erase;
  };
  // Column 3 of row 3 holds the "l" or the wide character, which covers two columns and so needs
  // "2X". The background is reset first because erased cells take the current one.
  const Case cases[] = {{"narrow", "$ ls", "\x1b[49m\x1b[3;3H\x1b[X"},
                        {"wide", "$ \xe4\xb8\xad", "\x1b[49m\x1b[3;3H\x1b[2X"}};
  for (const auto& c : cases) {
    Shell shell;
    shell.output(fmt::format("\x1b[3;1H{}", c.text));
    Pet pet = sixel_pet();
    std::string out;
    arm_bite(pet, 30, 3, 3);
    // From here on the mirror belongs to the pet, so the checks read it through the pet and no
    // longer through the shell.
    pet.restore_primary = std::move(shell.restore);
    ASSERT_TRUE(pet.update(30, 80, 24, 8, 16, kT0, out));
    EXPECT_NE(out.find(c.erase), std::string::npos) << c.name;
    shell.terminal.feed(out);
    // Four bytes mark the narrow case; the wide text has five, two plus a three-byte character.
    EXPECT_EQ(shell.row(shell.terminal, 2).substr(0, 4), c.text.size() == 4 ? "$  s" : "$   ") << c.name;
    EXPECT_EQ(shell.row(*pet.restore_primary, 2).substr(0, c.text.size()), c.text) << "the mirror keeps the text";

    // The bite ends: the text returns.
    out.clear();
    pet.animation.start(PetAction::Rest);
    // 33 / 3 = 11, so this update does not tick and sees the resting whale as set here.
    pet.animation.last_tick = 11;
    ASSERT_TRUE(pet.update(33, 80, 24, 8, 16, kT0, out));
    shell.terminal.feed(out);
    for (std::uint16_t r = 0; r < 24; ++r) {
      EXPECT_EQ(shell.row(shell.terminal, r), shell.row(*pet.restore_primary, r)) << c.name << " row " << r;
    }
    EXPECT_TRUE(pet.erased.empty());
  }
}

TEST(PetBite, ASweepingOutputBiteGivesTheTextBack) {
  Shell shell;
  for (int r = 1; r <= 20; ++r) shell.output(fmt::format("\x1b[{};1Hline {} of the command's output, long enough", r, r));
  Pet pet = sixel_pet();
  pet.restore_primary = std::move(shell.restore);
  std::string all;
  bool erased = false;
  for (std::uint16_t counter = 1; counter <= 21; ++counter) {
    const std::uint64_t frame = 30 + counter * 3u;
    // Called before the lines below, which replace the single bite of kind 0 and the counter of 20
    // that it sets. Each round is three frames on, so it falls in a new tick.
    arm_bite(pet, frame, 20, 10);
    pet.forage_kind = 1;
    pet.forage_low = 1;
    pet.forage_high = 20;
    pet.pending_bite.state = PendingBite::kSweeping;
    pet.animation.counter = counter;
    std::string out;
    ASSERT_TRUE(pet.update(frame, 80, 24, 8, 16, kT0, out));
    erased = erased || out.find("\x1b[49m") != std::string::npos;
    // The pieces are kept in order and fed to the terminal in one go at the end; one left out
    // could hide an erase or a restore.
    all += out;
  }
  EXPECT_TRUE(erased) << "the bite blanked some text";
  // Index 9 is row 10, the row of the bite.
  EXPECT_EQ(shell.row(*pet.restore_primary, 9).substr(0, 7), "line 10") << "never in the mirror";
  pet.animation.start(PetAction::Rest);
  pet.animation.last_tick = 40;
  ASSERT_TRUE(pet.update(120, 80, 24, 8, 16, kT0, all));
  ASSERT_TRUE(pet.clear(80, 24, all));
  shell.terminal.feed(all);
  for (std::uint16_t r = 0; r < 24; ++r) {
    EXPECT_EQ(shell.row(shell.terminal, r), shell.row(*pet.restore_primary, r)) << "row " << r;
  }
}

TEST(PetBite, ClearGivesTheTextBackToo) {
  Shell shell;
  shell.output("\x1b[3;1Hhello");
  Pet pet = sixel_pet();
  std::string out;
  arm_bite(pet, 30, 2, 3);
  pet.restore_primary = std::move(shell.restore);
  ASSERT_TRUE(pet.update(30, 80, 24, 8, 16, kT0, out));
  // The bite is still under way here: clear() itself has to put back the "e" at column 2, with no
  // resting frame in between.
  ASSERT_TRUE(pet.clear(80, 24, out));
  shell.terminal.feed(out);
  EXPECT_EQ(shell.row(shell.terminal, 2).substr(0, 5), "hello");
}

DrawnSprite ring_sprite() {
  // 32 x 32 at (11, 5) with 8 x 16 cells: columns 11..14, rows 5..6; the
  // leftmost 8 pixel columns transparent.
  std::vector<std::uint8_t> px(32 * 32 * 4, 0);
  for (std::size_t y = 0; y < 32; ++y) {
    // Four bytes a pixel, the last of them alpha. Pixels 0 to 7 of each line keep alpha 0, which
    // makes column 11 clear.
    for (std::size_t x = 8; x < 32; ++x) px[(y * 32 + x) * 4 + 3] = 255;
  }
  return {std::make_shared<const std::vector<std::uint8_t>>(std::move(px)), 32 * 32, 32, 0, 0, 11, 5, 8, 16};
}

TEST(PetMouse, PettingDraggingAndTheMenu) {
  Pet pet = sixel_pet();
  pet.drawn_sprite = ring_sprite();
  EXPECT_FALSE(pet.claims_mouse(overlay::MouseReport::LeftPress, 11, 5)) << "transparent margin";
  EXPECT_TRUE(pet.claims_mouse(overlay::MouseReport::LeftPress, 12, 5));
  EXPECT_FALSE(pet.claims_mouse(overlay::MouseReport::LeftDrag, 12, 5));
  EXPECT_FALSE(pet.claims_mouse(overlay::MouseReport::LeftPress, 15, 5));
  // Pixel hits: the sprite's top-left pixel is (81, 65), 1-based.
  EXPECT_FALSE(pet.claims_mouse(overlay::MouseReport::LeftPress, 0, 0, std::pair{89u, 64u})) << "above the image";
  // The cell 0, 0 lies off the sprite, so the pixel decides. The clear strip covers x = 81 to 88,
  // and 89 is the first solid pixel.
  EXPECT_FALSE(pet.claims_mouse(overlay::MouseReport::LeftPress, 0, 0, std::pair{88u, 65u})) << "a clear pixel";
  EXPECT_TRUE(pet.claims_mouse(overlay::MouseReport::LeftPress, 0, 0, std::pair{89u, 65u}));

  // Press and release in one cell: petted, never moved.
  pet.handle_mouse(overlay::MouseReport::LeftPress, 14, 5, kT0);
  EXPECT_EQ(pet.animation.action, PetAction::Hearts);
  EXPECT_TRUE(pet.hint_deadline);
  pet.handle_mouse(overlay::MouseReport::LeftRelease, 14, 5, kT0);
  EXPECT_EQ(pet.drag_state, Pet::kNoDrag);
  EXPECT_FALSE(pet.animation.dragged);

  // The drag keeps the grab point.
  pet.handle_mouse(overlay::MouseReport::LeftPress, 14, 5, kT0);
  pet.handle_mouse(overlay::MouseReport::LeftDrag, 20, 9, kT0);
  EXPECT_TRUE(pet.animation.dragged);
  // The press at column 14 held the sprite 3 columns from its left edge at 11, so the pointer at
  // 20 puts it at 17. The row was held at offset 0 and follows the pointer to 9.
  EXPECT_EQ(pet.animation.drag_col, 17u);
  EXPECT_EQ(pet.animation.drag_row, 9u);
  pet.handle_mouse(overlay::MouseReport::LeftRelease, 20, 9, kT0);
  EXPECT_EQ(pet.drag_state, Pet::kNoDrag);

  // Right press opens the menu; a press on its border only closes it.
  pet.handle_mouse(overlay::MouseReport::RightPress, 12, 5, kT0 + 1s);
  EXPECT_TRUE(pet.menu_open);
  // The right press moves the hint's deadline to its own instant, which ends the hint.
  EXPECT_EQ(pet.hint_deadline, kT0 + 1s);
  // No update runs in this test, so the drawn menu that presses are matched against is laid out by
  // hand.
  pet.drawn_menu = layout_menu({10, 4, 4, 2}, 80, 24, false);
  ASSERT_TRUE(pet.drawn_menu.shown());
  const PetMenu menu = pet.drawn_menu;
  EXPECT_TRUE(pet.claims_mouse(overlay::MouseReport::LeftPress, menu.x + 1, menu.y + 1));
  pet.handle_mouse(overlay::MouseReport::LeftPress, menu.x + 1, menu.y + 3, kT0);
  EXPECT_FALSE(pet.menu_open);
  EXPECT_EQ(pet.animation.action, PetAction::Hearts) << "a border press runs nothing";
  pet.menu_open = true;
  // Column x + 3 is inside the border: row y + 4 runs the nap and row y + 2 brings out the treat.
  pet.handle_mouse(overlay::MouseReport::LeftPress, menu.x + 3, menu.y + 4, kT0);
  EXPECT_EQ(pet.animation.action, PetAction::Nap);
  pet.menu_open = true;
  pet.handle_mouse(overlay::MouseReport::LeftPress, menu.x + 3, menu.y + 2, kT0);
  EXPECT_EQ(pet.animation.treat_state, PetAnimation::kTreatFollowing);
}

TEST(PetMouse, TheTreat) {
  Pet pet = sixel_pet();
  pet.drawn_sprite = ring_sprite();
  pet.animation.treat_state = PetAnimation::kTreatFollowing;
  // Column 70 is far from the sprite, so the claim comes from the treat alone.
  EXPECT_TRUE(pet.claims_mouse(overlay::MouseReport::LeftPress, 70, 20)) << "every press while it follows";
  EXPECT_TRUE(pet.claims_mouse(overlay::MouseReport::RightPress, 70, 20));
  pet.handle_mouse(overlay::MouseReport::Move, 30, 10, kT0);
  EXPECT_EQ(pet.animation.treat_col, 30u);
  pet.handle_mouse(overlay::MouseReport::LeftPress, 31, 10, kT0);
  EXPECT_EQ(pet.animation.treat_state, PetAnimation::kTreatDragged);
  pet.handle_mouse(overlay::MouseReport::LeftRelease, 40, 12, kT0);
  EXPECT_EQ(pet.animation.treat_state, PetAnimation::kTreatDropped);
  // The release left the treat at column 40, and a later drag must not pick it up again.
  pet.handle_mouse(overlay::MouseReport::LeftDrag, 50, 12, kT0);
  EXPECT_EQ(pet.animation.treat_col, 40u) << "a dropped treat stays";
  pet.handle_mouse(overlay::MouseReport::RightPress, 12, 5, kT0);
  EXPECT_EQ(pet.animation.treat_state, PetAnimation::kNoTreat);
  EXPECT_FALSE(pet.menu_open) << "a right press on the whale with a treat out only takes the treat";
}

TEST(PetMouse, WithoutTheMouseFeatureNothingChanges) {
  Pet pet = sixel_pet({PetFeature::Roam});
  pet.drawn_sprite = ring_sprite();
  const PetAnimation before = pet.animation;
  for (const overlay::MouseReport::Kind kind : {overlay::MouseReport::LeftPress, overlay::MouseReport::LeftDrag, overlay::MouseReport::RightPress, overlay::MouseReport::Move}) {
    // The cell is a solid part of the whale, where these events would count if the mouse feature
    // were on.
    pet.handle_mouse(kind, 12, 5, kT0);
  }
  EXPECT_EQ(pet.animation.action, before.action);
  EXPECT_FALSE(pet.menu_open);
  EXPECT_EQ(pet.drag_state, Pet::kNoDrag);
}

TEST(PetReactions, BellTypingAndEmptyLists) {
  Pet pet = sixel_pet();
  // The pack is empty, so there is no reaction to choose from and the whale keeps resting.
  pet.react('n', 0, kT0);
  EXPECT_EQ(pet.animation.action, PetAction::Rest) << "an empty list does nothing";
  pet.startle();
  EXPECT_EQ(pet.animation.action, PetAction::Startle);
  EXPECT_EQ(pet.animation.startle_cooldown, 60u);
  // Back to rest, so that a second startle would show. The cooldown outlasts the change of action.
  pet.animation.start(PetAction::Rest);
  pet.startle();
  EXPECT_EQ(pet.animation.action, PetAction::Rest) << "within the cooldown";
  // Looking up has a cooldown of its own, so the startle's does not hold it back.
  pet.look_up();
  EXPECT_EQ(pet.animation.action, PetAction::LookUp);
  EXPECT_EQ(pet.animation.glance_cooldown, 120u);

  Pet quiet = sixel_pet({});
  quiet.startle();
  quiet.look_up();
  EXPECT_EQ(quiet.animation.action, PetAction::Rest);
}

}  // namespace
}  // namespace vantok::playground::wavelorn_pet
