/*
 * Routes each frame's raster work to a Sixel or a Kitty presenter, one of which the state holds
 * once the choice is made. A request either fixes that choice or leaves it pending until resolve
 * probes the terminal. For each frame, prepare checks the policy and builds a plan, begin_write
 * marks its output as under way, and commit hands the plan back to the presenter that made it.
 * While the choice is pending or has failed, frames with raster content are refused and others get
 * an empty plan.
 */
#include "vantok/render/raster_presenter.hpp"

#include <utility>

namespace vantok::render {
namespace {

constexpr std::string_view kFullscreenInline =
    "fullscreen snapshots do not support inline output; use an inline raster session";
constexpr std::string_view kFullscreenNeedsAltScreen =
    "native fullscreen graphics require an alternate screen without appended newlines";
constexpr std::string_view kInlineNeedsInline = "inline graphics require inline mode without appended newlines";
constexpr std::string_view kAutoUnresolved =
    "custom writers require a verified raster_session or explicit raster_output";

IoError raster_unsupported(std::string_view message) {
  return IoError::unsupported(std::string(message));
}

// Keeps a probe's error so that every refused frame can hand it out.
class StoredError final : public ErrorSource {
 public:
  explicit StoredError(IoError error) : error_(std::move(error)) {}
  std::string message() const override { return error_.message(); }
  std::string debug() const override { return error_.debug(); }

