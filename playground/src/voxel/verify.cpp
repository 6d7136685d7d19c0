/*
 * Plays a fixed script against the sandbox without a terminal and checks the world state and the
 * drawn frame along the way. A Script drives both runtimes on one manual clock, so simulated time
 * passes only when the script advances it. The stages on the first runtime build on each other,
 * each starting from the state the previous one left, and end by quitting it. A second runtime,
 * placed in front of a stone block, covers editing and respawning. A failed check panics, whereas
 * an error from a runtime step is returned to the caller.
 */
#include "voxel/verify.hpp"

#include <initializer_list>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include <vantok/render/panic.hpp>

#include "common/frame_text.hpp"
#include "voxel/app.hpp"

namespace vantok::playground::voxel {
namespace {

using render::Event;
using render::KeyCode;
using render::MouseButton;
using render::MouseEvent;
using render::MouseEventKind;

constexpr std::string_view kVerdict =
    "PASS: voxel frame, smooth keyboard walk/look, direct mouse drag, hotbar, flight, night, help focus, "
    "pause/input reset, resize, editing, spawn and exit.\n";

Event key(KeyCode code) { return render::key_press(code); }
Event chr(char32_t c) { return key(KeyCode::character(c)); }
Event mouse(MouseEventKind kind, MouseButton button, std::uint16_t column, std::uint16_t row) {
  return MouseEvent{kind, button, column, row, {}};
}

void check(bool condition, std::string_view text) {
  // The text goes in as an argument, not as the format string, so braces in it are printed as they
  // are.
  if (!condition) panic("assertion failed: {}", text);
}

std::string show(Vec3 v) { return fmt::format("[{}, {}, {}]", v.x, v.y, v.z); }
std::string show(double v) { return fmt::format("{}", v); }
std::string show(Block b) { return std::string(block_name(b)); }

// Equality is exact, also for doubles, because these checks mostly assert that a value has not
// moved at all. A newly compared type needs its own show overload for the failure text.
template <class T>
void check_eq(const T& left, const T& right, std::string_view message = {}) {
  if (left == right) return;
  panic("assertion `left == right` failed{}{}\n  left: {}\n right: {}", message.empty() ? "" : ": ", message,
        show(left), show(right));
}

// The verification's driver: one shared manual clock, steps that fail the
// run with their draw error.
class Script {
 public:
  Script(const tui::ManualClock& clock, const VerifySeams& seams) : clock_(clock), seams_(seams) {}

  Result step(VoxelRuntime& runtime, std::initializer_list<Event> events = {}) {
    const std::vector<Event> batch(events);
    if (auto outcome = runtime.step(batch); !outcome) return std::unexpected(Error(outcome.error()));
    return {};
  }
  // The frame as the checks see it.
  render::Buffer frame(const VoxelRuntime& runtime) const {
    render::Buffer frame = runtime.frame();
    if (seams_.frame) seams_.frame(frame);
    return frame;
  }
  Result tick(VoxelRuntime& runtime) { return after(runtime, kFrameTick); }
  // The clock moves on by `span`, then one step with the events.
  Result after(VoxelRuntime& runtime, tui::Duration span, std::initializer_list<Event> events = {}) {
    clock_.advance(span);
    return step(runtime, events);
  }

