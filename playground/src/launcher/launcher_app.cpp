/*
 * Turns input and time into the launcher's state. Event batches are shifted into viewport
 * coordinates and hit-tested against the layout kept from the last frame, while update feeds clock
 * steps to advance. Both paths change the selection through start_transition, which sets up the
 * wipe. Once a handler sets request, should_quit ends the loop and run_launcher reads the plan
 * from it. selected indexes cards, so it must stay below kKindCount.
 */
#include "launcher/launcher_app.hpp"

#include <cmath>
#include <limits>

#include "launcher/catalog.hpp"

namespace vantok::playground::launcher {

// Right and bottom edges are exclusive, so adjoining cards never both claim a cell.
bool rect_contains(const render::Rect& rect, std::uint16_t column, std::uint16_t row) {
  return rect.x <= column && column < rect.right() && rect.y <= row && row < rect.bottom();
}

std::uint8_t LauncherLayout::card_at(std::uint16_t column, std::uint16_t row) const {
  for (std::uint8_t k = 0; k < kKindCount; ++k) {
    if (rect_contains(cards[k], column, row)) return k;
  }
  return kNone;
}

LauncherApp::LauncherApp(std::uint8_t support, ScenePreviews previews) : support(support), previews(std::move(previews)) {}

void LauncherApp::request_launch() {
  // The plan is built now from the current card and variant, so it no longer depends on later
  // state.
  request = LaunchRequest{LaunchRequest::Kind::Launch, launch_plan(selected, cards[selected].variant)};
}

void LauncherApp::start_transition(std::uint8_t kind) {
  // Must read selected before the next line overwrites it. A wipe already running is dropped, and
  // the new one starts at 0 from the card selected until now.
  transition = SelectionTransition{0.0f, selected, kind};
  selected = kind;
}

// Any choice by the user ends the tour, even of the card already selected; the wipe starts only on
// a real change.
void LauncherApp::select(std::uint8_t kind) {
  tour_on = false;
  tour_timer = 0.0;
  if (kind != selected) start_transition(kind);
}

void LauncherApp::move_selection(int step) {
  // Adding kKindCount keeps a step of -1 from going negative: with 4 cards, 0 goes to (0 + 4 - 1)
  // % 4 = 3.
  select(static_cast<std::uint8_t>((selected + kKindCount + step) % kKindCount));
}

void LauncherApp::change_variant(int step) {
  CardState& card = cards[selected];
  const std::uint64_t count = catalog_entry(selected).variant_count();
  const std::uint64_t v = card.variant % count;
  // Wraps by hand because v is unsigned and 0 - 1 would become a huge number. With 3 variants,
  // left from 0 gives 2 and right from 2 gives 0.
  card.variant = step < 0 ? (v == 0 ? count - 1 : v - 1) : (v + 1 == count ? 0 : v + 1);
  // The tour goes on, but the card just touched gets a full interval before the next step.
  if (tour_on) tour_timer = 0.0;
}

void LauncherApp::pulse_selected() {
  CardState& card = cards[selected];
  card.pulse_time = time;
  // Stops at the maximum instead of wrapping back to 0.
  if (card.pulses != std::numeric_limits<std::uint64_t>::max()) ++card.pulses;
  card.variant = (card.variant + 1) % catalog_entry(selected).variant_count();
  if (tour_on) tour_timer = 0.0;
}

void LauncherApp::toggle_tour() {
  tour_on = !tour_on;
  tour_timer = 0.0;
}

bool is_quit_key(const render::KeyEvent& key) {
  if (key.kind == render::KeyEventKind::Release) return false;
  const bool press = key.kind == render::KeyEventKind::Press;
  if (key.code.is(render::KeyCode::Kind::Esc)) return press;
  if (!key.code.is(render::KeyCode::Kind::Char)) return false;
  const char32_t c = key.code.character();
  // Ctrl+C also held down; an enhanced keyboard may report Shift+q for "Q".
  if (key.modifiers.contains(render::KeyModifiers::CONTROL) && (c == U'c' || c == U'C')) return true;
  return press && (c == U'q' || c == U'Q');
}

void LauncherApp::handle_key(const render::KeyEvent& key) {
  using Kind = render::KeyCode::Kind;
  if (key.kind == render::KeyEventKind::Release) return;
  // Tested before the switch, so a quit key never also acts as an ordinary letter.
  if (is_quit_key(key)) {
    request = LaunchRequest{LaunchRequest::Kind::Quit, std::nullopt};
    return;
  }
  const bool press = key.kind == render::KeyEventKind::Press;
  switch (key.code.kind()) {
    case Kind::Enter:
      if (press) request_launch();
      return;
    case Kind::Up: return move_selection(-1);
    case Kind::Down:
    case Kind::Tab: return move_selection(1);
    case Kind::Left: return change_variant(-1);
    case Kind::Right: return change_variant(1);
    case Kind::Char: break;
    default: return;
  }
  char32_t c = key.code.character();
  // An enhanced keyboard may report Shift+h for "H".
  if (key.modifiers.contains(render::KeyModifiers::SHIFT) && c >= U'a' && c <= U'z') c = c - U'a' + U'A';
  // The letters match in lower case only, so Shift+h does nothing here, just like a plain "H".
  switch (c) {
    case U'k': return move_selection(-1);
    case U'j': return move_selection(1);
    case U'h': return change_variant(-1);
    case U'l': return change_variant(1);
    default: break;
  }
  // Movement above also repeats while a key is held. The actions below need a fresh press, or
  // holding "a" would keep flipping the tour.
  if (!press) return;
  if (c == U' ') {
    pulse_selected();
  } else if (c == U'a' || c == U'A') {
    // "3" selects index 2; the upper bound keeps the index within the cards.
    toggle_tour();
  } else if (c >= U'1' && c < U'1' + kKindCount) {
    select(static_cast<std::uint8_t>(c - U'1'));
  }
}

void LauncherApp::handle_mouse(const render::MouseEvent& mouse, const LauncherLayout& at) {
  using Kind = render::MouseEventKind;
  switch (mouse.kind) {
    case Kind::Press: {
      if (mouse.button != render::MouseButton::Left) return;
      if (rect_contains(at.tour_toggle, mouse.column, mouse.row)) return toggle_tour();
      if (const std::uint8_t card = at.card_at(mouse.column, mouse.row); card != kNone) {
        // The first click on a card selects it, and a click on the selected card launches it.
        if (card == selected) return request_launch();
        return select(card);
      }
      if (rect_contains(at.preview, mouse.column, mouse.row)) pulse_selected();
      return;
    }
    case Kind::Move:
      hovered = at.card_at(mouse.column, mouse.row);
      preview_hover = rect_contains(at.preview, mouse.column, mouse.row);
      return;
    case Kind::ScrollDown: return move_selection(1);
    case Kind::ScrollUp: return move_selection(-1);
    default: return;
  }
}

void LauncherApp::handle_event(const render::Event& event, const LauncherLayout& at) {
  if (const auto* key = std::get_if<render::KeyEvent>(&event)) {
    // Back-tab arrives as Shift+Tab.
    if (key->code.is(render::KeyCode::Kind::Tab) && key->modifiers.contains(render::KeyModifiers::SHIFT) &&
        key->kind != render::KeyEventKind::Release) {
      // Caught here because handle_key looks at Tab without its modifiers and would move forward.
      return move_selection(-1);
    }
    return handle_key(*key);
  }
  if (const auto* mouse = std::get_if<render::MouseEvent>(&event)) handle_mouse(*mouse, at);
}

void LauncherApp::advance(double dt) {
  time += dt;
  if (transition.running()) {
    // With steps of 0.1 s the wipe ends on the seventh: six give 0.92, seven 1.08.
    const float p = transition.progress + static_cast<float>(dt) / kTransitionSeconds;
    if (p >= 1.0f) {
      // Clearing to is enough to stop the wipe, since running() looks at nothing else.
      transition.to = kNone;
    } else {
      transition.progress = p;
    }
  }
  // Once a launch or quit is requested, the tour must not move the selection any more.
  if (tour_on && request.kind == LaunchRequest::Kind::Pending) {
    tour_timer += dt;
    if (tour_timer >= kTourInterval) {
      // Keeps the remainder so that steps don't drift: 6.55 s leaves 0.05 s for the next interval.
      tour_timer = std::fmod(tour_timer, kTourInterval);
      // Calls start_transition directly because select would switch the tour off.
      start_transition(static_cast<std::uint8_t>((selected + 1) % kKindCount));
    }
  }
}

render::RenderResult<void> LauncherApp::dispatch_event(std::span<const render::Event> batch) {
  for (const render::Event& event : batch) {
    handle_event(event, layout);
    // Later events in the batch are dropped, so Enter followed by "q" still launches.
    if (should_quit()) break;
  }
  return {};
}

render::RenderResult<bool> LauncherApp::dispatch_event_in_viewport(std::span<const render::Event> batch,
                                                                   render::Rect viewport) {
  bool pointer_outside = false;
  const std::vector<render::Event> local = render::translate_events_to_viewport(batch, viewport, pointer_outside);
  if (auto dispatched = dispatch_event(local); !dispatched) return std::unexpected(dispatched.error());
  // Runs after the dispatch, so a hover set by this batch doesn't outlive the pointer leaving the
  // viewport.
  if (pointer_outside) {
    hovered = kNone;
    preview_hover = false;
  }
  return true;
}

render::RenderResult<bool> LauncherApp::update(render::Instant now) {
  // The first call has nothing to measure from, so it only records the time.
  if (!last_tick) {
    last_tick = now;
    return true;
  }
  const double dt = std::chrono::duration<double>(now - *last_tick).count();
  last_tick = now;
  // A stall of 3 s counts as 0.1 s, so the wipe and tour don't jump. last_tick has already moved
  // on, so the lost time isn't made up later.
  if (dt != 0.0 && !std::isinf(dt)) advance(std::min(dt, 0.1));
  return true;
}

}  // namespace vantok::playground::launcher
