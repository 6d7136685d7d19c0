/*
 * Turns terminal events and frame ticks into messages and applies them to the world. A key takes
 * two passes: map_input wraps the raw event as msg::Key, and voxel_update later translates it
 * against the world, because its meaning depends on the current input mode and key tracking. The
 * translated message then goes through voxel_update again, so the check for a frozen game applies
 * to the action and not to the raw key. Frame messages advance the world by the elapsed time.
 */
#include "voxel/update.hpp"

#include <algorithm>
#include <utility>

namespace vantok::playground::voxel {
namespace {

using render::KeyCode;
using Kind = render::KeyCode::Kind;

constexpr double kLookStepYaw = 0.09;
constexpr double kLookStepPitch = 0.075;

// Keys both input modes share: actions, slots, the guide, pause and quit.
std::optional<Msg> common_key(KeyCode code) {
  switch (code.kind()) {
    case Kind::Home: return msg::Respawn{};
    case Kind::Esc: return msg::Escape{};
    case Kind::Char: break;
    default: return std::nullopt;
  }
  const char32_t c = code.character();
  // The keys count from 1 and the slots from 0: '4' selects slot 3.
  if (c >= U'1' && c <= U'8') return msg::SelectSlot{static_cast<std::size_t>(c - U'1')};
  switch (c) {
    case U'?': return msg::ToggleHelp{};
    case U'e': return msg::Mine{};
    case U'r': return msg::Place{};
    case U'f': return msg::ToggleFlight{};
    case U'n': return msg::ToggleNight{};
    case U'p': return msg::TogglePause{};
    case U'q': return msg::Quit{};
    default: return std::nullopt;
  }
}

// Legacy mode: movement keys are impulses.
std::optional<Msg> legacy_key(KeyCode code) {
  switch (code.kind()) {
    case Kind::Left: return msg::Look{-kLookStepYaw, 0.0};
    case Kind::Right: return msg::Look{kLookStepYaw, 0.0};
    case Kind::Up: return msg::Look{0.0, kLookStepPitch};
    case Kind::Down: return msg::Look{0.0, -kLookStepPitch};
    case Kind::Char:
      switch (code.character()) {
        case U' ': return msg::Jump{};
        case U'w': return msg::Move{1.0, 0.0};
        case U's': return msg::Move{-1.0, 0.0};
        case U'a': return msg::Move{0.0, -1.0};
        case U'd': return msg::Move{0.0, 1.0};
        case U'c': return msg::FlyDown{};
        default: break;
      }
      break;
    default: break;
  }
  // Whatever the movement table does not claim, such as digits, Esc or 'q', is looked up among the
  // shared keys.
  return common_key(code);
}

// Held-key mode: movement lives in the held set, which the tick reads.
std::optional<Msg> held_key(const World& world, KeyCode code) {
  // Space is tested before the movement keys so that on foot it still yields a jump message; in
  // flight it yields none.
  if (code == KeyCode::character(U' ')) return world.flying ? std::nullopt : std::optional<Msg>(msg::Jump{});
  if (is_movement_key(code)) return std::nullopt;
  return common_key(code);
}

bool is_ctrl_c(const render::KeyEvent& event) {
  return event.kind == render::KeyEventKind::Press && event.modifiers.contains(render::KeyModifiers::CONTROL) &&
         normalized_key(event.code) == KeyCode::character(U'c');
}

void apply_capabilities(World& world, const render::InputCapabilities& caps) {
  // Input gathered under the previous mode is dropped so that it cannot act in the new one.
  world.clear_input();
  world.keys.independent = caps.key_releases;
  world.set_status(caps.key_releases ? "Held-key input on / [?] controls"
                                     : "Legacy input: multi-key hold unavailable / [?] controls");
}

void toggle_flight(World& world) {
  world.clear_input();
  world.flying = !world.flying;
  // A fall or jump in progress must not carry its speed into the other mode.
  world.vertical_velocity = 0.0;
  world.set_status(world.flying ? "Flight on / Space up / C down" : "Back on foot.");
}

double seconds(tui::Duration d) { return std::chrono::duration<double>(d).count(); }

// The messages a frozen game drops (Frame to Respawn).
bool gated(const Msg& message) {
  const std::size_t i = message.index();
  // The bounds are positions in the Msg variant, so adding or reordering alternatives there means
  // adjusting them. Raw keys lie outside the range and still get through while frozen; otherwise
  // no key could resume the game.
  return i >= 3 && i <= 15;
}

// The visitor for std::visit, which does not compile if a message alternative has no matching
// overload here. It borrows the world and the context for the length of one call.
struct Apply {
  World& world;
  tui::UpdateContext& ctx;

