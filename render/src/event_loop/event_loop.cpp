#include "vantok/render/event_loop.hpp"

#include <poll.h>
#include <signal.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <string>

#include "render/stale_frame.hpp"
#include "terminal_probe/probe.hpp"
#include "vantok/render/cell_math.hpp"
#include "vantok/render/log.hpp"
#include "vantok/render/panic.hpp"
#include "vantok/render/posix_io.hpp"
#include "vantok/render/window_change.hpp"

namespace vantok::render {
namespace {

constexpr log::Target LIFECYCLE{"render::event_loop", "vantok_render::event_loop"};
constexpr log::Target DIAGNOSTICS{"vantok_render::event_loop", "vantok_render::event_loop"};

// The smallest of `value` and the terminal height, when that is known.
std::uint16_t within_terminal(std::uint16_t value, const RendererCore& renderer) {
  auto height = renderer.terminal_height();
  return height ? std::min(value, *height) : value;
}

std::string frame_limit(std::optional<std::uint16_t> fps) {
  return fps ? fmt::format("Some({})", *fps) : std::string("None");
}

// Gives terminal input back to the process when the run ends, whichever way.
struct ManagedInputRelease {
  ~ManagedInputRelease() { end_managed_input(); }
};

// Deletes the Kitty images the renderer placed where the run's outcome is
// already decided: a failure is logged.
void clear_kitty_images_logged(RendererCore& renderer) {
  if (auto cleared = renderer.clear_kitty_images(); !cleared) {
    log::warn(DIAGNOSTICS, "Kitty images left on the terminal: {}", cleared.error());
  }
}

// Deletes the Kitty images the renderer placed when the run is unwound.
struct KittyCleanup {
  RendererCore& renderer;
  bool armed = true;
  ~KittyCleanup() {
    if (armed) clear_kitty_images_logged(renderer);
  }
};

bool is_suspend_key(const Event& event) {
  const auto* key = std::get_if<KeyEvent>(&event);
  return key && key->kind == KeyEventKind::Press && key->code == KeyCode::character(U'z') &&
         key->modifiers == KeyModifiers{KeyModifiers::CONTROL};
}

// With raw input the terminal sends the suspend key instead of stopping the
// program: stop as it would have.
void stop_on_suspend_keys(std::vector<Event>& batch) {
  std::erase_if(batch, [](const Event& event) {
    if (!is_suspend_key(event)) return false;
    ::kill(0, SIGTSTP);
    return true;
  });
}

// Whether the application's update to `now` changed something; an error is
// logged and the run goes on.
bool update_application(Application& app, Instant now) {
  auto updated = app.update(now);
  if (!updated) {
    log::error(DIAGNOSTICS, "Error updating render state: {}", updated.error());
    return false;
  }
  return *updated;
}

}  // namespace

bool exit_key_matches(const Event& event, const std::optional<KeyCombination>& exit_key) {
  const auto* key = std::get_if<KeyEvent>(&event);
  return key && exit_key && key->kind == KeyEventKind::Press && key->code == exit_key->code &&
         key->modifiers == exit_key->modifiers;
}

Instant next_frame_deadline(Instant next, Instant woken, Instant now, Duration interval) {
  if (next <= woken) {
    if (woken > Instant::max() - interval) panic("overflow when computing the next frame deadline");
    next = woken + interval;
  }
  return std::max(next, now);
}

std::optional<Instant> cycle_deadline(const CyclePacing& pacing) {
  std::optional<Instant> deadline = pacing.self_paced ? pacing.app_deadline
                                    : pacing.animating ? pacing.next_frame
                                                       : std::nullopt;
  // A frame held back for the fence or a paste goes at the latest when the
  // wait for it times out.
  for (const std::optional<Instant>& held : {pacing.fence_deadline, pacing.paste_deadline}) {
    if (pacing.frame_waiting && held && (!deadline || *held < *deadline)) deadline = held;
  }
  return deadline;
}

EventLoopCore::EventLoopCore(const RenderBuilder& builder)
    : max_events_(builder.max_events()),
      fps_(builder.fps()),
      exit_key_(builder.exit_key()),
      terminal_size_(builder.size()),
      inline_height_(builder.inline_height()),
      modes_{builder.raw_mode(),    builder.alt_screen(),           builder.mouse_capture(),
             builder.hide_cursor(), builder.keyboard_enhancement(), builder.focus_events(),
             builder.inline_mode()},
      inline_(builder.inline_mode()),
      reserve_last_line_(builder.reserve_last_line()),
      erase_inline_on_exit_(builder.erase_inline_on_exit()),
      start_queries_(builder.start_queries()),
      clock_(builder.clock()) {}

WaitOutcome EventLoopCore::wait(std::optional<Instant> deadline, const WakeHandle* wake, bool immediate,
                                bool frame_waiting, InputStream& input, Runtime& runtime) const {
  if (immediate) return WaitTick{};
  std::vector<pollfd> fds;
  for (;;) {
    // Starting at a random source keeps one that is always ready from
    // hiding the others.
    std::uint32_t first = runtime.pick(3);
    bool retry = false;
    for (std::uint32_t i = 0; i < 3 && !retry; ++i) {
      switch ((first + i) % 3) {
        case 0: {
          StreamPoll item = input.poll_next();
          if (auto* event = std::get_if<Event>(&item)) {
            if (exit_key_matches(*event, exit_key_)) return ExitKeyPressed{};
            return std::move(*event);
          }
          if (auto* error = std::get_if<IoError>(&item)) {
            log::error(DIAGNOSTICS, "Error reading event: {}", *error);
            retry = true;
          }
          if (std::holds_alternative<StreamEnded>(item)) return InputEnded{};
          // The terminal drew the last frame: a waiting one may go. Else
          // the answers wait for the next cycle: an animation woken by
          // each would draw as fast as the terminal answers.
          if (frame_waiting && input.has_device_replies()) return WaitTick{};
          break;
        }
        case 1:
          if (deadline && clock_->now() >= *deadline) return WaitTick{};
          if (SignalRestore::resume_pending()) return WaitTick{};
          break;
        default:
          if (wake && wake->take()) return WaitTick{};
          break;
      }
    }
    if (retry) continue;
    fds.clear();
    input.watch(fds);
    if (wake) fds.push_back({wake->fd(), POLLIN, 0});
    if (SignalRestore::resume_fd() >= 0) fds.push_back({SignalRestore::resume_fd(), POLLIN, 0});
    std::optional<Instant> until = deadline;
    if (auto escape = input.deadline(); escape && (!until || *escape < *until)) until = escape;
    int timeout = poll_timeout(until ? &*until : nullptr, clock_->now());
    if (::poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) {
      log::error(DIAGNOSTICS, "Error reading event: {}", IoError::last_os_error());
    }
  }
}

BurstOutcome EventLoopCore::read_burst(std::vector<Event>& batch, InputStream& input) const {
  while (batch.size() < max_events_) {
    StreamPoll item = input.poll_next();
    if (std::holds_alternative<NothingReady>(item)) return BurstOutcome::Done;
    if (auto* error = std::get_if<IoError>(&item)) {
      log::error(DIAGNOSTICS, "Error reading event: {}", *error);
      continue;
    }
    if (std::holds_alternative<StreamEnded>(item)) {
      log::warn(DIAGNOSTICS, "Event stream ended");
      return BurstOutcome::InputEnded;
    }
    auto& event = std::get<Event>(item);
    if (exit_key_matches(event, exit_key_)) return BurstOutcome::ExitKey;
    batch.push_back(std::move(event));
  }
  return BurstOutcome::Done;
}

void EventLoopCore::set_viewport_lines(RendererCore& renderer, std::uint16_t lines) const {
  renderer.set_lines(within_terminal(std::min(lines, renderer.buffer().height()), renderer));
  renderer.set_deferred_lines(0);
}

std::expected<void, IoError> EventLoopCore::set_inline_origin(RendererCore& renderer, const Terminal& terminal,
                                                              std::uint16_t column, std::uint16_t row) const {
  renderer.set_origin(column, row);
  if (column == 0) return {};
  // A viewport never starts in the middle of a line: text left on the
  // cursor's line stays above it.
  if (auto moved = terminal.write("\x1b[1E"); !moved) return moved;
  renderer.set_origin(0, static_cast<std::uint16_t>(row + 1));
  return {};
}

void EventLoopCore::handle_resize(RendererCore& renderer, std::uint16_t width, std::uint16_t height, bool initial) {
  terminal_size_ = {width, height};
  Buffer& buffer = renderer.buffer();
  if (!inline_) {
    std::uint16_t rows = cells::sub(height, renderer.origin_row());
    buffer.resize(cells::sub(width, renderer.origin_col()), rows);
    renderer.set_lines(within_terminal(std::min(rows, buffer.height()), renderer));
    renderer.set_deferred_lines(0);
    return;
  }
  std::uint16_t lines_before = renderer.lines();
  if (renderer.inline_mode()) {
    std::uint16_t h = std::max<std::uint16_t>(height, 1);
    if (!initial && renderer.terminal_height()) {
      renderer.note_inline_resize(buffer.width(), *renderer.terminal_height(), width, h);
    }
    if (renderer.terminal_height() != h) {
      renderer.set_lines(std::min(renderer.lines(), h));
      renderer.set_prev_lines(std::min(renderer.prev_lines(), h));
      bool shorter = renderer.terminal_height() && h < *renderer.terminal_height();
      renderer.set_lines_below(shorter ? 0 : std::min<std::uint16_t>(renderer.lines_below(), h - renderer.prev_lines()));
      renderer.set_terminal_height(h);
      if (auto saved = renderer.saved_cursor_lines()) renderer.set_saved_cursor_lines(std::min(*saved, h));
      buffer.drop_previous_frame();
    }
  }
  std::uint16_t target = reserve_last_line_ ? std::max<std::uint16_t>(cells::sub(height, 1), 1) : height;
  if (initial) {
    buffer.resize(buffer.width(), std::min(target, buffer.height()));
    renderer.set_lines(within_terminal(std::min(lines_before, buffer.height()), renderer));
  } else {
    target = std::min(target, inline_height_);
    buffer.resize(width, target);
    renderer.set_lines(within_terminal(std::min(target, buffer.height()), renderer));
  }
  renderer.set_deferred_lines(0);
}

bool EventLoopCore::dispatch_events(RendererCore& renderer, Application& app, std::span<const Event> batch) const {
  if (inline_) {
    Rect viewport{renderer.origin_col(), renderer.origin_row(), renderer.buffer().width(), renderer.lines()};
    auto changed = app.dispatch_event_in_viewport(batch, viewport);
    if (!changed) {
      log::error(DIAGNOSTICS, "Error processing events: {}", changed.error());
      return false;
    }
    return *changed;
  }
  if (auto dispatched = app.dispatch_event(batch); !dispatched) {
    log::error(DIAGNOSTICS, "Error processing events: {}", dispatched.error());
  }
  return !batch.empty();
}

void EventLoopCore::take_answers(RendererCore& renderer, InputStream& input) {
  for (const std::vector<std::uint16_t>& rows : input.take_device_replies()) {
    fence_.answered(1);
    const std::optional<ParkCorrection> correction = park_check_.answered(rows);
    if (!correction) continue;
    log::debug(DIAGNOSTICS, "the terminal moved the frame {} lines down while it read it", correction->down);
    if (auto lowered = renderer.lower_park(*correction); !lowered) {
      log::error(DIAGNOSTICS, "Error following the frame down: {}", lowered.error());
    }
  }
}

void EventLoopCore::settle_park(RendererCore& renderer, Terminal& terminal, InputStream& input) {
  const Instant until = terminal.owed_until();
  const auto answered = [&] {
    take_answers(renderer, input);
    return !renderer.park_reported() || !park_check_.waiting();
  };
  while (!answered()) {
    const StreamPoll polled = input.poll_next();
    if (answered()) return;
    // Keys read meanwhile go nowhere: the run is over.
    if (std::holds_alternative<Event>(polled)) continue;
    if (!std::holds_alternative<NothingReady>(polled) || clock_->now() >= until) return;
    auto ready = terminal.wait_for_input(until);
    if (!ready || !*ready) return;
  }
}

void EventLoopCore::after_inline_frame(RendererCore& renderer, bool commit) const {
  std::uint16_t terminal_height = terminal_size_.height;
  if (reserve_last_line_ && !commit && renderer.lines() < terminal_height) {
    if (auto followed = renderer.follow_inline_viewport(); !followed) {
      log::error(DIAGNOSTICS, "Error following inline viewport: {}", followed.error());
    }
  }
  // Keep the viewport on screen after the terminal scrolled under a frame
  // that reached its last line.
  std::uint16_t extra = renderer.lines_below();
  if (reserve_last_line_) extra = std::max<std::uint16_t>(extra, terminal_height > renderer.lines() ? 1 : 0);
  std::uint16_t top = cells::sub(terminal_height, cells::add(renderer.lines(), extra));
  if (renderer.origin_row() > top) renderer.set_origin(renderer.origin_col(), top);
}

RenderResult<void> EventLoopCore::run(RendererCore& renderer, Application& app, Terminal& terminal,
                                      Runtime& runtime) {
  // The terminal's waits and the loop's deadlines lie on one timeline.
  terminal.set_clock(clock_);
  RasterPresenter& presenter = renderer.presenter();
  presenter.set_alt_screen(modes_.alt_screen);
  renderer.set_park_between_frames(inline_);
  const TerminalKind kind = terminal_kind_of_environment();
  renderer.set_terminal_kind(kind);
  park_reports_ = inline_ && brings_lines_back_when_taller(kind);
  // What the start asks goes out in one exchange: the automatic presenter's
  // probe, else one of its own, unless a probe just before the loop asked it.
  if (auto resolved = presenter.resolve(renderer.inline_mode(), renderer.append_newline(), start_queries_);
      !resolved) {
    return std::unexpected(TerminalSetup{resolved.error()});
  }
  if (auto asked = probe_detail::ask_start_queries(terminal, start_queries_, terminal.patience()); !asked) {
    // The queries of the start ask for themselves then.
    log::debug(DIAGNOSTICS, "start queries not asked together: {}", asked.error());
  }
  ManagedInputRelease release_input;
  auto guard = TerminalGuard::enter(terminal, modes_);
  if (!guard) return std::unexpected(guard.error());
  KittyCleanup kitty{renderer};

  RenderResult<void> outcome = start(renderer, app, terminal, *guard);
  if (outcome) {
    if (auto input = InputStream::create(terminal)) {
      outcome = cycles(renderer, app, *input, runtime, terminal, *guard);
      // The run is over: from here on nothing past the replies owed is
      // read, and keys typed after them are the shell's.
      terminal.read_bytewise();
      if (inline_) settle_park(renderer, terminal, *input);
    } else {
      outcome = std::unexpected(Io{input.error()});
    }
  }
  // From here on the run ends: a terminal that stopped reading keeps it
  // no longer than the way out's patience, and what it did not take by
  // then is given up.
  const Instant end_by = add_duration(clock_->now(), kWayOutWritePatience);
  terminal.end_by(end_by);
  renderer.writer().end_by(end_by, clock_);
  kitty.armed = false;
  if (outcome) {
    if (auto cleared = renderer.clear_kitty_images(); !cleared) {
      clear_kitty_images_logged(renderer);
      outcome = std::unexpected(Io{cleared.error()});
    } else {
      log::info(LIFECYCLE, "event loop stopped");
    }
  } else {
    clear_kitty_images_logged(renderer);
  }
  if (outcome && inline_ && erase_inline_on_exit_) {
    if (auto erased = renderer.erase_inline_viewport(); !erased) outcome = std::unexpected(Io{erased.error()});
  }
  // The shell's prompt goes below the frame.
  renderer.leave_inline_frame();
  renderer.set_park_between_frames(false);
  // Nothing of a frame may follow the restore, whose pen reset it would undo.
  renderer.writer().flush();
  if (auto error = renderer.writer().take_error()) log::warn(DIAGNOSTICS, "Error writing the last frame: {}", *error);
  guard->restore();
  return outcome;
}

RenderResult<void> EventLoopCore::start(RendererCore& renderer, Application& app, Terminal& terminal,
                                        const TerminalGuard& guard) {
  app.set_input_capabilities(InputCapabilities{guard.key_releases(), guard.focus_events()});
  if (log::enabled(log::Level::Info)) {
    log::info(LIFECYCLE, "event loop started: mode={}, frame_limit={}, raw_mode={}, alt_screen={}",
              inline_ ? "inline" : "fullscreen", frame_limit(fps_), modes_.raw_mode, modes_.alt_screen);
  }
  if (inline_) {
    if (auto size = terminal.size()) handle_resize(renderer, size->width, size->height, true);
    std::expected<Position, IoError> position = std::unexpected(IoError(IoError::Kind::Other));
    if (auto managed = begin_managed_input(); managed) {
      position = terminal.query_cursor_position();
    } else {
      position = std::unexpected(managed.error());
    }
    if (!position) {
      log::warn(DIAGNOSTICS, "Failed to get cursor position in inline mode: {}, using (0, 0)", position.error());
      renderer.set_origin(0, 0);
    } else if (auto placed = set_inline_origin(renderer, terminal, position->x, position->y); !placed) {
      return std::unexpected(Io{placed.error()});
    }
  }
  if (auto managed = begin_managed_input(); !managed) return std::unexpected(Io{managed.error()});
  return {};
}

RenderResult<void> EventLoopCore::resume(RendererCore& renderer, Terminal& terminal, TerminalGuard& guard,
                                         SignalRestore::Resume how) const {
  const bool modes_left = how == SignalRestore::Resume::ModesLeft;
  if (modes_left) {
    log::info(LIFECYCLE, "continued after a stop");
  } else {
    log::info(LIFECYCLE, "continued with the modes still entered");
  }
  // Entered twice, the keyboard flags would be pushed twice and popped once.
  auto entered = modes_left ? guard.resume() : guard.reenter_raw();
  if (!entered) return std::unexpected(Io{entered.error()});
  if (auto forgotten = renderer.forget_screen(); !forgotten) return std::unexpected(Io{forgotten.error()});
  if (!inline_ || !modes_left) return {};
  // The shell wrote below the old viewport meanwhile: start a new one.
  auto position = terminal.query_cursor_position();
  if (!position) {
    log::warn(DIAGNOSTICS, "Failed to get cursor position after a stop: {}", position.error());
    return {};
  }
  if (auto placed = set_inline_origin(renderer, terminal, position->x, position->y); !placed) {
    return std::unexpected(Io{placed.error()});
  }
  return {};
}

// What one run's cycles carry from one to the next.
struct EventLoopCore::Cycle {
  std::optional<Duration> interval;  // between frames, with a frame limit
  Instant next_frame;
  std::optional<WakeHandle> wake;  // present: the application paces itself
  std::deque<Event> pending;       // read, not dispatched yet
  bool first = true;
  bool just_committed = false;
  bool stop_requested = false;
  bool needs_render = false;
  bool input_backlog = false;  // a full batch was read: more input may be ready
  std::optional<Instant> paste_deadline;  // the input stopped inside a paste
  bool escape_pending = false;            // the input ends in an escape prefix
};

WaitOutcome EventLoopCore::wait_for_cycle(const Cycle& cycle, Application& app, InputStream& input,
                                          Runtime& runtime) const {
  CyclePacing pacing;
  pacing.self_paced = cycle.wake.has_value();
  pacing.frame_waiting = cycle.needs_render;
  pacing.fence_deadline = fence_.deadline();
  pacing.paste_deadline = cycle.paste_deadline;
  if (cycle.wake) {
    pacing.app_deadline = app.next_deadline();
  } else if (cycle.interval) {
    pacing.next_frame = cycle.next_frame;
    pacing.animating = app.animating();
  }
  const std::optional<Instant> deadline = cycle_deadline(pacing);
  bool immediate = cycle.first || cycle.just_committed || !cycle.pending.empty() || cycle.stop_requested ||
                   app.pending_commit() || cycle.input_backlog;
  return wait(deadline, cycle.wake ? &*cycle.wake : nullptr, immediate, cycle.needs_render, input, runtime);
}

void EventLoopCore::read_ready_input(Cycle& cycle, Application& app, std::vector<Event>& batch,
                                     InputStream& input) const {
  cycle.input_backlog = false;
  if (!cycle.pending.empty() || cycle.just_committed || cycle.stop_requested || app.pending_commit()) return;
  switch (read_burst(batch, input)) {
    case BurstOutcome::ExitKey:
      log::info(LIFECYCLE, "Automatic exit key pressed");
      cycle.stop_requested = true;
      break;
    case BurstOutcome::InputEnded: cycle.stop_requested = true; break;
    // A full batch: more input may be ready, and it goes first.
    case BurstOutcome::Done: cycle.input_backlog = batch.size() >= max_events_; break;
  }
}

std::vector<Event> EventLoopCore::pick_events(Cycle& cycle, Application& app, bool was_committed) const {
  std::vector<Event> picked;
  if (was_committed || app.pending_commit()) return picked;
  if (app.one_event_per_cycle()) {
    if (!cycle.pending.empty()) {
      picked.push_back(std::move(cycle.pending.front()));
      cycle.pending.pop_front();
    }
  } else {
    picked.assign(std::make_move_iterator(cycle.pending.begin()), std::make_move_iterator(cycle.pending.end()));
    cycle.pending.clear();
  }
  return picked;
}

void EventLoopCore::apply_last_resize(RendererCore& renderer, std::span<const Event> picked) {
  auto last_resize = std::find_if(picked.rbegin(), picked.rend(),
                                  [](const Event& e) { return std::holds_alternative<ResizeEvent>(e); });
  if (last_resize != picked.rend()) {
    const auto& size = std::get<ResizeEvent>(*last_resize);
    handle_resize(renderer, size.width, size.height, false);
  }
}

RenderResult<void> EventLoopCore::present(Cycle& cycle, RendererCore& renderer, Application& app,
                                          Terminal& terminal, bool commit, bool was_committed) {
  // Frames wait while the terminal still draws the last Sixel images, while
  // input is still ready, while a paste is still coming in and while an
  // escape prefix waits to be told from a lone Esc, so that a flood of keys
  // or a paste costs one frame, not one a batch or a read, and an Esc behind
  // it waits for no frame; a commit does not wait.
  const Instant now = clock_->now();
  const bool fenced = !commit && cycle.needs_render && fence_.blocks(now);
  const bool pasting = cycle.paste_deadline && now < *cycle.paste_deadline;
  const bool due = commit || (cycle.needs_render && !fenced && !pasting && !cycle.escape_pending &&
                              !cycle.input_backlog && (was_committed || cycle.pending.empty()));
  if (!due) return {};
  const SixelPresenter* sixel = renderer.presenter().sixel();
  // Reports only where a device-attributes request can follow them, so that
  // their replies are owed and never reach the shell.
  renderer.set_report_park(park_reports_ && terminal.answers());
  const std::uint64_t tiles_before = sixel != nullptr ? sixel->tiles_written() : 0;
  // A commit is never given up for a window change; any other frame is.
  stale_frame::watch(commit ? -1 : window_change_fd().value_or(-1));
  auto rendered = renderer.render();
  stale_frame::watch(-1);
  if (!rendered) {
    // A terminal that is gone will not come back: end instead of retrying.
    if (commit || rendered.error().kind() == IoError::Kind::Unsupported || rendered.error().is_disconnect()) {
      return std::unexpected(Io{rendered.error()});
    }
    // A frame given up for a window change is drawn again for the new one.
    if (rendered.error().kind() != IoError::Kind::Interrupted) {
      log::error(DIAGNOSTICS, "Error rendering: {}", rendered.error());
    }
    return {};
  }
  cycle.needs_render = false;
  // The terminal's answer comes once it has read the frame; the next one
  // waits for it.
  const std::optional<std::uint16_t> park_report = renderer.take_park_report();
  const bool tiles = sixel != nullptr && sixel->tiles_written() != tiles_before;
  // Reports are followed by a request even where the fence no longer
  // waits: their replies are then owed all the same.
  if ((tiles && !fence_.off()) || park_report) {
    if (auto asked = terminal.ask("", OutputFence::TIMEOUT); asked) {
      fence_.sent(clock_->now());
      park_check_.asked(park_report);
    }
  }
  if (inline_) after_inline_frame(renderer, commit);
  if (commit) {
    if (auto committed = renderer.commit(); !committed) return std::unexpected(Io{committed.error()});
    app.complete_commit();
    cycle.just_committed = true;
  }
  return {};
}

RenderResult<void> EventLoopCore::cycles(RendererCore& renderer, Application& app, InputStream& input,
                                         Runtime& runtime, Terminal& terminal, TerminalGuard& guard) {
  Cycle cycle;
  if (fps_ && *fps_ != 0) {
    cycle.interval = std::chrono::duration_cast<Duration>(std::chrono::duration<double>(1.0 / *fps_));
  }
  cycle.next_frame = clock_->now();
  cycle.wake = app.wake_handle();

  for (;;) {
    std::vector<Event> batch;
    WaitOutcome waited = wait_for_cycle(cycle, app, input, runtime);
    if (auto* event = std::get_if<Event>(&waited)) {
      batch.push_back(std::move(*event));
    } else if (std::holds_alternative<ExitKeyPressed>(waited)) {
      log::info(LIFECYCLE, "Automatic exit key pressed");
      return {};
    } else if (std::holds_alternative<InputEnded>(waited)) {
      return {};
    }
    read_ready_input(cycle, app, batch, input);
    // A paste whose bytes stopped coming long enough holds nothing back.
    cycle.paste_deadline = input.paste_deadline();
    if (cycle.paste_deadline && *cycle.paste_deadline <= clock_->now()) {
      cycle.paste_deadline.reset();
    }
    cycle.escape_pending = input.deadline().has_value();
    if (guard.raw_mode() && std::ranges::any_of(batch, is_suspend_key)) {
      // The shell writes below the frame while the program is stopped.
      renderer.leave_inline_frame();
      renderer.writer().flush();
      guard.set_inline_lines_below_cursor(std::nullopt);
      // The replies owed come while the input is still raw and ours: the
      // shell, reading next, must not get them as typed text.
      terminal.read_owed_replies();
      fence_.forget();
      park_check_.forget();
      stop_on_suspend_keys(batch);
    }
    take_answers(renderer, input);
    if (const SignalRestore::Resume how = SignalRestore::take_resumed(); how != SignalRestore::Resume::None) {
      if (how == SignalRestore::Resume::ModesLeft) {
        fence_.forget();
        park_check_.forget();
        terminal.forget_owed_replies();
      }
      if (auto resumed = resume(renderer, terminal, guard, how); !resumed) return resumed;
      cycle.needs_render = true;
    }
    Instant woken = clock_->now();
    for (Event& event : batch) cycle.pending.push_back(std::move(event));

    const bool was_committed = std::exchange(cycle.just_committed, false);
    std::vector<Event> picked = pick_events(cycle, app, was_committed);
    apply_last_resize(renderer, picked);
    bool changed_by_dispatch = !app.pending_commit() && dispatch_events(renderer, app, picked);
    picked.clear();

    const bool changed_by_update = update_application(app, woken);
    if (app.should_quit()) {
      log::info(LIFECYCLE, "Application requested quit");
      return {};
    }
    bool commit = app.pending_commit();
    if (commit && !inline_) {
      return std::unexpected(Io{IoError::unsupported("frame commits require inline terminal mode")});
    }
    if (auto size = app.inline_height(renderer.buffer().width(), renderer.buffer().height())) {
      if (!inline_) renderer.buffer().resize(size->width, size->height);
      set_viewport_lines(renderer, size->height);
    }
    cycle.needs_render = cycle.needs_render || (inline_ && reserve_last_line_) || changed_by_dispatch ||
                         changed_by_update || renderer.buffer().dirty();
    // The frame goes back down before it draws; a cycle that draws nothing
    // leaves the signal path as it was.
    if (cycle.needs_render || commit) guard.set_inline_lines_below_cursor(std::nullopt);
    if (auto presented = present(cycle, renderer, app, terminal, commit, was_committed); !presented) {
      return presented;
    }
    guard.set_inline_lines_below_cursor(renderer.lines_below_parked_cursor());
    if (cycle.stop_requested && cycle.pending.empty() && !cycle.just_committed) return {};
    if (cycle.interval) cycle.next_frame = next_frame_deadline(cycle.next_frame, woken, clock_->now(), *cycle.interval);
    cycle.first = false;
  }
}

}  // namespace vantok::render
