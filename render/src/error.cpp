/*
 * Turns a RenderError into text or into an I/O error. The error is a variant, and each conversion
 * visits it with one lambda per case: message() gives a sentence for people, debug() a dump of the
 * fields. Cases that carry an IoError use its text and expose it through source(), by which
 * into_io_error() chooses between handing that error out and wrapping the whole.
 */
#include "vantok/render/error.hpp"

#include <fmt/format.h>

namespace vantok::render {
namespace {

// Merges the call operators of several lambdas into one overload set, so std::visit picks the
// handler by the type held.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// Lets an I/O error own a RenderError as its inner error.
class RenderErrorSource final : public ErrorSource {
 public:
  explicit RenderErrorSource(RenderError e) : error_(std::move(e)) {}
  std::string message() const override { return error_.message(); }
  std::string debug() const override { return error_.debug(); }

 private:
  RenderError error_;
};

}  // namespace

// There is no catch-all lambda here or in debug(), so a new variant case fails to compile until it
// gets its own text.
std::string RenderError::message() const {
  return std::visit(
      Overloaded{
          [](const OutOfBounds& e) {
            // Position (80, 3) in an 80×24 buffer gives "Out of bounds: position (80, 3) exceeds
            // buffer size (80×24)".
            return fmt::format("Out of bounds: position ({}, {}) exceeds buffer size ({}×{})", e.pos.x, e.pos.y,
                               e.bounds.width, e.bounds.height);
          },
          [](const PositionOccupied& e) {
            return fmt::format("Position occupied: ({}, {}) is already occupied by a wide character", e.pos.x,
                               e.pos.y);
          },
          [](const InvalidArea& e) {
            return fmt::format("Invalid area: area size ({}×{}) exceeds buffer size ({}×{})", e.area_size.width,
                               e.area_size.height, e.buffer_size.width, e.buffer_size.height);
          },
          [](const InvalidShrink& e) {
            return fmt::format("Invalid shrink: shrink amount ({}×{}) exceeds current size ({}×{})",
                               e.shrink_total.width, e.shrink_total.height, e.current_size.width,
                               e.current_size.height);
          },
          [](const ContentTooWide& e) {
            return fmt::format("Content too wide: width {} at x={} exceeds available width {}", e.content_width, e.x,
                               e.available_width);
          },
          [](const TerminalSetup& e) { return fmt::format("Terminal setup failed: {}", e.error.message()); },
          [](const TerminalCleanup& e) { return fmt::format("Terminal cleanup failed: {}", e.error.message()); },
          [](const RuntimeCreation& e) {
            return fmt::format("Failed to create the async runtime: {}", e.error.message());
          },
          [](const Io& e) { return fmt::format("IO error: {}", e.error.message()); },
      },
      value_);
}

// Doubled braces in the format strings print as single ones, as in "ContentTooWide {
// content_width: 12, available_width: 10, x: 5 }".
std::string RenderError::debug() const {
  return std::visit(
      Overloaded{
          [](const OutOfBounds& e) { return fmt::format("OutOfBounds {{ pos: {}, bounds: {} }}", e.pos, e.bounds); },
          [](const PositionOccupied& e) { return fmt::format("PositionOccupied {{ pos: {} }}", e.pos); },
          [](const InvalidArea& e) {
            return fmt::format("InvalidArea {{ area_size: {}, buffer_size: {} }}", e.area_size, e.buffer_size);
          },
          [](const InvalidShrink& e) {
            return fmt::format("InvalidShrink {{ current_size: {}, shrink_total: {} }}", e.current_size,
                               e.shrink_total);
          },
          [](const ContentTooWide& e) {
            return fmt::format("ContentTooWide {{ content_width: {}, available_width: {}, x: {} }}", e.content_width,
                               e.available_width, e.x);
          },
          [](const TerminalSetup& e) { return fmt::format("TerminalSetup({})", e.error.debug()); },
          [](const TerminalCleanup& e) { return fmt::format("TerminalCleanup({})", e.error.debug()); },
          [](const RuntimeCreation& e) { return fmt::format("RuntimeCreation({})", e.error.debug()); },
          [](const Io& e) { return fmt::format("Io({})", e.error.debug()); },
      },
      value_);
}

// The pointer leads into value_ and is valid only while this object lives unchanged. Return types
// are spelled out because std::visit needs the same type from every lambda, and a bare nullptr
// would deduce another. The last lambda takes the cases not named before it, so a new case holding
// an IoError compiles but yields null until it is listed.
const IoError* RenderError::source() const {
  return std::visit(Overloaded{
                        [](const TerminalSetup& e) -> const IoError* { return &e.error; },
                        [](const TerminalCleanup& e) -> const IoError* { return &e.error; },
                        [](const RuntimeCreation& e) -> const IoError* { return &e.error; },
                        [](const Io& e) -> const IoError* { return &e.error; },
                        [](const auto&) -> const IoError* { return nullptr; },
                    },
                    value_);
}

IoError RenderError::into_io_error() && {
  // The && qualifier means the caller gives this object up, so its inner error can be moved out;
  // the case's own prefix, such as "IO error:", is lost.
  if (const IoError* inner = source()) return std::move(*const_cast<IoError*>(inner));
  return IoError::wrap(IoError::Kind::Other, std::make_shared<RenderErrorSource>(std::move(*this)));
}

}  // namespace vantok::render