  void operator()(const msg::Key& m) const {
    // Going back through voxel_update lets gated() judge the result: in a frozen game 'e' becomes
    // Mine and is dropped, while Esc passes. The recursion stops after one level because
    // translate_key never returns a msg::Key.
    if (auto next = translate_key(world, m.event)) voxel_update(world, std::move(*next), ctx);
  }
  void operator()(const msg::Capabilities& m) const { apply_capabilities(world, m.caps); }
  void operator()(const msg::Focus& m) const {
    world.clear_input();
    // An unfocused window is sent no key releases: a key that was down when
    // focus went would otherwise swallow its next press as a repeat.
    world.keys.pressed.clear();
    world.focused = m.gained;
  }
  void operator()(const msg::Frame& m) const { world.tick(seconds(m.time.delta)); }
  void operator()(const msg::Move& m) const { world.add_move(m.forward, m.strafe); }
  void operator()(const msg::MouseLook& m) const { world.turn_by(m.dyaw, m.dpitch); }
  void operator()(const msg::Look& m) const { world.add_look(m.yaw, m.pitch); }
  void operator()(msg::Jump) const { world.jump(); }
  void operator()(msg::FlyDown) const {
    // Each message lowers the input by half a unit down to -1, so from 0 two of them reach full
    // descent. On foot the key does nothing.
    if (world.flying) world.vertical_input = std::clamp(world.vertical_input - 0.5, -1.0, 1.0);
  }
  void operator()(msg::Mine) const { world.mine(); }
  void operator()(msg::Place) const { world.place(); }
  void operator()(const msg::SelectSlot& m) const { world.selected_slot = std::min<std::size_t>(m.slot, kHotbar.size() - 1); }
  void operator()(const msg::CycleSlot& m) const {
    const auto n = static_cast<std::int64_t>(kHotbar.size());
    // The remainder of a negative number is negative in C++, hence the added n and the second
    // remainder. With n = 8, slot 0 and delta -1: -1 % 8 = -1, plus 8 is 7. The signed type keeps
    // the sum from wrapping below zero.
    world.selected_slot = static_cast<std::size_t>(((static_cast<std::int64_t>(world.selected_slot) + m.delta) % n + n) % n);
  }
  void operator()(msg::ToggleFlight) const { toggle_flight(world); }
  void operator()(msg::ToggleNight) const { world.night = !world.night; }
  void operator()(msg::Respawn) const { world.respawn(); }
  void operator()(msg::TogglePause) const {
    // While the guide is open the pause state stays as it was, so closing the guide returns to the
    // same state.
    if (world.help) return;
    world.clear_input();
    world.paused = !world.paused;
  }
  void operator()(msg::ToggleHelp) const {
    world.clear_input();
    world.help = !world.help;
  }
  void operator()(msg::Escape) const {
    world.clear_input();
    // Escape closes the guide first and leaves the pause flag alone; a guide opened over a paused
    // game therefore closes to a paused game, and the next Escape resumes it.
    if (world.help) {
      world.help = false;
    } else {
      world.paused = !world.paused;
    }
  }
  void operator()(msg::Quit) const { ctx.command(tui::RuntimeCommand::quit()); }
};

}  // namespace

std::optional<Msg> map_input(const RuntimeInput& input) {
  if (const auto* caps = std::get_if<render::InputCapabilities>(&input)) return msg::Capabilities{*caps};
  const auto& event = std::get<render::Event>(input);
  if (const auto* key = std::get_if<render::KeyEvent>(&event)) return msg::Key{*key};
  if (std::holds_alternative<render::FocusGained>(event)) return msg::Focus{true};
  if (std::holds_alternative<render::FocusLost>(event)) return msg::Focus{false};
  return std::nullopt;
}

Msg frame_message(const tui::FrameTime& time) { return msg::Frame{time}; }

bool is_quit_key(const render::KeyEvent& event) {
  if (is_ctrl_c(event)) return true;
  if (event.kind != render::KeyEventKind::Press) return false;
  // Both input modes fall back to common_key, so asking it directly gives an answer that holds in
  // either mode without needing a world.
  const std::optional<Msg> message = common_key(normalized_key(event.code));
  return message && std::holds_alternative<msg::Quit>(*message);
}

std::optional<Msg> translate_key(World& world, const render::KeyEvent& event) {
  const bool enabled = !world.frozen();
  // Tracking comes before the early returns so that no key event bypasses it, not even Ctrl+C or a
  // key sent while the game is frozen.
  const bool act = world.keys.track(event, enabled);
  // Ctrl+C quits whatever the key tracking and the game state say.
  if (is_ctrl_c(event)) return msg::Quit{};
  if (!act) return std::nullopt;
  const KeyCode code = normalized_key(event.code);
  return world.keys.independent ? held_key(world, code) : legacy_key(code);
}

void voxel_update(World& world, Msg message, tui::UpdateContext& ctx) {
  if (gated(message) && world.frozen()) {
    // A dropped message has altered nothing in the world, and the context is told so.
    ctx.mark_unchanged();
    return;
  }
  std::visit(Apply{world, ctx}, message);
}

}  // namespace vantok::playground::voxel
