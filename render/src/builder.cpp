/*
 * Logs at info level the settings a RenderBuilder builds a render or an event loop with, leaving
 * the builder unchanged.
 */
#include "vantok/render/log.hpp"
#include "vantok/render/render_builder.hpp"

namespace vantok::render {
namespace {

constexpr log::Target kBuilderTarget{"render::builder", "vantok_render::builder"};

}  // namespace

void RenderBuilder::log_render_build() const {
  log::info(kBuilderTarget, "building render: size={}x{}, pos=({},{}), inline={}, clear={}, alt_screen={}",
            size_.width, size_.height, pos_.x, pos_.y, inline_, clear_, alt_screen_);
}

void RenderBuilder::log_event_loop_build() const {
  // Tested first so that the fps text is not built when info logging is off. An fps of 60 reads
  // Some(60), an unset one None.
  if (!log::enabled(log::Level::Info)) return;
  const std::string fps = fps_ ? fmt::format("Some({})", *fps_) : std::string("None");
  log::info(kBuilderTarget, "building event loop: fps={}, max_events={}, raw_mode={}, hide_cursor={}", fps,
            max_events_, raw_mode_, hide_cursor_);
}

}  // namespace vantok::render
