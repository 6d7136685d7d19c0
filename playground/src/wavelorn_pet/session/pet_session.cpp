/*
 * Turns the overlay session's events into changes of the pet and works out when the next frame is
 * due. Handlers that touch the animation first run its due steps through catch_up, then change the
 * pet; tick searches for food and draws, and next_deadline gives the instant of the next tick.
 * Shell output opens a 20-second forage window, and tick drops the target once it has passed. Both
 * sides share the PetSessionState behind s_, which must outlive the handler. The frame's mirror is
 * lent to the pet for one call and then handed back.
 */
#include "wavelorn_pet/session/pet_session.hpp"

#include <tuple>

#include "wavelorn_pet/session/pet_clock.hpp"

namespace vantok::playground::wavelorn_pet {
namespace {

// Counted from the latest output that opened it, so steady output keeps pushing the end of the
// foraging back.
constexpr auto kForageWindow = std::chrono::seconds(20);

// A tween without a duration counts as still, whatever its value is.
bool tween_moving(const Tween& tween, std::uint64_t frame) { return tween.duration > 0 && tween.value(frame) != tween.to; }

// Only the behaviour's own steps can change the picture: the whale is drawn,
// and no menu, drag, bite, bubble, hint or redraw is under way.
bool pet_at_rest(const Pet& pet, tui::Instant now) {
  // A speech object may exist with nothing current or shown, and that does not keep the whale
  // awake.
  const bool speaking = pet.speech && (pet.speech->current || pet.speech->shown);
  // next_deadline sleeps past frames on this answer, so a new kind of visible change needs its own
  // clause here or it would be drawn late. A hint whose deadline has passed no longer counts.
  return pet.drawn_sprite && !pet.cleared_sprite && !pet.cleared_fish && !pet.menu_open &&
         pet.drag_state == Pet::kNoDrag && !pet.pending_bite.pending() && pet.erased.empty() && pet.bite_flag == 0 &&
         pet.nibbled == 0 && pet.drawn_bubble.side == SpeechBubble::None && !speaking &&
         !(pet.hint_deadline && now < *pet.hint_deadline) && !pet.repaint && !pet.re_present;
}

bool left_drag_or_release(const overlay::MouseReport& report) {
  return report.kind == overlay::MouseReport::LeftDrag || report.kind == overlay::MouseReport::LeftRelease;
}

// What the pointer can change of the pet's picture.
auto pointer_visible_state(const Pet& pet) {
  // The tuple holds copies, so a snapshot taken before an event can be compared with one taken
  // after it. A field the pointer can change but that is absent here would not bring the next
  // frame forward.
  const PetAnimation& a = pet.animation;
  return std::tuple{pet.menu_open, pet.hint_deadline, a.action, a.counter,   a.treat_state, a.treat_col,
                    a.treat_row,   a.dragged,        a.drag_col, a.drag_row, a.chase_state, a.chase_col,
                    a.chase_row};
}

}  // namespace

PetSessionState PetSessionState::create(Pet pet, std::shared_ptr<const Pack> pack, bool explicit_command,
                                        bool no_restore, render::Instant now) {
  // Read before the move on the next line, which leaves `pet` moved from.
  const bool forage = pet.has(PetFeature::Forage);
  PetSessionState state(std::move(pet));
  if (forage) state.echo.emplace();
  state.start = now;
  state.pack = std::move(pack);
  state.explicit_command = explicit_command;
  // Chooses which of the pet's two slots with_mirror fills for the whole run.
  state.lend_to_primary = !no_restore;
  return state;
}

// Moves the mirror into the slot picked by lend_to_primary, runs `body`, and moves it back into
// the frame. The pet must not keep a reference to it past the call.
template <class Body>
auto PetSession::with_mirror(const overlay::OverlayFrame& frame, Body&& body) {
  Pet& pet = s_->pet;
  std::optional<overlay::ScreenMirror>& slot = s_->lend_to_primary ? pet.restore_primary : pet.restore_secondary;
  slot.reset();
  if (frame.restore != nullptr) slot.emplace(std::move(*frame.restore));
  // The result is held rather than returned directly, because the mirror has to go back to the
  // frame first.
  auto result = std::forward<Body>(body)();
  std::optional<overlay::ScreenMirror>& back = pet.restore_primary ? pet.restore_primary : pet.restore_secondary;
  if (frame.restore != nullptr && back) *frame.restore = std::move(*back);
  back.reset();
  return result;
}

// Replaces the start that create set, so frames are numbered from the overlay's own start. A tag
// of 255 counts as not set; with 255 or 2 no tracker is made, and on_input then skips its command
// matching.
std::expected<void, IoError> PetSession::on_start(const overlay::OverlayStart& start) {
  s_->start = start.start;
  last_now_ = start.start;
  s_->start_tag_set = start.start_tag != 255;
  s_->kitty_mode = start.cell_pixels_kind == overlay::CellPixelsKitty;
  s_->tracker.reset();
  if (start.start_tag != 2 && start.start_tag != 255) s_->tracker.emplace();
  return {};
}

// Appends the deletion of all three pictures; without Kitty images `out` stays as it was.
void PetSession::exit_sequence(std::string& out) {
  if (const auto& images = s_->pet.kitty_images()) {
    append_kitty(out, [&](std::vector<std::uint8_t>& bytes) {
      images->whale.destroy(bytes);
      images->treat.destroy(bytes);
      images->overlay.destroy(bytes);
    });
  }
}

// Offers a new way out when the whale's id span differs from the one last signalled. Remembering
// the span makes a second call with no new ids return false and leave `out` alone.
bool PetSession::take_exit_change(std::string& out) {
  const auto& images = s_->pet.kitty_images();
  if (!images || images->whale.id_span() == signalled_span_) return false;
  signalled_span_ = images->whale.id_span();
  append_kitty(out, [&](std::vector<std::uint8_t>& bytes) {
    images->whale.destroy_bounded(bytes);
    images->treat.destroy(bytes);
    images->overlay.destroy(bytes);
  });
  return true;
}

void PetSession::drop_target() {
  Pet& pet = s_->pet;
  pet.bite_flag = 0;
  pet.nibbled = 0;
  // kDisabled is kept here and wherever the forage state is set, so a pet that does not forage is
  // never switched to idle or active.
  if (pet.animation.forage_state != PetAnimation::kDisabled) pet.animation.forage_state = PetAnimation::kIdle;
  s_->forage_window.reset();
}

// Typed text, target and erased cells belong to the old grid, so they are dropped before the full
// repaint.
void PetSession::on_resize() {
  s_->watcher.typed.clear();
  s_->typed_echo = {};
  drop_target();
  s_->pet.erased.clear();
  s_->pet.repaint = true;
}

void PetSession::clear(const overlay::OverlayFrame& frame, std::string& out) {
  with_mirror(frame, [&] { return s_->pet.clear(frame.cols, frame.rows, out); });
}

void PetSession::reset_pointer() {
  // No instant comes with this event, so the session's clock supplies it. The steps run while the
  // chase and the drag still stand, and those are ended afterwards.
  catch_up(s_->clock->now());
  PetAnimation& a = s_->pet.animation;
  if (a.chase_state != PetAnimation::kDisabled) a.chase_state = PetAnimation::kIdle;
  s_->pet.drag_state = Pet::kNoDrag;
  a.treat_state = PetAnimation::kNoTreat;
  s_->pet.menu_open = false;
}

void PetSession::on_bell() {
  catch_up(s_->clock->now());
  s_->pet.startle();
}

void PetSession::on_damage() {
  // A Kitty terminal is asked to present the picture again, while other terminals need it painted
  // anew.
  if (s_->pet.kitty()) {
    s_->pet.re_present = true;
  } else {
    s_->pet.repaint = true;
  }
}

// Follows the shell's output to learn where food may be. On the main screen with a start tag or an
// explicit command it just opens the window and leaves the search to tick; otherwise the echo
// tracker's answer is itself the target.
void PetSession::on_output(std::string_view bytes, const overlay::OverlayFrame& frame) {
  if (!s_->echo) return;
  catch_up(frame.now);
  const EchoAnswer answer = s_->echo->feed(bytes, frame.cols, frame.rows);
  if (!s_->echo->echo) {
    drop_target();
    return;
  }
  // New output can change what lies within reach, so the next search must not be skipped as a
  // repeat.
  s_->reach_cache.valid = false;
  s_->typed_echo = frame.restore != nullptr ? locate_typed_echo(s_->watcher, *frame.restore) : TypedEchoLocation{};
  if (!frame.alternate && (s_->start_tag_set || s_->explicit_command)) {
    s_->forage_window = frame.now + kForageWindow;
    return;
  }
  // No answer leaves the present target and its window untouched, unlike kNone, which drops them.
  if (answer.tag == EchoAnswer::kNoAnswer) return;
  const bool cell_known = frame.cell_pixels.width != 0 && frame.cell_pixels.height != 0;
  if (answer.tag == EchoAnswer::kNone || (frame.alternate && cell_known)) {
    drop_target();
    return;
  }
  Pet& pet = s_->pet;
  if (pet.animation.forage_state != PetAnimation::kDisabled) {
    // A bite already under way on this very cell goes on; for another cell or another kind of food
    // it is cancelled.
    const bool same = (pet.bite_flag & 1) != 0 && pet.forage_kind == 0 && pet.bite_col == answer.col &&
                      pet.bite_row == answer.row;
    if (!same) pet.bite_flag = 0;
    pet.forage_kind = 0;
    pet.nibble_count = 0;
    pet.forage_low = 0;
    pet.forage_high = 0;
    pet.animation.forage_state = PetAnimation::kActive;
    pet.animation.forage_col = answer.col;
    pet.animation.forage_row = answer.row;
  }
  s_->forage_window = frame.now + kForageWindow;
}

// Picks the food nearest to hand for the current frame, or keeps the bite in progress. It is
// called on ticks inside the forage window, so it returns early where nothing has changed.
void PetSession::search_food(const overlay::OverlayFrame& frame) {
  Pet& pet = s_->pet;
  const std::uint16_t cols = frame.cols;
  const std::uint16_t rows = frame.rows;
  // The last column is left out of reach, and a width of 0 stays 0 instead of wrapping round to
  // 65535.
  const render::Rect screen{0, 0, static_cast<std::uint16_t>(cols > 0 ? cols - 1 : 0), rows};
  // Until the whale has a placement, the search starts from the bottom right corner.
  std::uint16_t origin_col = screen.width;
  std::uint16_t origin_row = rows;
  render::Rect reach = screen;
  if (pet.placement) {
    origin_col = pet.placement->mouth_col;
    origin_row = pet.placement->mouth_row;
  }
  // A whale that cannot roam, or is being dragged, reaches just the cells it covers. Wholly off
  // the screen, it gets an empty rectangle.
  if (!(pet.has(PetFeature::Roam) && !pet.animation.dragged) && pet.placement) {
    const render::Rect whale{pet.placement->whale_col, pet.placement->whale_row, pet.placement->width,
                             pet.placement->height};
    reach = whale.intersection(screen).value_or(render::Rect{});
  }
  std::optional<OutputRows> output;
  if (frame.restore != nullptr) {
    if (s_->explicit_command) {
      // The end is exclusive: with the cursor on row 9, counted from 0, the output is rows 0 to 9
      // and `end` is 10.
      output = OutputRows{0, static_cast<std::uint16_t>(frame.restore->cursor_row() + 1)};
    } else if (const auto [first, end] = frame.restore->row_bounds(); first) {
      output = OutputRows{*first, end};
    }
  }
  if ((pet.bite_flag & 1) != 0 && pet.forage_kind == 1) {
    // bite_row counts from 1 and the output rows from 0. For first 4 and end 9, bite rows 5 to 9
    // are inside, and those same bounds go into forage_low and forage_high.
    if (frame.restore != nullptr && output && pet.bite_row > output->first && pet.bite_row <= output->end) {
      pet.forage_low = static_cast<std::uint16_t>(output->first + 1);
      pet.forage_high = output->end;
      return;
    }
    pet.bite_flag = 0;
  }
  auto& cache = s_->reach_cache;
  // The mirror is scanned again only after output, or when the mouth or the reach has moved. A
  // miss is cached as well.
  if (cache.valid && cache.origin_col == origin_col && cache.origin_row == origin_row && cache.reach == reach) return;
  cache = {true, origin_col, origin_row, reach};
  const auto found = frame.restore == nullptr
                         ? std::nullopt
                         : find_forage_target(*frame.restore, output, s_->typed_echo, origin_col, origin_row,
                                              frame.cell_pixels.width, frame.cell_pixels.height, reach);
  if (found) {
    pet.set_forage_target(found->col, found->row, found->kind, found->count, found->low, found->high);
  } else {
    pet.bite_flag = 0;
    pet.nibbled = 0;
    if (pet.animation.forage_state != PetAnimation::kDisabled) pet.animation.forage_state = PetAnimation::kIdle;
  }
}

// The behaviour steps once in three frames, so one second after the start is frame 30 and step 10.
// An open menu holds the steps back until it closes.
void PetSession::catch_up(render::Instant now) {
  if (!s_->pet.menu_open) s_->pet.animation.catch_up(frame_at(s_->start, now) / 3);
}

std::expected<void, IoError> PetSession::tick(const overlay::OverlayFrame& frame, std::string& out) {
  catch_up(frame.now);
  if (s_->forage_window) {
    // Past its end the window is dropped along with the target. On the alternate screen, or with
    // no tag and no command, the target on_output set stays until then.
    if (frame.now >= *s_->forage_window) {
      drop_target();
    } else if (!frame.alternate && (s_->start_tag_set || s_->explicit_command)) {
      search_food(frame);
    }
  }
  s_->pointer_activity = false;
  draw_now_ = false;
  last_now_ = frame.now;
  const std::uint64_t t = frame_at(s_->start, frame.now);
  // The tween saw none of the frames slept through, so it is told it stood still up to the one
  // before this. For t = 40 that is 39; at t = 0 the subtraction would wrap.
  if (slept_ && t > 0) s_->pet.tween.still_until(t - 1);
  slept_ = false;
  return with_mirror(frame, [&] {
    return s_->pet.update(t, frame.cols, frame.rows, frame.cell_pixels.width, frame.cell_pixels.height,
                          frame.now, out);
  });
}

// Gives one DEL byte for each character nibbled. The count is zeroed first, so a second call sends
// nothing more.
std::optional<std::string> PetSession::take_input() {
  const std::uint8_t n = s_->pet.nibbled;
  if (n == 0) return std::nullopt;
  s_->pet.nibbled = 0;
  return std::string(n, '\x7f');
}

std::optional<render::Instant> PetSession::next_deadline(render::Instant now) {
  // What the pointer changed is shown at once.
  if (draw_now_) return now;
  const Pet& pet = s_->pet;
  // Counted from the frame last drawn, so that a step the loop asks about
  // late is due rather than put off again.
  const std::uint64_t t = frame_at(s_->start, last_now_);
  // Every frame while something eases, lifts or bites; otherwise only the
  // behaviour's steps can change the picture, three frames apart. A whale
  // at rest sleeps until the step that changes it (a blink, the end of its
  // rest), the way an idle terminal costs nothing.
  const bool frames = s_->pointer_activity || tween_moving(pet.tween.x, t) || tween_moving(pet.tween.y, t) ||
                      pet.animation.action == PetAction::Bite || pet.animation.pose_lift(0.0, 1).has_value();
  std::optional<render::Instant> deadline;
  if (frames) {
    deadline = frame_instant(s_->start, t + 1);
  } else if (pet.tween.last_mode != MotionTween::kNoMode) {
    const auto change = pet_at_rest(pet, now) ? pet.animation.next_change() : std::nullopt;
    // Steps become frames by three: a change at step 12 is due at frame 36, or 1.2 s. Without one,
    // t = 31 gives frame 33, the next multiple of three.
    deadline = frame_instant(s_->start, change ? *change * 3 : (t / 3 + 1) * 3);
    // Stays set until tick clears it, since the loop may ask more than once between two ticks.
    slept_ = slept_ || change.has_value();
  }
  std::optional<render::Instant> extra;
  if (pet.animation.treat_state != PetAnimation::kNoTreat) {
    const PetCell treat{pet.animation.treat_col, pet.animation.treat_row};
    // The treat's drawn record lags behind its cell. A first treat is due now, a moved one at
    // treat_stamp, and a record whose treat is gone is due now so that it can be cleared.
    if (pet.treat_record != treat) {
      extra = pet.treat_record ? pet.treat_stamp : now;
    }
  } else if (pet.treat_record) {
    extra = now;
  }
  if (deadline && extra) return std::min(*deadline, *extra);
  return deadline ? deadline : extra;
}

void PetSession::on_input(std::string_view bytes, render::Instant now) {
  catch_up(now);
  Pet& pet = s_->pet;
  if (s_->echo) {
    s_->watcher.feed(bytes);
    // Keys can shift the echo, so its place is forgotten until the next output locates it again.
    s_->typed_echo = {};
    if (pet.forage_kind == 2) {
      pet.nibble_count = 0;
      if (pet.animation.forage_state != PetAnimation::kDisabled) pet.animation.forage_state = PetAnimation::kIdle;
    }
  }
  pet.look_up();
  if (!s_->tracker) return;
  for (const char b : bytes) {
    const TrackerReport report = s_->tracker->feed(*s_->pack, static_cast<std::uint8_t>(b));
    if (report.changed) pet.react('e', report.rule, now);
  }
}

bool PetSession::claims_mouse(const overlay::MouseReport& report) {
  return s_->pet.claims_mouse(report.kind, report.column, report.row);
}

// The pointer's effects are timed on the session's clock, as the frames are.
void PetSession::handle_mouse(const overlay::MouseReport& report, render::Instant now) {
  catch_up(now);
  if (left_drag_or_release(report)) s_->pointer_activity = true;
  // Taken after catch_up, so steps that were merely due are not mistaken for the pointer's doing.
  const auto before = pointer_visible_state(s_->pet);
  s_->pet.handle_mouse(report.kind, report.column, report.row, now);
  if (pointer_visible_state(s_->pet) != before) draw_now_ = true;
}

void PetSession::on_mouse_passthrough(const overlay::MouseReport& report) {
  catch_up(s_->clock->now());
  if (left_drag_or_release(report)) s_->pointer_activity = true;
  Pet& pet = s_->pet;
  const auto before = pointer_visible_state(pet);
  // With the menu open, a left or right press closes it and does nothing else; with it closed, a
  // right press takes the treat away.
  if (pet.menu_open) {
    if (report.kind == overlay::MouseReport::LeftPress || report.kind == overlay::MouseReport::RightPress) {
      pet.menu_open = false;
    }
  } else if (report.kind == overlay::MouseReport::RightPress) {
    pet.animation.treat_state = PetAnimation::kNoTreat;
  }
  if (pointer_visible_state(pet) != before) draw_now_ = true;
}

void PetSession::on_pointer_move(const overlay::MouseReport& report, render::Instant now) {
  handle_mouse(report, now);
}

}  // namespace vantok::playground::wavelorn_pet
