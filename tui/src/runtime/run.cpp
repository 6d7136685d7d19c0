/*
 * Runs a runtime core in the terminal until its event loop ends, then hands the core back. An
 * adapter forwards the loop's calls to the core, while run_in_terminal checks the surroundings,
 * works out the inline height and builds the loop from the core's config. Ownership travels with
 * the core: from the caller into the adapter, through the loop, and out again by release.
 */
#include "vantok/tui/runtime/run.hpp"

#include <algorithm>
#include <chrono>

#include "vantok/render/event_loop.hpp"
#include "vantok/render/render_builder.hpp"
#include "vantok/render/runtime.hpp"
#include "vantok/render/terminal.hpp"
#include "vantok/tui/layout_ctx.hpp"
#include "vantok/tui/runtime/core/work.hpp"

namespace vantok::tui {

namespace {

// The runtime core as the event loop's application. Movable (the loop moves
// its application in and out), so it holds the core by pointer.
class TerminalApp final : public render::Application {
 public:
  explicit TerminalApp(std::unique_ptr<RuntimeCore> core) : core_(std::move(core)) {}

  void set_input_capabilities(render::InputCapabilities capabilities) override {
    core_->report_input_capabilities(capabilities);
  }
  std::optional<render::WakeHandle> wake_handle() override { return core_->wake_handle(); }
  std::optional<render::Instant> next_deadline() override {
    std::optional<Instant> at = core_->next_deadline();
    if (!at) return std::nullopt;
    // The two clocks' instants are different types, so the time since the epoch is carried over
    // and cast to the loop's resolution. This holds only while both count from the same epoch.
    return std::chrono::time_point_cast<render::Instant::duration>(render::Instant(at->time_since_epoch()));
  }
  bool pending_commit() override { return core_->has_pending_commit(); }
  render::RenderResult<void> dispatch_event(std::span<const render::Event> batch) override {
    core_->dispatch_event(batch);
    return {};
  }
  render::RenderResult<bool> dispatch_event_in_viewport(std::span<const render::Event> batch,
                                                        render::Rect viewport) override {
    return core_->dispatch_event_in_viewport(batch, viewport);
  }
  // The core reads the loop's clock itself: the builder below is given it.
  render::RenderResult<bool> update(render::Instant) override { return core_->process_messages(); }
  bool should_quit() override { return core_->should_quit(); }
  std::optional<render::Size> inline_height(std::uint16_t width, std::uint16_t height) override {
    return core_->inline_height(width, height);
  }
  void complete_commit() override { core_->complete_commit(); }
  render::RenderResult<render::Size> draw(render::Chunk& chunk) { return core_->draw(chunk); }

  // Callable only on an rvalue, because it leaves the adapter without a core and its other methods
  // would then dereference null.
  std::unique_ptr<RuntimeCore> release() && { return std::move(core_); }

 private:
  std::unique_ptr<RuntimeCore> core_;
};

TuiError loop_error(const render::RenderError& error) { return TuiError::RenderError{error.message()}; }

}  // namespace

TuiResult<std::unique_ptr<RuntimeCore>> run_in_terminal(std::unique_ptr<RuntimeCore> core) {
  // Refused before the terminal is queried or the loop built, since this call blocks its thread
  // until the loop ends.
  if (render::Runtime::inside()) {
    return std::unexpected(loop_error(render::RuntimeCreation{IoError(
        IoError::Kind::Other,
        "Runtime::run is the synchronous terminal entry and was called inside an async runtime; use run_async "
        "instead")}));
  }
  std::expected<render::Size, IoError> size = render::Terminal::standard().size();
  if (!size) return std::unexpected(TuiError(size.error()));
  // Still used after the core has moved into the loop; that works because only the owning pointer
  // moves and the core itself stays in place.
  const RuntimeConfig& config = core->config();
  // max(height - 1, 1) without wrapping below zero.
  const std::uint16_t rows =
      config.append_newline ? static_cast<std::uint16_t>(std::max<std::uint16_t>(size->height, 2) - 1) : size->height;
  // With a height of 24, a trailing newline and a maximum of 10, rows is 23 and limit is 10; a
  // maximum of 40 would give 23.
  const std::uint16_t limit = std::min(config.max_inline_height, rows);

  std::uint16_t inline_rows = limit;
  if (config.inline_mode) {
    // The inline height comes from the core's content, so theme and tree are brought up to date
    // before inline_rows measures them, ahead of the loop's start.
    core->refresh_theme();
    core->rebuild(true);
    inline_rows = core->inline_rows(size->width, limit);
  }

  render::RenderBuilder builder;
  // Inline mode gets only the clamped rows, whereas full screen gets the whole height, without the
  // row taken off for the newline.
  builder.size(size->width, config.inline_mode ? limit : size->height)
      .fps(0)
      // A batch's messages are delivered in one pass of the core.
      .max_events(core::kPassBudget)
      .raw_mode(true)
      .hide_cursor(true)
      .alt_screen(!config.inline_mode)
      .inline_mode(config.inline_mode)
      .append_newline(config.append_newline)
      .mouse_capture(config.mouse_capture)
      .keyboard_enhancement(config.key_releases)
      .focus_events(config.focus_events)
      .exit_key(std::nullopt)
      // The runtime reads its exit key itself; the start's wait ends on it too.
      .quit_keys({.exit_key = config.exit_key.combination(), .application = config.quit_key})
      .clock(config.clock);
  // Passes the configured maximum rather than limit, which was clamped to the terminal's height at
  // this moment.
  if (config.inline_mode) builder.inline_height(config.max_inline_height).erase_inline_on_exit(true);
  if (config.raster) builder.raster_request(*config.raster);

  render::EventLoop<TerminalApp> loop = builder.build_event_loop(TerminalApp(std::move(core)));
  // The viewport keeps at least one line even if the content measures zero rows.
  if (config.inline_mode) loop.set_viewport_lines(std::max<std::uint16_t>(inline_rows, 1));
  render::RenderResult<TerminalApp> ran = std::move(loop).run();
  // Only a run that ends without error gives the core back to the caller; otherwise the result
  // carries the loop's message.
  if (!ran) return std::unexpected(loop_error(ran.error()));
  std::unique_ptr<RuntimeCore> done = std::move(*ran).release();
  done->record_loop_end();
  done->shutdown();
  return done;
}

}  // namespace vantok::tui