 private:
  IoError error_;
};

// Exactly one of the third and fourth values is true: fullscreen gives {cell, true, true, false,
// true}, inline {cell, true, false, true, true}.
RasterCapabilities session_capabilities(CellPixels cell, bool fullscreen) {
  return {cell, true, fullscreen, !fullscreen, true};
}

// Wider than the buffer's own test: a layer with nothing but a composition counts too, so such a
// frame also goes through the policy check.
bool has_raster_content(const Buffer& buffer) {
  return buffer.has_raster_content() || buffer.raster_layer().composition;
}

}  // namespace

// A plan holds Sixel content, Kitty content or neither; an empty one answers false here and in the
// queries below.
bool RasterPlan::has_raster() const {
  if (const auto* s = sixel()) return s->has_raster;
  if (const auto* k = kitty()) return k->has_raster;
  return false;
}

bool RasterPlan::raster_active() const {
  if (const auto* s = sixel()) return s->raster_active;
  if (const auto* k = kitty()) return k->raster_active;
  return false;
}

// False for Kitty, whose plan carries its image deletions inside its output bytes.
bool RasterPlan::erase() const {
  const auto* s = sixel();
  return s != nullptr && s->erase;
}

// Can be true for a Kitty plan without raster: a frame that drops the last picture still has
// delete commands to send.
bool RasterPlan::has_output() const {
  if (const auto* s = sixel()) return !s->tiles.empty();
  if (const auto* k = kitty()) return !k->output.empty();
  return false;
}

std::uint16_t RasterPlan::padding_lines() const {
  const auto* s = sixel();
  return s != nullptr ? s->padding_lines : 0;
}

std::optional<CellPixelSize> RasterPlan::change_parameter() const {
  const auto* s = sixel();
  return s != nullptr ? s->change_parameter : std::nullopt;
}

// The span points into this plan, so it must not outlive the plan.
std::span<const SixelTile> RasterPlan::sixel_tiles() const {
  const auto* s = sixel();
  return s != nullptr ? std::span<const SixelTile>(s->tiles) : std::span<const SixelTile>();
}

std::span<const std::uint8_t> RasterPlan::kitty_output() const {
  const auto* k = kitty();
  return k != nullptr ? std::span<const std::uint8_t>(k->output) : std::span<const std::uint8_t>();
}

// Only a Sixel plan keeps text out of cells that a raster covers; with Kitty or an empty plan
// every cell may take text.
bool RasterPlan::allows_text(const Buffer& buffer, std::uint16_t x, std::uint16_t y) const {
  return sixel() == nullptr || buffer.raster_at(x, y) == nullptr;
}

RasterPresenter RasterPresenter::from_request(const RasterRequest& request, bool alt_screen) {
  struct Make {
    bool alt_screen;
    RasterPresenter operator()(const RasterRequest::Explicit& r) const {
      return {SixelPresenter(r.capabilities, alt_screen), r.capabilities.cell_pixels.value_or(CellPixels{}),
              RasterMode::Explicit, alt_screen};
    }
    RasterPresenter operator()(const RasterRequest::Auto& r) const {
      // Mode and cell size are provisional: a successful resolve replaces both, and until then
      // check_policy refuses before it looks at the mode.
      return {AutoState{r.backend}, CellPixels{}, RasterMode::Explicit, alt_screen};
    }
    RasterPresenter operator()(const RasterRequest::FullscreenSession& r) const {
      return session(r.support, RasterMode::Fullscreen);
    }
    RasterPresenter operator()(const RasterRequest::InlineSession& r) const {
      return session(r.support, RasterMode::Inline);
    }
    RasterPresenter session(const RasterSupport& support, RasterMode mode) const {
      if (support.kind == RasterSupport::Kind::Kitty) {
        // Assigned rather than handed to the constructor: g++ 12 reads the
        // moved-from variant's destructor as using an unset pointer.
        RasterPresenter presenter{AutoState{RasterBackend::Auto}, support.cell_pixels, mode, alt_screen};
        presenter.state_ = KittyPresenter();
        return presenter;
      }
      return {SixelPresenter(session_capabilities(support.cell_pixels, mode == RasterMode::Fullscreen), alt_screen),
              support.cell_pixels, mode, alt_screen};
    }
  };
  return std::visit(Make{alt_screen}, request.value);
}

std::expected<void, IoError> RasterPresenter::resolve(bool inline_mode, bool append_newline, StartQueries start) {
  return resolve(inline_mode, append_newline,
                 [start](RasterBackend backend, std::optional<CellPixels> cell, std::chrono::nanoseconds timeout) {
                   return RasterCapabilities::probe(backend, cell, timeout, start);
                 });
}

// Acts only on a pending choice, so calling it again once a presenter is chosen, or after a stored
// failure, does nothing and does not probe.
std::expected<void, IoError> RasterPresenter::resolve(bool inline_mode, bool append_newline,
                                                      const RasterProbe& probe) {
  const auto* pending = std::get_if<AutoState>(&state_);
  if (pending == nullptr) return {};
  if (inline_mode) return std::unexpected(raster_unsupported(kFullscreenInline));
  if (append_newline || !alt_screen_) return std::unexpected(raster_unsupported(kFullscreenNeedsAltScreen));
  const RasterBackend backend = pending->backend;
  auto found = probe(backend, std::nullopt, kRasterProbeTimeout);
  if (!found) {
    // An explicitly requested backend reports its failure and stays pending, so the next call
    // probes again. With Auto the error is stored and the call succeeds: frames without raster can
    // go on, and prepare returns the error for those with raster.
    if (backend != RasterBackend::Auto) return std::unexpected(found.error());
    state_ = UnavailableState{std::make_shared<StoredError>(found.error())};
    return {};
  }
  cell_pixels_ = found->cell_pixels;
  mode_ = RasterMode::Fullscreen;
  if (found->kind == RasterSupport::Kind::Kitty) {
    state_ = KittyPresenter();
  } else {
    state_ = SixelPresenter(session_capabilities(found->cell_pixels, true), alt_screen_);
  }
  return {};
}

std::optional<IoError> RasterPresenter::unavailable_error() const {
  const auto* unavailable = std::get_if<UnavailableState>(&state_);
  if (unavailable == nullptr) return std::nullopt;
  // The kind becomes Unsupported whatever the probe reported; the probe's own error stays inside
  // as the source.
  return IoError::wrap(IoError::Kind::Unsupported, unavailable->error);
}

std::expected<std::uint16_t, IoError> RasterPresenter::validate_inline(const Buffer& buffer) const {
  const SixelPresenter* sixel_state = sixel();
  // Without raster content neither a pending choice nor a failed probe matters, but a Sixel
  // presenter is still asked; the rest answer 0.
  if (!has_raster_content(buffer)) return sixel_state != nullptr ? sixel_state->validate_inline(buffer) : 0;
  if (is_auto()) return std::unexpected(raster_unsupported(kAutoUnresolved));
  if (auto error = unavailable_error()) return std::unexpected(*error);
  if (mode_ == RasterMode::Fullscreen) return std::unexpected(raster_unsupported(kFullscreenInline));
  return sixel_state != nullptr ? sixel_state->validate_inline(buffer) : 0;
}

std::expected<void, IoError> RasterPresenter::check_policy(bool inline_mode, bool append_newline) const {
  // These two checks must precede the switch: a pending or unavailable presenter still has mode
  // Explicit, which the switch lets through.
  if (is_auto()) return std::unexpected(raster_unsupported(kAutoUnresolved));
  if (auto error = unavailable_error()) return std::unexpected(*error);
  switch (mode_) {
    case RasterMode::Fullscreen:
      if (inline_mode) return std::unexpected(raster_unsupported(kFullscreenInline));
      if (append_newline || !alt_screen_) return std::unexpected(raster_unsupported(kFullscreenNeedsAltScreen));
      break;
    case RasterMode::Inline:
      if (append_newline || !inline_mode) return std::unexpected(raster_unsupported(kInlineNeedsInline));
      break;
    case RasterMode::Explicit:
      break;
  }
  return {};
}

std::expected<RasterPlan, IoError> RasterPresenter::prepare(const Buffer& buffer, std::uint16_t column_origin,
                                                            std::uint16_t row_origin, bool inline_mode,
                                                            std::uint16_t viewport_rows, bool append_newline,
                                                            bool viewport_shrank) {
  // Checked before either presenter is touched, so a refused frame changes no presenter state.
  if (has_raster_content(buffer)) {
    if (auto allowed = check_policy(inline_mode, append_newline); !allowed) {
      return std::unexpected(allowed.error());
    }
  }
  if (SixelPresenter* sixel_state = sixel()) {
    // Passed on before every plan, so the Sixel presenter works with the current value.
    sixel_state->set_alternate_screen(alt_screen_);
    auto plan = sixel_state->prepare(buffer, column_origin, row_origin, inline_mode, append_newline, viewport_shrank);
    if (!plan) return std::unexpected(plan.error());
    return RasterPlan(std::move(*plan));
  }
  // Runs for frames without raster too, since that is how images of the previous frame get
  // deleted. Preparing leaves the Kitty presenter unchanged; begin_write and commit update it.
  if (const KittyPresenter* kitty_state = kitty()) {
    auto plan = kitty_state->prepare(buffer, cell_pixels_, column_origin, row_origin, inline_mode, viewport_rows);
    if (!plan) return std::unexpected(plan.error());
    return RasterPlan(std::move(*plan));
  }
  // Reached while the choice is pending or unavailable, and then only for frames without raster
  // content.
  return RasterPlan();
}

// Belongs before the plan's first byte goes out: if the write is cut off, Kitty's mark makes the
// next frame send every tile again and tells a clear which ids may exist.
void RasterPresenter::begin_write(const RasterPlan& plan) {
  if (KittyPresenter* kitty_state = kitty()) {
    if (const KittyPlan* kitty_plan = plan.kitty()) kitty_state->begin_write(*kitty_plan);
  } else if (SixelPresenter* sixel_state = sixel()) {
    if (plan.flagged()) sixel_state->mark_output_in_progress();
  }
}

// Call it once the output is written: the presenter then takes the plan's state as what the
// terminal holds. A plan of the other kind, or an empty one, is ignored.
void RasterPresenter::commit(RasterPlan plan) {
  if (SixelPresenter* sixel_state = sixel()) {
    if (auto* sixel_plan = std::get_if<SixelPlan>(&plan.content_)) sixel_state->accept(std::move(*sixel_plan));
  } else if (KittyPresenter* kitty_state = kitty()) {
    if (auto* kitty_plan = std::get_if<KittyPlan>(&plan.content_)) kitty_state->commit(std::move(*kitty_plan));
  }
}

bool RasterPresenter::has_unfinished_output() const {
  if (const KittyPresenter* kitty_state = kitty()) return kitty_state->has_in_flight();
  if (const SixelPresenter* sixel_state = sixel()) return sixel_state->output_in_progress();
  return false;
}

// Kitty's reset forgets ids, placements and pixels but keeps the mark of unfinished output, which
// commit removes; hence the order in the name.
void RasterPresenter::reset_after_commit() {
  if (KittyPresenter* kitty_state = kitty()) kitty_state->reset();
  if (SixelPresenter* sixel_state = sixel()) sixel_state->reset();
}

// If the sink fails, the Kitty presenter keeps its ids, so another call deletes them all again.
// Without Kitty nothing is written and the call succeeds.
std::expected<void, IoError> RasterPresenter::clear_kitty_images(const ByteSink& sink) {
  if (KittyPresenter* kitty_state = kitty()) return kitty_state->clear(sink);
  return {};
}

// Here the presenter forgets its images as soon as the commands are appended, so the caller must
// get `out` to the terminal.
void RasterPresenter::clear_kitty_images(std::vector<std::uint8_t>& out) {
  if (KittyPresenter* kitty_state = kitty()) kitty_state->clear(out);
}

}  // namespace vantok::render