 private:
  // A copy, yet the runtimes must see it advance: the script relies on copies of a ManualClock
  // sharing one time.
  tui::ManualClock clock_;
  // Only a reference is kept, so the seams must outlive the script.
  const VerifySeams& seams_;
};

std::size_t block_cells(const render::Buffer& frame) {
  std::size_t n = 0;
  for (const render::Cell& cell : frame.cells()) {
    const std::string s = cell.content.symbol_text();
    if (s == "▀" || s == "▄" || s == "█") ++n;
  }
  return n;
}

// The bounds are wide enough for shading and gradients. A blue such as (135, 192, 238) counts as
// sky, since 238 >= 150 and 238 > 192 > 135.
bool is_sky(render::Rgb c) { return c.b >= 150 && c.b > c.g && c.g > c.r; }
// The plain grass colour (92, 151, 50) passes: 151 > 92 and 151 > 70. Sand (222, 210, 146) fails
// because its red exceeds its green.
bool is_terrain(render::Rgb c) { return c.g > c.r && c.g > c.b + 20; }
// Between the night's zenith and horizon.
bool is_night_sky(render::Rgb c) { return c.b >= 40 && c.b <= 100 && c.b > c.g + 15 && c.g > c.r; }

// Cells with a colour `wanted` on either side of the glyph.
std::size_t cells_coloured(const render::Buffer& frame, bool (*wanted)(render::Rgb)) {
  std::size_t n = 0;
  for (const render::Cell& cell : frame.cells()) {
    const auto& colors = cell.content.style.colors;
    if (!colors) continue;
    bool found = false;
    for (const auto& c : {colors->foreground, colors->background}) found = found || (c && c->is_rgb() && wanted(c->rgb_value()));
    // Adds at most one per cell, even when both colours match, so the thresholds count cells and
    // not half blocks.
    n += found;
  }
  return n;
}

// The number the hotbar marks as selected (">4"), or 0 unless exactly one
// slot is marked.
int hotbar_slot_shown(const render::Buffer& frame) {
  // The marker is looked for in the fifth row from the bottom, so the frame needs at least five
  // rows; the checks read it at 120 x 40.
  const std::uint16_t row = frame.height() - 5;
  int shown = 0;
  int marks = 0;
  // Stopping one column early leaves room for the digit to the right of the marker.
  for (std::uint16_t x = 0; x + 1 < frame.width(); ++x) {
    if (frame.cell(x, row).content.symbol_text() != ">") continue;
    ++marks;
    const std::string digit(frame.cell(x + 1, row).content.symbol_text());
    shown = digit.size() == 1 && digit[0] >= '1' && digit[0] <= '8' ? digit[0] - '0' : 0;
  }
  return marks == 1 ? shown : 0;
}

// Returns from the enclosing function on failure, so it fits only where a Result is returned. Use
// it as a statement of its own: it expands to a bare if, to which a following else would attach.
#define VOXEL_TRY(expr) \
  if (Result r = (expr); !r) return r

// Sets spawn to the position after the first step; the next stage measures the climb in flight
// against it.
Result verify_walk_and_look(Script& s, VoxelRuntime& a, Vec3& spawn) {
  VOXEL_TRY(s.step(a));
  const render::Buffer first = s.frame(a);
  check(row_text(first.cells()).find("V O X E L  S A N D B O X") != std::string::npos,
        "frame_text.contains(\"V O X E L  S A N D B O X\")");
  // The frame has 120 * 40 = 4800 cells, so more than half of them must show the picture.
  check(block_cells(first) > 2500, "block_cells > 2500");
  // A picture, not just glyphs: sky above, grass below.
  const std::size_t sky = cells_coloured(first, is_sky);
  const std::size_t terrain = cells_coloured(first, is_terrain);
  check(sky > 500 && terrain > 500, "sky_cells > 500 && terrain_cells > 500");
  spawn = a.state().player;

  // No clock advance here: the key may queue movement, but the position must not change until the
  // tick below.
  VOXEL_TRY(s.step(a, {chr(U'w')}));
  check_eq(a.state().player, spawn, "input must wait for frame time");
  VOXEL_TRY(s.tick(a));
  check(a.state().player.z > spawn.z, "world.player[2] > spawn[2]");

  const double yaw = a.state().yaw;
  const double pitch = a.state().pitch;
  // Choosing a slot takes effect at once, while the two look keys have to wait for the next tick,
  // which is why the angles are compared for equality first.
  VOXEL_TRY(s.step(a, {key(KeyCode::Kind::Right), key(KeyCode::Kind::Up), chr(U'4')}));
  check(a.state().selected_slot == 3, "world.selected_slot == 3");
  check(hotbar_slot_shown(s.frame(a)) == 4, "the hotbar marks slot 4 alone (\">4\")");
  check_eq(a.state().yaw, yaw);
  check_eq(a.state().pitch, pitch);
  VOXEL_TRY(s.tick(a));
  const double dyaw = a.state().yaw - yaw;
  const double dpitch = a.state().pitch - pitch;
  // The margin keeps a whole step applied at once from passing by rounding:
  // (0.5 + 0.09) - 0.5 < 0.09 in doubles.
  constexpr double kMargin = 1e-6;
  // One tick has to apply part of the turn, not the whole key step. The limits 0.09 and 0.075
  // repeat the look steps in update.cpp and change with them.
  check(dyaw > 0.0 && dyaw < 0.09 - kMargin, "yaw grew by more than 0 and less than 0.09");
  check(dpitch > 0.0 && dpitch < 0.075 - kMargin, "pitch grew by more than 0 and less than 0.075");
  return {};
}

Result verify_mouse_and_modes(Script& s, VoxelRuntime& a, Vec3 spawn) {
  const double yaw = a.state().yaw;
  // The clock stands still, so the drag has to turn the view directly instead of queueing a look.
  // The scroll moves the selection on from slot 3 to slot 4.
  VOXEL_TRY(s.step(a, {mouse(MouseEventKind::Press, MouseButton::Middle, 50, 15),
                       mouse(MouseEventKind::Drag, MouseButton::Middle, 54, 13),
                       mouse(MouseEventKind::Release, MouseButton::Middle, 54, 13),
                       mouse(MouseEventKind::ScrollDown, MouseButton::Left, 50, 15)}));
  check(a.state().yaw > yaw, "world.yaw > yaw_before_drag");
  check(a.state().selected_slot == 4, "world.selected_slot == 4");
  check(hotbar_slot_shown(s.frame(a)) == 5, "the hotbar marks slot 5 alone (\">5\")");
  // Column 32, row 36 must fall on the second hotbar slot in the 120 x 40 layout; moving the
  // hotbar means new coordinates here.
  VOXEL_TRY(s.step(a, {mouse(MouseEventKind::Press, MouseButton::Left, 32, 36)}));
  check(a.state().selected_slot == 1, "world.selected_slot == 1");
  check(hotbar_slot_shown(s.frame(a)) == 2, "the hotbar marks slot 2 alone (\">2\")");

  // 'f' must come before Space, because switching flight on clears the input and the vertical
  // velocity and would wipe out the climb checked after the tick.
  VOXEL_TRY(s.step(a, {chr(U'f'), chr(U' '), chr(U'n')}));
  check(a.state().flying && a.state().night, "world.flying && world.night");
  const render::Buffer night = s.frame(a);
  check(cells_coloured(night, is_night_sky) > 500 && cells_coloured(night, is_sky) < 100,
        "the frame shows the night sky: night_sky_cells > 500 && day_sky_cells < 100");
  VOXEL_TRY(s.tick(a));
  check(a.state().player.y > spawn.y, "world.player[1] > spawn[1]");
  return {};
}

Result verify_guide_and_pause(Script& s, VoxelRuntime& a) {
  VOXEL_TRY(s.step(a, {chr(U'?')}));
  check(a.focused_key() == std::optional<std::string_view>("resume"), "runtime.focused_key() == Some(\"resume\")");
  const Vec3 player = a.state().player;
  const double elapsed = a.state().elapsed;
  // A whole second passes with the guide open, and neither the player nor the game's own elapsed
  // time may move.
  VOXEL_TRY(s.after(a, std::chrono::seconds(1), {chr(U'w'), chr(U'e'), chr(U'r')}));
  check_eq(a.state().player, player);
  check_eq(a.state().elapsed, elapsed);
  // Enter has to close the guide through the focused button. If it did not, Esc would close the
  // guide instead of pausing, and the check on paused would fail.
  VOXEL_TRY(s.step(a, {key(KeyCode::Kind::Enter), key(KeyCode::Kind::Esc)}));
  check(!a.state().help && a.state().paused, "!world.help && world.paused");
  VOXEL_TRY(s.step(a, {key(KeyCode::Kind::Esc)}));
  check(!a.state().paused, "!world.paused");

  const Vec3 rest = a.state().player;
  const double rest_yaw = a.state().yaw;
  // With the game running again, keys typed during the freeze would show up as movement in these
  // 80 ms.
  VOXEL_TRY(s.after(a, std::chrono::milliseconds(80)));
  check_eq(a.state().player, rest);
  check_eq(a.state().yaw, rest_yaw);
  // Esc pauses as P does and must drop the held input too.
  for (const Event& freeze : {chr(U'p'), chr(U'?'), key(KeyCode::Kind::Esc)}) {
    // The movement keys and the freeze key share one step with no time passing, so the input is
    // still pending when the freeze arrives.
    VOXEL_TRY(s.step(a, {chr(U'w'), key(KeyCode::Kind::Right), freeze}));
    // Right after the freeze key: Esc below resets the input as well.
    const World& w = a.state();
    check(w.move_input == MoveInput{} && w.look_input == LookInput{} && w.vertical_input == 0.0,
          "world.move_input and world.look_input are reset by the freeze key");
    // One Esc undoes each of the three freezes: it closes the guide or ends the pause. The 80 ms
    // after it then run in a live game, where leftover input would move the player.
    VOXEL_TRY(s.step(a, {key(KeyCode::Kind::Esc)}));
    VOXEL_TRY(s.after(a, std::chrono::milliseconds(80)));
    check_eq(a.state().player, rest);
    check_eq(a.state().yaw, rest_yaw);
  }
  return {};
}

Result verify_resize_and_quit(Script& s, VoxelRuntime& a) {
  // Goes down to a single cell, where hardly any of the layout fits, and then back to the starting
  // size; a step that cannot draw ends the run with its error.
  const std::pair<std::uint16_t, std::uint16_t> sizes[] = {{80, 24}, {32, 10}, {20, 8}, {1, 1}, {120, 40}};
  for (const auto& [w, h] : sizes) {
    VOXEL_TRY(s.step(a, {render::ResizeEvent{w, h}}));
    check(s.frame(a).width() == w, "runtime.frame().width() == width");
  }
  VOXEL_TRY(s.step(a, {chr(U'q')}));
  check(a.exit_reason().has_value(), "runtime.exit_reason().is_some()");
  return {};
}

Result verify_editing_and_spawn(Script& s, VoxelRuntime& b) {
  // The empty cell on the near side of the stone that facing_stone puts at z = 20. A block placed
  // against that face lands at z = 19.
  const auto wood_at_target = [&b] { return b.state().get(28, 20, 19); };
  VOXEL_TRY(s.step(b));
  // '4' selects slot 3, which has to hold wood for the check below.
  VOXEL_TRY(s.step(b, {chr(U'4'), chr(U'r')}));
  check_eq(wood_at_target(), Block::Wood);
  VOXEL_TRY(s.step(b, {mouse(MouseEventKind::Press, MouseButton::Left, 30, 12)}));
  check_eq(wood_at_target(), Block::Air);
  VOXEL_TRY(s.step(b, {mouse(MouseEventKind::Press, MouseButton::Right, 30, 12)}));
  check_eq(wood_at_target(), Block::Wood);

  // Home comes last in the batch, so respawning must also discard the walk and turn queued just
  // before it; the 80 ms below would reveal them.
  VOXEL_TRY(s.step(b, {chr(U'w'), key(KeyCode::Kind::Right), key(KeyCode::Kind::Home)}));
  const Vec3 player = b.state().player;
  const double yaw = b.state().yaw;
  VOXEL_TRY(s.after(b, std::chrono::milliseconds(80)));
  check_eq(b.state().player, player);
  check_eq(b.state().yaw, yaw);
  // Respawning moves the player but must leave placed blocks in the world.
  check_eq(wood_at_target(), Block::Wood);
  check(b.state().free(b.state().player), "world.free(world.player)");
  return {};
}

World facing_stone() {
  World world = World::generate();
  // With yaw and pitch at 0 the view runs straight along +z from z = 17.5 towards the stone. The
  // ray is level, so this foot height must put the eye in layer 20.
  world.player = {28.5, 18.88, 17.5};
  world.yaw = 0.0;
  world.pitch = 0.0;
  world.flying = true;
  world.set(28, 20, 20, Block::Stone);
  return world;
}

}  // namespace

Result verify_voxel(const VerifySeams& seams) {
  const tui::ManualClock clock;
  Script script(clock, seams);
  VoxelRuntime a = headless_voxel(World::generate(), clock, 120, 40, seams.update);
  Vec3 spawn;
  VOXEL_TRY(verify_walk_and_look(script, a, spawn));
  VOXEL_TRY(verify_mouse_and_modes(script, a, spawn));
  VOXEL_TRY(verify_guide_and_pause(script, a));
  VOXEL_TRY(verify_resize_and_quit(script, a));
  // The first runtime has quit by now, so editing gets a fresh one with its own world.
  VoxelRuntime b = headless_voxel(facing_stone(), clock, 80, 24, seams.update);
  VOXEL_TRY(verify_editing_and_spawn(script, b));
  fmt::print("{}", kVerdict);
  std::fflush(stdout);
  return {};
}

}  // namespace vantok::playground::voxel
