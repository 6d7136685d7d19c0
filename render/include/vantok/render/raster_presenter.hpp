#pragma once
// A renderer's raster output: decides whether raster cells may be shown with
// the terminal's graphics protocol and turns them into a per-frame plan that
// the renderer writes and then commits.
//
// Per frame: validate_inline (inline renderers without appended newlines),
// prepare, begin_write, write the plan's output with the cells, commit. A plan
// whose writing failed is dropped without commit; the next frame recovers.

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <variant>

#include "vantok/render/buffer.hpp"
#include "vantok/render/io_error.hpp"
#include "vantok/render/kitty_presenter.hpp"
#include "vantok/render/sixel_presenter.hpp"
#include "vantok/render/terminal_probe.hpp"

namespace vantok::render {

// Which terminal set-ups may show raster content.
enum class RasterMode : std::uint8_t { Fullscreen = 0, Inline = 1, Explicit = 2 };

// The render builder's raster option.
struct RasterRequest {
  struct Explicit {
    RasterCapabilities capabilities;
  };
  struct Auto {
    RasterBackend backend = RasterBackend::Auto;
  };
  struct FullscreenSession {
    RasterSupport support;
  };
  struct InlineSession {
    RasterSupport support;
  };
  std::variant<Explicit, Auto, FullscreenSession, InlineSession> value;

  static RasterRequest explicit_output(RasterCapabilities caps) { return {Explicit{caps}}; }
  static RasterRequest automatic(RasterBackend backend) { return {Auto{backend}}; }
  static RasterRequest fullscreen_session(RasterSupport support) { return {FullscreenSession{support}}; }
  static RasterRequest inline_session(RasterSupport support) { return {InlineSession{support}}; }
};

// One frame's raster output: none, a Sixel plan or a Kitty plan.
class RasterPlan {
 public:
  RasterPlan() = default;
  explicit RasterPlan(SixelPlan plan) : content_(std::move(plan)) {}
  explicit RasterPlan(KittyPlan plan) : content_(std::move(plan)) {}

  bool is_none() const { return std::holds_alternative<std::monostate>(content_); }
  const SixelPlan* sixel() const { return std::get_if<SixelPlan>(&content_); }
  const KittyPlan* kitty() const { return std::get_if<KittyPlan>(&content_); }

  bool has_raster() const;
  bool raster_active() const;
  bool erase() const;
  // Any of the three flags.
  bool flagged() const { return has_raster() || raster_active() || erase(); }
  // A Sixel plan with a tile or a Kitty plan with bytes.
  bool has_output() const;
  // Lines the raster output needs below the drawn lines (Sixel padding).
  std::uint16_t padding_lines() const;
  // The cell pixel size for the buffer's raster-aware change iteration.
  std::optional<CellPixelSize> change_parameter() const;
  std::span<const SixelTile> sixel_tiles() const;
  std::span<const std::uint8_t> kitty_output() const;

  // False only for a Sixel plan at a buffer cell whose slot holds a fragment:
  // the image covers it and its text must not be written.
  bool allows_text(const Buffer& buffer, std::uint16_t x, std::uint16_t y) const;

 private:
  friend class RasterPresenter;
  std::variant<std::monostate, SixelPlan, KittyPlan> content_;
};

// The probe the automatic resolution runs; replaceable for tests.
using RasterProbe = std::function<std::expected<RasterSupport, IoError>(
    RasterBackend, std::optional<CellPixels>, std::chrono::nanoseconds)>;

inline constexpr std::chrono::milliseconds kRasterProbeTimeout{500};

class RasterPresenter {
 public:
  static RasterPresenter from_request(const RasterRequest& request, bool alt_screen);

  // Settles an Auto presenter through the capability probe, which asks the
  // `start` questions along; other presenters are left as they are.
  std::expected<void, IoError> resolve(bool inline_mode, bool append_newline, StartQueries start = {});
  std::expected<void, IoError> resolve(bool inline_mode, bool append_newline, const RasterProbe& probe);

  // Padding rows an inline frame needs (Sixel), else 0.
  std::expected<std::uint16_t, IoError> validate_inline(const Buffer& buffer) const;
  // The frame's plan; frames without raster content are prepared too, so that
  // images of earlier frames can be removed.
  std::expected<RasterPlan, IoError> prepare(const Buffer& buffer, std::uint16_t column_origin,
                                             std::uint16_t row_origin, bool inline_mode,
                                             std::uint16_t viewport_rows, bool append_newline,
                                             bool viewport_shrank);
  void begin_write(const RasterPlan& plan);
  void commit(RasterPlan plan);
  bool has_unfinished_output() const;
  // After inline lines were committed to the scrollback.
  void reset_after_commit();
  // Deletes the Kitty images of this presenter; success for other kinds.
  std::expected<void, IoError> clear_kitty_images(const ByteSink& sink);
  void clear_kitty_images(std::vector<std::uint8_t>& out);

  void set_alt_screen(bool on) { alt_screen_ = on; }
  bool alt_screen() const { return alt_screen_; }
  RasterMode mode() const { return mode_; }
  CellPixels cell_pixels() const { return cell_pixels_; }

  bool is_auto() const { return std::holds_alternative<AutoState>(state_); }
  bool is_unavailable() const { return std::holds_alternative<UnavailableState>(state_); }
  SixelPresenter* sixel() { return std::get_if<SixelPresenter>(&state_); }
  const SixelPresenter* sixel() const { return std::get_if<SixelPresenter>(&state_); }
  KittyPresenter* kitty() { return std::get_if<KittyPresenter>(&state_); }
  const KittyPresenter* kitty() const { return std::get_if<KittyPresenter>(&state_); }
  // The error an Unavailable presenter reports, as an Unsupported error.
  std::optional<IoError> unavailable_error() const;

 private:
  struct AutoState {
    RasterBackend backend;
  };
  struct UnavailableState {
    std::shared_ptr<const ErrorSource> error;
  };
  using State = std::variant<SixelPresenter, KittyPresenter, AutoState, UnavailableState>;

  RasterPresenter(State state, CellPixels cell, RasterMode mode, bool alt_screen)
      : state_(std::move(state)), cell_pixels_(cell), mode_(mode), alt_screen_(alt_screen) {}
  std::expected<void, IoError> check_policy(bool inline_mode, bool append_newline) const;

  State state_;
  CellPixels cell_pixels_;
  RasterMode mode_;
  bool alt_screen_;
};

}  // namespace vantok::render
