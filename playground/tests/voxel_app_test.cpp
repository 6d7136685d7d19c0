// The voxel app's update, view, input log and snapshot writer.

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include <vantok/render/buffer.hpp>
#include <vantok/render/chunk.hpp>
#include <vantok/tui/fnv.hpp>

#include "common/frame_text.hpp"
#include "common/output_file.hpp"
#include "voxel/app.hpp"
#include "voxel/input_log.hpp"
#include "voxel/scene.hpp"
#include "voxel/snapshot.hpp"
#include "voxel/update.hpp"
#include "voxel_worlds.hpp"

namespace vantok::playground::voxel {
namespace {

using render::KeyCode;
using render::KeyModifiers;

using testing::press;

// Runs one message through the real update and drops the commands it leaves, so the caller sees
// the effect on the world alone; `quits` is the variant that looks at the commands.
void send(World& world, Msg message) {
  tui::UpdateContext ctx;
  voxel_update(world, std::move(message), ctx);
}

// True when the update leaves exactly one command and that command is Quit; a Quit beside another
// command counts as false. The message still changes `world`.
bool quits(World& world, Msg message) {
  tui::UpdateContext ctx;
  voxel_update(world, std::move(message), ctx);
  return ctx.commands.size() == 1 && std::holds_alternative<tui::RuntimeCommand::Quit>(ctx.commands[0].value());
}

TEST(VoxelUpdate, LegacyKeysTranslateToImpulsesAndActions) {
  struct Case {
    KeyCode key;
    // Empty means the key gives no message. The numbers follow the order of the alternatives in
    // `Msg`, so a message inserted in the middle shifts those after it and this table must follow.
    std::optional<std::size_t> message;  // variant index
  };
  // Shifted `W` is taken as well as the plain letter, and `c` without Ctrl is an ordinary action.
  // `9` gives nothing because the hotbar ends at the eighth slot.
  const Case cases[] = {
      {KeyCode::Kind::Left, 6},         {KeyCode::character(U'W'), 4}, {KeyCode::character(U'c'), 8},
      {KeyCode::character(U'4'), 11},  {KeyCode::Kind::Home, 15},     {KeyCode::Kind::Esc, 18},
      {KeyCode::character(U'9'), {}},  {KeyCode::Kind::Enter, {}},    {KeyCode::character(U'x'), {}},
  };
  for (const Case& c : cases) {
    // `translate_key` can change the world it is given (in held-key mode it fills the held set),
    // so no case may inherit the world of the one before.
    World world = World::generate();
    const auto m = translate_key(world, press(c.key));
    EXPECT_EQ(m ? std::optional(m->index()) : std::nullopt, c.message);
  }
  World world = World::generate();
  const auto left = translate_key(world, press(KeyCode::Kind::Left));
  // Left turns by a negative yaw. Slots count from 0 inside the game and from 1 on the keyboard,
  // so key 4 selects slot 3.
  EXPECT_EQ(std::get<msg::Look>(*left).yaw, -0.09);
  EXPECT_EQ(std::get<msg::SelectSlot>(*translate_key(world, press(KeyCode::character(U'4')))).slot, 3u);
}

// Each key of a pair pushes the other way from its partner, by as much.
TEST(VoxelUpdate, PairedKeysPushOppositeWays) {
  struct Pair {
    const char* name;
    KeyCode more, less;  // `more` pushes the value up
    // A plain function pointer is enough since the lambdas below capture nothing. Their `std::get`
    // throws when a key gives another kind of message, so the table also pins which message each
    // pair sends.
    double (*value)(const Msg&);
  };
  const auto yaw = [](const Msg& m) { return std::get<msg::Look>(m).yaw; };
  const auto pitch = [](const Msg& m) { return std::get<msg::Look>(m).pitch; };
  const auto forward = [](const Msg& m) { return std::get<msg::Move>(m).forward; };
  const auto strafe = [](const Msg& m) { return std::get<msg::Move>(m).strafe; };
  const Pair pairs[] = {
      {"→ and ←", KeyCode::Kind::Right, KeyCode::Kind::Left, yaw},
      {"↑ and ↓", KeyCode::Kind::Up, KeyCode::Kind::Down, pitch},
      {"w and s", KeyCode::character(U'w'), KeyCode::character(U's'), forward},
      {"d and a", KeyCode::character(U'd'), KeyCode::character(U'a'), strafe},
  };
  for (const Pair& p : pairs) {
    World world = World::generate();
    const auto more = translate_key(world, press(p.more));
    const auto less = translate_key(world, press(p.less));
    ASSERT_TRUE(more && less) << p.name;
    EXPECT_GT(p.value(*more), 0.0) << p.name;
    // Exact equality is sound here: x + (-x) is exactly 0.0 in floating point, so with Left at
    // -0.09 Right has to be the very same 0.09. The check above rules out a pair of zeros.
    EXPECT_EQ(p.value(*more) + p.value(*less), 0.0) << p.name;
  }
}

TEST(VoxelUpdate, CtrlCQuitsWhateverTheStateAndOtherModifiersDoNothing) {
  // Pointers to members let one loop body freeze the world in two ways; loss of focus comes
  // separately below because it is set through its message.
  for (const auto freeze : {&World::paused, &World::help}) {
    World world = World::generate();
    world.*freeze = true;
    EXPECT_TRUE(quits(world, msg::Key{press(KeyCode::character(U'c'), KeyModifiers::CONTROL)}));
  }
  World world = World::generate();
  send(world, msg::Focus{false});
  EXPECT_TRUE(quits(world, msg::Key{press(KeyCode::character(U'c'), KeyModifiers::CONTROL)}));
  // A fresh world, as the one above has lost its focus and could give no message for that reason
  // instead of for Alt.
  World walker = World::generate();
  EXPECT_FALSE(translate_key(walker, press(KeyCode::character(U'w'), KeyModifiers::ALT)));
}

// Reads the whole buffer as one long row, top row first. A search in it tells that a text is there
// but not on which row; tests that care about the row cut it out with `subspan`.
std::string frame_text(const render::Buffer& buffer) { return row_text(buffer.cells()); }

render::Buffer draw(const World& world, std::uint16_t w, std::uint16_t h) {
  render::Buffer buffer(w, h);
  render::Chunk chunk(buffer);
  draw_voxel_view(world, chunk);
  return buffer;
}

// Whether the drawn frame shows every text.
::testing::AssertionResult shows(const World& world, std::initializer_list<std::string_view> texts) {
  // 120 columns leave room for the mode label with its hint, which narrower frames such as 80
  // columns drop; the texts checked through here rely on that.
  const std::string text = frame_text(draw(world, 120, 40));
  for (const std::string_view t : texts) {
    if (text.find(t) == std::string::npos) return ::testing::AssertionFailure() << "no \"" << t << "\" in the frame";
  }
  return ::testing::AssertionSuccess();
}

// A running game's actions change what they name.
TEST(VoxelUpdate, SlotFlightAndRespawn) {
  World world = World::generate();
  // The line that names the selected block is checked with the status timer at zero, here and in
  // the tests below.
  world.status_timer = 0.0;
  const Vec3 spawn = world.player;
  EXPECT_TRUE(shows(world, {"Grass selected  /", ">1", "CREATIVE / infinite blocks"}));
  send(world, msg::SelectSlot{3});
  EXPECT_EQ(world.selected_slot, 3u);
  EXPECT_TRUE(shows(world, {"Oak log selected  /", ">4"}));
  send(world, msg::ToggleFlight{});
  EXPECT_TRUE(world.flying);
  EXPECT_TRUE(shows(world, {"FLYING / Space up C down"}));
  send(world, msg::ToggleFlight{});
  EXPECT_FALSE(world.flying);
  EXPECT_TRUE(shows(world, {"CREATIVE / infinite blocks"}));
  // Moves the player directly, past the update and its movement rules, so that Respawn has a
  // distance to undo. The comparison is exact: the spawn point is restored, not approached.
  world.player.x += 5.0;
  send(world, msg::Respawn{});
  EXPECT_EQ(world.player, spawn);
}

TEST(VoxelUpdate, PauseGuideAndSlots) {
  World world = World::generate();
  send(world, msg::ToggleNight{});
  EXPECT_TRUE(world.night);
  send(world, msg::ToggleNight{});
  EXPECT_FALSE(world.night);

  world.status_timer = 0.0;
  // The selection wraps at both ends of the eight slots: 0 - 1 gives 7, and 7 + 1 gives 0 again.
  send(world, msg::CycleSlot{-1});
  EXPECT_EQ(world.selected_slot, 7u);
  EXPECT_TRUE(shows(world, {"Glass selected  /", ">8"}));
  send(world, msg::CycleSlot{1});
  EXPECT_EQ(world.selected_slot, 0u);
  EXPECT_TRUE(shows(world, {"Grass selected  /", ">1"}));

  // The order matters: the guide is open before P arrives. The Esc that follows closes the guide
  // and must not also pause the game, which a second Esc would do.
  send(world, msg::ToggleHelp{});
  send(world, msg::TogglePause{});
  EXPECT_FALSE(world.paused) << "P does nothing while the guide is open";
  send(world, msg::Escape{});
  EXPECT_FALSE(world.help);
  EXPECT_FALSE(world.paused);

  // An impulse has to be pending before the pause, or an empty `move_input` afterwards would prove
  // nothing. Esc and P are separate ways into the pause, so both are tried.
  send(world, msg::Move{1.0, 0.0});
  send(world, msg::Escape{});
  EXPECT_TRUE(world.paused);
  EXPECT_EQ(world.move_input, MoveInput{}) << "Esc pausing drops the impulse";
  send(world, msg::Escape{});
  send(world, msg::Move{1.0, 0.0});
  send(world, msg::TogglePause{});
  EXPECT_EQ(world.move_input, MoveInput{}) << "pausing drops the impulse";
  // The game is paused from here on: choosing slot 5 leaves slot 0 selected, and a frame of 50 ms
  // leaves the player where it stood.
  const Vec3 before = world.player;
  send(world, msg::SelectSlot{5});
  send(world, msg::Frame{tui::FrameTime{0, {}, std::chrono::milliseconds(50), {}}});
  EXPECT_EQ(world.selected_slot, 0u);
  EXPECT_EQ(world.player, before);
}

// A paused game's frames change nothing: no view is built, no frame drawn,
// until it runs again.
TEST(VoxelRuntime, PausedGameDrawsNothing) {
  World world = World::generate();
  // Set before the world is moved into the runtime, so the game has never run when its first frame
  // is drawn.
  world.paused = true;
  const tui::ManualClock clock;
  VoxelRuntime runtime = headless_voxel(std::move(world), clock, 144, 44);
  ASSERT_TRUE(runtime.step());  // the first frame
  for (int frame = 0; frame < 30; ++frame) {
    // The clock moves by hand, so 30 steps cover 600 ms of game time without waiting, and the
    // result doesn't depend on the machine's speed.
    clock.advance(std::chrono::milliseconds(20));
    auto stepped = runtime.step();
    ASSERT_TRUE(stepped);
    EXPECT_FALSE(stepped->drawn) << "frame " << frame;
  }
  const render::KeyEvent unpause = press(KeyCode::character(U'p'));
  // The span points into a temporary vector, which lives until the end of this full expression and
  // so outlasts the call to `step`.
  auto stepped = runtime.step(std::span<const render::Event>(std::vector<render::Event>{unpause}));
  ASSERT_TRUE(stepped);
  EXPECT_TRUE(stepped->drawn) << "input counts as a change";
  clock.advance(std::chrono::milliseconds(20));
  stepped = runtime.step();
  ASSERT_TRUE(stepped);
  EXPECT_TRUE(stepped->drawn) << "a running game draws its frames";
}

// A frozen game (paused, in the guide, unfocused) has no frame subscription:
// no frame reaches the update and nothing wakes the loop until input comes.
// Resumed, the frames come again at their rate.
TEST(VoxelRuntime, FrozenGameGetsNoFramesUntilItRunsAgain) {
  for (const auto freeze : {&World::paused, &World::help, &World::focused}) {
    World world = World::generate();
    // Flips the flag instead of setting it: `paused` and `help` freeze the game when true,
    // `focused` when false. The assertion below confirms that the flip froze it.
    world.*freeze = !(world.*freeze);
    ASSERT_TRUE(world.frozen());
    int frames = 0;
    const tui::ManualClock clock;
    // The hook counts frame messages on their way to the update. It holds `frames` by reference,
    // so the counter is declared before the runtime that uses it.
    VoxelRuntime runtime = headless_voxel(std::move(world), clock, 144, 44, [&](const World&, World&, const Msg& m) {
      frames += std::holds_alternative<msg::Frame>(m) ? 1 : 0;
    });
    ASSERT_TRUE(runtime.step());
    for (int i = 0; i < 30; ++i) {
      // One whole frame period per step, so a frame subscription left alive would show up in the
      // count.
      clock.advance(kFrameTick);
      ASSERT_TRUE(runtime.step());
    }
    EXPECT_EQ(frames, 0);
    EXPECT_EQ(runtime.next_deadline(), std::nullopt) << "nothing to wake for";
  }
  int frames = 0;
  const tui::ManualClock clock;
  VoxelRuntime runtime = headless_voxel(World::generate(), clock, 144, 44, [&](const World&, World&, const Msg& m) {
    frames += std::holds_alternative<msg::Frame>(m) ? 1 : 0;
  });
  // A failed ASSERT returns without a value, so this lambda has to return void. Each pass is worth
  // one frame while the game runs.
  const auto run_frames = [&](int count) {
    for (int i = 0; i < count; ++i) {
      clock.advance(kFrameTick);
      ASSERT_TRUE(runtime.step());
    }
  };
  // The same single press serves twice: the first P pauses, the second resumes.
  const auto p = std::vector<render::Event>{press(KeyCode::character(U'p'))};
  ASSERT_TRUE(runtime.step());
  run_frames(3);
  ASSERT_TRUE(runtime.step(p));
  ASSERT_TRUE(runtime.state().paused);
  // Both values are taken after the step that paused, so whatever that step itself delivered is
  // not counted against the pause.
  const int before = frames;
  const double elapsed = runtime.state().elapsed;
  run_frames(300);
  EXPECT_EQ(frames, before);
  ASSERT_TRUE(runtime.step(p));
  ASSERT_FALSE(runtime.state().paused);
  // The next frame is due one tick from now. Counted from the last frame before the pause it would
  // be long overdue, and the 300 paused ticks could arrive as a burst.
  EXPECT_EQ(runtime.next_deadline(), clock.now() + kFrameTick);
  run_frames(3);
  EXPECT_EQ(frames, before + 3);
  // The tick is counted in nanoseconds and `elapsed` in seconds, hence the factor 1e-9. Three
  // ticks may have been added since the pause, not 303; the last argument is the rounding
  // tolerance.
  EXPECT_NEAR(runtime.state().elapsed - elapsed, 3 * 1e-9 * static_cast<double>(kFrameTick.count()), 1e-9)
      << "the paused time is not played";
}

TEST(VoxelUpdate, CapabilitiesChooseTheInputMode) {
  World world = World::generate();
  // The first flag, key releases, decides: without releases the game could not tell when a held
  // key goes up. The second, focus events, is on in the legacy case below too and does not change
  // the choice.
  send(world, msg::Capabilities{{true, true}});
  EXPECT_TRUE(world.keys.independent);
  EXPECT_EQ(world.status, "Held-key input on / [?] controls");
  // Held-key mode: W goes into the held set; losing focus empties it.
  EXPECT_FALSE(translate_key(world, press(KeyCode::character(U'w'))));
  // In this mode `translate_key` works by side effect: it returns no message and records the key
  // in the world, where in legacy mode the same press returns a move.
  EXPECT_EQ(world.keys.held.size(), 1u);
  send(world, msg::Focus{false});
  EXPECT_TRUE(world.keys.held.empty());
  // Its release went to another window; back in focus, the next press walks.
  send(world, msg::Focus{true});
  EXPECT_FALSE(translate_key(world, press(KeyCode::character(U'w'))));
  EXPECT_EQ(world.keys.held.size(), 1u);

  World legacy = World::generate();
  send(legacy, msg::Capabilities{{false, true}});
  EXPECT_FALSE(legacy.keys.independent);
  EXPECT_EQ(legacy.status, "Legacy input: multi-key hold unavailable / [?] controls");
}

TEST(VoxelView, SmallAreasShowOnlyTheResizeMessage) {
  const World world = World::generate();
  // 31 columns is one short of the minimum while 40 rows are plenty, so width alone brings up the
  // message. The absence of half blocks shows that no picture is drawn behind it.
  const std::string narrow = frame_text(draw(world, 31, 40));
  EXPECT_NE(narrow.find("Resize to at least 32 x 10"), std::string::npos);
  EXPECT_EQ(narrow.find("▀"), std::string::npos);
  // Narrower, the words before the size go first; the size stays whole.
  struct Case {
    std::uint16_t width;
    // Expected text of rows 2 and 3 without trailing blanks; an empty string means a blank row.
    std::string_view size_row, keys_row;
  };
  // The widths sit on the limits. With its leading space the full size text takes 27 columns and
  // the full key text 20, so both just fit there. " 32 x 10" needs 8, so at 7 it vanishes whole,
  // while " Q quit" needs 7 and vanishes at 6.
  const Case cases[] = {
      {27, " Resize to at least 32 x 10", " Q quit / ? controls"},
      {20, " Resize to 32 x 10", " Q quit / ? controls"},
      {12, " 32 x 10", " Q quit"},
      {8, " 32 x 10", " Q quit"},
      {7, "", " Q quit"},
      {6, "", ""},
  };
  for (const Case& c : cases) {
    const render::Buffer frame = draw(world, c.width, 6);
    for (const auto& [y, expected] : {std::pair{2, c.size_row}, std::pair{3, c.keys_row}}) {
      std::string row = row_text(frame.cells().subspan(std::size_t{c.width} * y, c.width));
      // On a blank row `find_last_not_of` gives npos, and npos + 1 wraps to 0, so the whole row is
      // erased and compares equal to the empty string.
      row.erase(row.find_last_not_of(' ') + 1);
      EXPECT_EQ(row, expected) << c.width;
    }
  }
  // The other limit: 80 columns are wide enough but 9 rows are one too few. The 1 x 1 frame below
  // has room for none of the texts and must still draw without an exception.
  const std::string low = frame_text(draw(world, 80, 9));
  EXPECT_NE(low.find("a little voxel world / VANTOK"), std::string::npos);
  EXPECT_NE(low.find("Q quit / ? controls"), std::string::npos);
  EXPECT_NO_THROW(draw(world, 1, 1));
}

TEST(VoxelView, HotbarGeometryAndStatusLine) {
  // Eight slots of 4 columns fill the smallest supported width, 32. At 80 columns the bar starts
  // at the left edge; of the 64 columns that 144 adds, half, 32, lie to its left.
  EXPECT_EQ(hotbar_geometry(32).slot_width, 4);
  EXPECT_EQ(hotbar_geometry(80).start, 0);
  EXPECT_EQ(hotbar_geometry(144).start, 32);
  World world = World::generate();
  world.status_timer = 0.0;
  world.mined = 1;
  const std::string text = frame_text(draw(world, 120, 40));
  EXPECT_NE(text.find("Grass selected  /  mined 1  /  placed 0"), std::string::npos);
  EXPECT_NE(text.find(">1"), std::string::npos);
}

// The mode label beside the hotbar drops its hint where it would pass the
// right edge: never a word cut in two.
TEST(VoxelView, ModeLabelFitsByDroppingItsHint) {
  struct Case {
    std::uint16_t width;
    bool flying;
    // `dropped` is the start of the hint that must be missing; empty means the label is expected
    // in full.
    std::string_view shown, dropped;
  };
  const Case cases[] = {
      {80, false, "CREATIVE", "/ infinite"},
      {80, true, "FLYING", "/ Space"},
      {72, false, "CREATIVE", "/ infinite"},
      {100, false, "CREATIVE / infinite blocks", ""},
      {144, true, "FLYING / Space up C down", ""},
  };
  for (const Case& c : cases) {
    World world = World::generate();
    world.flying = c.flying;
    const render::Buffer frame = draw(world, c.width, 40);
    // Row 34 carries the mode label in a frame 40 rows high; a change to the layout's bottom rows
    // moves it.
    const std::string row = row_text(frame.cells().subspan(std::size_t{34} * c.width, c.width));
    const std::size_t at = row.find(c.shown);
    ASSERT_NE(at, std::string::npos) << c.width << ": " << row;
    // The test for empty is needed because `find` reports an empty string at position 0, which
    // would fail the cases where nothing is dropped.
    EXPECT_FALSE(!c.dropped.empty() && row.find(c.dropped) != std::string::npos) << c.width << ": " << row;
    // Past the label the row holds no letter of it.
    const std::string rest = row.substr(at + c.shown.size());
    // Catches what the check above misses: a hint cut to "/ inf" does not contain "/ infinite",
    // but it does leave letters after the label.
    EXPECT_EQ(rest.find_first_not_of(' '), std::string::npos) << c.width << ": " << row;
  }
}

TEST(VoxelView, ToolSwingsLeftOnAnEdit) {
  World world = World::generate();
  world.pitch = 1.4;  // only sky behind the tool
  const Picture rest = render_picture(world, 144, 74);
  world.action_flash = 1.0;
  const Picture swung = render_picture(world, 144, 74);
  // The sleeve's left edge: first sleeve pixel of the bottom row.
  const auto left_edge = [](const Picture& p) {
    // The search starts at the middle column, 72 of 144, as the tool is in the right half, and
    // matches the sleeve's exact colour; a new sleeve colour has to be entered here too. -1 means
    // no such pixel.
    for (std::uint16_t c = p.width / 2; c < p.width; ++c) {
      if (p.at(c, p.height - 1) == render::Rgb{56, 157, 167}) return int{c};
    }
    return -1;
  };
  // Rules out a missing sleeve at rest. A missing one in the swung picture fails below by itself:
  // the edge at rest is at least 72, so subtracting -1 gives 73 or more, not 5.
  ASSERT_GT(left_edge(rest), 0);
  EXPECT_EQ(left_edge(rest) - left_edge(swung), 5);
}

// Whole 144 x 44 frames, pinned as fingerprints of their SVG form (every
// symbol and colour): the spawn by day and by night, a stone under the
// crosshair (its outline) with the tool mid-swing, and the lake at night
// with the water and clouds moved on.
TEST(VoxelView, FramesKeepTheirFingerprints) {
  struct Scene {
    std::string_view name;
    void (*set_up)(World&);
    // The hash covers the world's generation, the drawing and the SVG writer together, so a
    // deliberate change to any of them calls for new values here.
    std::uint64_t fingerprint;
  };
  const Scene scenes[] = {
      {"spawn by day", [](World&) {}, 0x53519c7de78a5b08ull},
      {"spawn by night", [](World& w) { w.night = true; }, 0x9c2dbeedffb6a30aull},
      {"aimed stone, tool swinging",
       [](World& w) {
         // With yaw and pitch at 0 the view runs level along z. The stone set at x 28, z 20 is
         // centred on the player's x of 28.5 and begins 2.5 blocks ahead. No update runs in this
         // test, so the player doesn't fall and the values stay as set.
         w.player = {28.5, 18.88, 17.5};
         w.yaw = 0.0;
         w.pitch = 0.0;
         w.flying = true;
         w.set(28, 20, 20, Block::Stone);
         w.elapsed = 3.7;
         w.action_flash = 0.5;
       },
       0xf764d2e3a3a7db5bull},
      {"lake at night",
       [](World& w) {
         w.player = {33.5, 5.0, 12.5};
         w.yaw = 0.3;
         w.pitch = -0.02;
         w.night = true;
         // Time is set by hand instead of played, so water and clouds stand at the same point on
         // every run.
         w.elapsed = 12.3;
       },
       0xd1be622f0e710c23ull},
  };
  for (const Scene& scene : scenes) {
    World world = World::generate();
    scene.set_up(world);
    EXPECT_EQ(tui::fnv1a64(frame_svg(draw(world, 144, 44))), scene.fingerprint) << scene.name;
  }
}

TEST(VoxelSnapshot, EscapesTextAndReplacesCharactersXmlForbids) {
  render::Buffer buffer(4, 1);
  render::Chunk chunk(buffer);
  ASSERT_TRUE(chunk.set_char(0, 0, U'<', {}));
  ASSERT_TRUE(chunk.set_char(1, 0, U'&', {}));
  // XML 1.0 does not allow U+FFFF even when escaped, so it has to be replaced: U+FFFD, the bytes
  // EF BF BD, appears in its place and EF BF BF nowhere.
  ASSERT_TRUE(chunk.set_char(2, 0, U'\uFFFF', {}));
  const std::string svg = frame_svg(buffer);
  EXPECT_NE(svg.find(">&lt;</text>"), std::string::npos);
  EXPECT_NE(svg.find(">&amp;</text>"), std::string::npos);
  EXPECT_NE(svg.find(">\xEF\xBF\xBD</text>"), std::string::npos);
  EXPECT_EQ(svg.find("\xEF\xBF\xBF"), std::string::npos);
  EXPECT_EQ(svg.find('\n'), std::string::npos);
}

TEST(VoxelSnapshot, AtomicWriteLeavesNoPartialFile) {
  // The process id keeps test processes that run at the same time out of each other's directory.
  const auto dir = std::filesystem::temp_directory_path() / ("voxel_snapshot_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "x.svg").string();
  ASSERT_TRUE(write_file_atomically(path, "<svg/>"));
  // The parent directory doesn't exist: the write reports failure and must not create it. The
  // count below would include a new directory as well as a temporary file left beside `x.svg`.
  EXPECT_FALSE(write_file_atomically((dir / "missing" / "x.svg").string(), "<svg/>"));
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++files;
  EXPECT_EQ(files, 1u);
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "<svg/>");
  std::filesystem::remove_all(dir);
}

TEST(VoxelInputLog, OneEscapedLinePerInput) {
  EXPECT_EQ(input_log_line(render::InputCapabilities{true, false}),
            "Capabilities(InputCapabilities { key_releases: true, focus_events: false })\n");
  const std::string paste = input_log_line(render::Event{render::PasteEvent{"a\x1b[31m\nb"}});
  // Both control characters of the paste must be escaped. The first newline found has to be the
  // last character, so one input can't spread over two lines or send a colour code to the terminal
  // that shows the log.
  EXPECT_EQ(paste.find('\x1b'), std::string::npos);
  EXPECT_EQ(paste.find('\n'), paste.size() - 1);
  EXPECT_EQ(paste.rfind("Terminal(Paste(", 0), 0u);
  EXPECT_NE(input_log_line(render::Event{render::KeyEvent{KeyCode::character(U'w'), {}, render::KeyEventKind::Release, {}}})
                .find("Release"),
            std::string::npos);
}

TEST(VoxelInputLog, OwnerOnlyFileAndAWriteFailureQuits) {
  const std::string path = std::filesystem::temp_directory_path() / ("voxel_log_" + std::to_string(::getpid()));
  // Shared between the test and the logs: a log's call can return just a message, so the reason
  // for a failed write is left here for whoever holds the slot.
  const WriteErrorSlot slot = std::make_shared<std::optional<IoError>>();
  {
    auto log = InputLog::create(path, slot);
    ASSERT_TRUE(log);
    const auto m = (*log)(render::Event{render::FocusLost{}});
    ASSERT_TRUE(m);
    // A successful write passes the input on as its usual message, here the alternative at index 2
    // of `Msg`.
    EXPECT_EQ(m->index(), 2u);
  }
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  // The mask keeps the permission bits and drops the file type. 0600 is read and write for the
  // owner and nothing for others, as the log holds what was typed and pasted.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  std::remove(path.c_str());

  // On Linux `/dev/full` opens normally and fails each write with "no space left", so creation
  // succeeds and the failure comes with the first logged input. It has to surface in that same
  // call, not when a buffer is flushed later.
  auto full = InputLog::create("/dev/full", slot);
  ASSERT_TRUE(full);
  const auto m = (*full)(render::Event{render::FocusGained{}});
  ASSERT_TRUE(m);
  // The input is replaced by Quit, so the program ends instead of running on with an incomplete
  // log.
  EXPECT_TRUE(std::holds_alternative<msg::Quit>(*m));
  ASSERT_TRUE(slot->has_value());
  EXPECT_EQ((*slot)->message().rfind("/dev/full: ", 0), 0u) << (*slot)->message();

  // A file that can't be opened is reported by `create` itself, with the path in front of the
  // system's message; no log exists to use the slot.
  auto missing = InputLog::create("/nonexistent/dir/log.txt", slot);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(), "/nonexistent/dir/log.txt: No such file or directory (os error 2)");
}

}  // namespace
}  // namespace vantok::playground::voxel
