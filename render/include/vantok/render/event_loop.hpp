#pragma once
// The event loop that owns the terminal for one application: it enters the
// terminal modes, waits for input, the frame deadline or a wake-up, hands the
// events to the application, draws frames through its renderer, keeps an
// inline viewport in step with the terminal and gives the terminal back on
// every way out.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "vantok/render/application.hpp"
#include "vantok/render/draw.hpp"
#include "vantok/render/input_stream.hpp"
#include "vantok/render/output_fence.hpp"
#include "vantok/render/park_check.hpp"
#include "vantok/render/render_builder.hpp"
#include "vantok/render/renderer.hpp"
#include "vantok/render/runtime.hpp"
#include "vantok/render/terminal.hpp"
#include "vantok/render/terminal_guard.hpp"
#include "vantok/render/wake.hpp"

namespace vantok::render {

// True for a press of exactly the exit key: same key, same modifiers; lock
// and keypad state do not count.
bool exit_key_matches(const Event& event, const std::optional<KeyCombination>& exit_key);
// The frame timer's next tick: one interval after the cycle woke for the
// previous one, never in the past; missed ticks are dropped.
Instant next_frame_deadline(Instant next, Instant woken, Instant now, Duration interval);

// What a cycle may sleep until besides input, signals and wake-ups.
struct CyclePacing {
  // The application paces itself (it gave a wake handle) with this deadline.
  bool self_paced = false;
  std::optional<Instant> app_deadline;
  // Else the frame limit's next tick, when there is a limit; it counts only
  // while the application animates.
  std::optional<Instant> next_frame;
  bool animating = true;
  // A frame waits for the fence, which gives up at `fence_deadline`, and
  // for the rest of a paste, until `paste_deadline`.
  bool frame_waiting = false;
  std::optional<Instant> fence_deadline;
  std::optional<Instant> paste_deadline;
};
// The earliest of those instants; none: nothing is due, sleep until woken.
std::optional<Instant> cycle_deadline(const CyclePacing& pacing);

struct WaitTick {};
struct ExitKeyPressed {};
struct InputEnded {};
using WaitOutcome = std::variant<WaitTick, Event, ExitKeyPressed, InputEnded>;

enum class BurstOutcome : std::uint8_t { Done, ExitKey, InputEnded };

// Everything of an event loop but its application's type.
class EventLoopCore {
 public:
  explicit EventLoopCore(const RenderBuilder& builder);

  // Waits for the first of input, the deadline and the wake handle; with
  // `immediate` it answers a tick at once. The terminal's answers to its
  // device-attributes requests end the wait only while a frame waits.
  WaitOutcome wait(std::optional<Instant> deadline, const WakeHandle* wake, bool immediate, bool frame_waiting,
                   InputStream& input, Runtime& runtime) const;
  // Takes the events that are ready now, up to `max_events` in `batch`.
  BurstOutcome read_burst(std::vector<Event>& batch, InputStream& input) const;

  // The inline viewport.
  void set_viewport_lines(RendererCore& renderer, std::uint16_t lines) const;
  std::expected<void, IoError> set_inline_origin(RendererCore& renderer, const Terminal& terminal,
                                                 std::uint16_t column, std::uint16_t row) const;
  void handle_resize(RendererCore& renderer, std::uint16_t width, std::uint16_t height, bool initial);
  bool dispatch_events(RendererCore& renderer, Application& app, std::span<const Event> batch) const;

  // The whole run on `terminal`; the application stays in the renderer.
  RenderResult<void> run(RendererCore& renderer, Application& app, Terminal& terminal, Runtime& runtime);

  Size terminal_size() const { return terminal_size_; }
  std::optional<std::uint16_t> fps() const { return fps_; }

