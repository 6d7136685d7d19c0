#pragma once
// The pet's overlay handler: the 30-per-second clock, lending the restore
// mirror to the pet, following the shell's output for food, and the mouse.

#include <memory>
#include <optional>
#include <string>

#include "vantok/overlay/overlay_handler.hpp"
#include "vantok/render/clock.hpp"
#include "wavelorn_pet/commands/command_tracker.hpp"
#include "wavelorn_pet/food/prompt_echo.hpp"
#include "wavelorn_pet/pet/pet.hpp"
#include "wavelorn_pet/session/typed_echo.hpp"

namespace vantok::playground::wavelorn_pet {

// What the program shell builds for a session and keeps for the run.
struct PetSessionState {
  explicit PetSessionState(Pet p) : pet(std::move(p)) {}

  Pet pet;
  std::optional<CommandTracker> tracker;
  TypedEchoWatcher watcher;
  std::optional<PromptEchoTracker> echo;  // with `forage`
  render::Instant start;
  std::optional<render::Instant> forage_window;
  std::shared_ptr<const Pack> pack;
  struct ReachCache {
    bool valid = false;
    std::uint16_t origin_col = 0, origin_row = 0;
    render::Rect reach;
  } reach_cache;
  TypedEchoLocation typed_echo;
  bool start_tag_set = false;
  bool explicit_command = false;
  bool lend_to_primary = true;
  bool kitty_mode = false;
  bool pointer_activity = false;
  // The overlay session's clock, for the events that come without an
  // instant.
  render::SharedClock clock = std::make_shared<const render::SystemClock>();

  static PetSessionState create(Pet pet, std::shared_ptr<const Pack> pack, bool explicit_command, bool no_restore,
                                render::Instant now);
};

class PetSession final : public overlay::OverlayHandler {
 public:
  explicit PetSession(PetSessionState& state) : s_(&state) {}

  std::expected<void, IoError> on_start(const overlay::OverlayStart& start) override;
  void exit_sequence(std::string& out) override;
  bool take_exit_change(std::string& out) override;
  void on_resize() override;
  void invalidate() override {
    s_->pet.repaint = true;
    s_->pet.forget_pictures();
  }
  void clear(const overlay::OverlayFrame& frame, std::string& out) override;
  void reset_pointer() override;
  void on_bell() override;
  void on_damage() override;
  void on_output(std::string_view bytes, const overlay::OverlayFrame& frame) override;
  std::expected<void, IoError> tick(const overlay::OverlayFrame& frame, std::string& out) override;
  std::optional<std::string> take_input() override;
  std::optional<render::Instant> next_deadline(render::Instant now) override;
  void on_input(std::string_view bytes, render::Instant now) override;
  bool claims_mouse(const overlay::MouseReport& report) override;
  void handle_mouse(const overlay::MouseReport& report, render::Instant now) override;
  void on_mouse_passthrough(const overlay::MouseReport& report) override;
  void on_pointer_move(const overlay::MouseReport& report, render::Instant now) override;

 private:
  // Stops any forage: no bite, nothing owed, no target, no window.
  void drop_target();
  void search_food(const overlay::OverlayFrame& frame);
  // A resting whale sleeps through its steps; before an event changes it,
  // the steps due by `now` are run.
  void catch_up(render::Instant now);
  // Runs `body` with the frame's restore mirror lent to the pet.
  template <class Body>
  auto with_mirror(const overlay::OverlayFrame& frame, Body&& body);

  PetSessionState* s_;
  render::Instant last_now_{};
  // The whale's ids the signal's way out deletes so far.
  std::pair<std::uint32_t, std::uint32_t> signalled_span_{};
  // A deadline let the resting whale sleep through frames since its last
  // tick.
  bool slept_ = false;
  // The pointer changed the picture since the last tick.
  bool draw_now_ = false;
};

}  // namespace vantok::playground::wavelorn_pet
