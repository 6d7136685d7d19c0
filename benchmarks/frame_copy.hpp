#pragma once
// A headless runtime's frame, drawn by the renderer as the terminal run
// would write it.

#include <cstdint>

#include "vantok/render/buffer.hpp"
#include "vantok/render/chunk.hpp"

struct FrameCopy {
  const vantok::render::Buffer* frame = nullptr;

  vantok::render::RenderResult<vantok::render::Size> draw(vantok::render::Chunk& chunk) const {
    const auto cells = frame->cells();
    for (std::size_t i = 0; i < cells.size(); ++i) {
      if (cells[i].is_continuation()) continue;
      (void)chunk.buffer().set(static_cast<std::uint16_t>(i % frame->width()),
                               static_cast<std::uint16_t>(i / frame->width()), cells[i].content, false);
    }
    return chunk.area().size();
  }
};