 private:
  struct Cycle;
  RenderResult<void> start(RendererCore& renderer, Application& app, Terminal& terminal,
                           const TerminalGuard& guard);
  RenderResult<void> cycles(RendererCore& renderer, Application& app, InputStream& input, Runtime& runtime,
                            Terminal& terminal, TerminalGuard& guard);
  // The steps of a cycle: wait for something to do, take the input that is
  // ready, pick what to dispatch, and draw (or commit) the frame when due.
  WaitOutcome wait_for_cycle(const Cycle& cycle, Application& app, InputStream& input, Runtime& runtime) const;
  void read_ready_input(Cycle& cycle, Application& app, std::vector<Event>& batch, InputStream& input) const;
  std::vector<Event> pick_events(Cycle& cycle, Application& app, bool was_committed) const;
  void apply_last_resize(RendererCore& renderer, std::span<const Event> picked);
  RenderResult<void> present(Cycle& cycle, RendererCore& renderer, Application& app, Terminal& terminal, bool commit,
                             bool was_committed);
  // After the process continued from a stop: the modes again, and a frame
  // drawn in full (inline: below where the cursor is now). After a continue
  // that left the modes entered, only raw input again and the full frame.
  RenderResult<void> resume(RendererCore& renderer, Terminal& terminal, TerminalGuard& guard,
                            SignalRestore::Resume how) const;
  void after_inline_frame(RendererCore& renderer, bool commit) const;
  // The terminal's answers since the last call: the fence opens, and a park
  // the terminal moved is followed.
  void take_answers(RendererCore& renderer, InputStream& input);
  // At the end, the answers a frame's park still waits for, within the
  // patience for replies owed (which the hand-back waits out anyway): the
  // shell goes on below the frame where it stands.
  void settle_park(RendererCore& renderer, Terminal& terminal, InputStream& input);

  std::size_t max_events_;
  std::optional<std::uint16_t> fps_;
  std::optional<KeyCombination> exit_key_;
  Size terminal_size_;
  std::uint16_t inline_height_;
  TerminalModes modes_;
  bool inline_;
  bool reserve_last_line_;
  bool erase_inline_on_exit_;
  StartQueries start_queries_;
  OutputFence fence_;
  ParkCheck park_check_;
  // Frames report where they park: the terminal brings lines back when taller.
  bool park_reports_ = false;
  SharedClock clock_;
};

template <class App>
concept LoopApplication = std::derived_from<App, Application> && Draw<App> && std::movable<App>;

template <class App>
class EventLoop {
  static_assert(LoopApplication<App>, "an event-loop application derives from Application and draws itself");

 public:
  // Binds the application to a renderer on standard output behind a 256 KiB
  // buffer; nothing is written and nothing is logged.
  EventLoop(const RenderBuilder& builder, App app)
      : renderer_(Renderer<App>::from_builder(builder, std::move(app), TerminalWriter::standard_output())),
        core_(builder) {}

  // Runs until the application, the user or the terminal ends the run, then
  // hands the application back. Refuses inside a runtime.
  RenderResult<App> run() && {
    if (Runtime::inside()) {
      return std::unexpected(RuntimeCreation{IoError(
          IoError::Kind::Other,
          "EventLoop::run is the synchronous terminal entry and was called inside an async runtime; "
          "use EventLoop::run_async instead")});
    }
    Runtime runtime;
    return runtime.block_on([&] { return std::move(*this).run_on(runtime); });
  }

  // The same run for a caller that already runs inside a runtime.
  RenderResult<App> run_async() && {
    if (Runtime* runtime = Runtime::current()) return std::move(*this).run_on(*runtime);
    return std::move(*this).run();
  }

  // Shortens the first inline viewport; call before running.
  void set_viewport_lines(std::uint16_t lines) { core_.set_viewport_lines(renderer_, lines); }
  void handle_resize(std::uint16_t width, std::uint16_t height, bool initial) {
    core_.handle_resize(renderer_, width, height, initial);
  }

  Renderer<App>& renderer() { return renderer_; }
  const EventLoopCore& core() const { return core_; }

 private:
  RenderResult<App> run_on(Runtime& runtime) && {
    Terminal terminal = Terminal::standard();
    auto ran = core_.run(renderer_, renderer_.content(), terminal, runtime);
    if (!ran) return std::unexpected(ran.error());
    return std::move(renderer_).into_content();
  }

  Renderer<App> renderer_;
  EventLoopCore core_;
};

template <class App>
EventLoop<App> RenderBuilder::build_event_loop(App app) const {
  log_event_loop_build();
  return EventLoop<App>(*this, std::move(app));
}

}  // namespace vantok::render
