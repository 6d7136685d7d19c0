#pragma once
// One frame through the Kitty presenter as a terminal run sends it: planned,
// written and committed, so that the next frame is planned against it.

#include <cstddef>
#include <optional>
#include <utility>

#include "vantok/render/buffer.hpp"
#include "vantok/render/kitty_presenter.hpp"

namespace vantok::bench {

// The bytes the frame of `buffer` sends; none when the presenter cannot plan it.
inline std::optional<std::size_t> kitty_frame(render::KittyPresenter& presenter, const render::Buffer& buffer,
                                              render::CellPixels cell) {
  auto plan = presenter.prepare(buffer, cell, 0, 0, false, 1);
  if (!plan) return std::nullopt;
  const std::size_t bytes = plan->output.size();
  presenter.begin_write(*plan);
  presenter.commit(std::move(*plan));
  return bytes;
}

}  // namespace vantok::bench
