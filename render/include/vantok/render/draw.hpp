#pragma once
// The contract of everything a renderer can show: draw yourself into this
// chunk and say how large the drawing is.

#include <concepts>

#include "vantok/render/chunk.hpp"
#include "vantok/render/error.hpp"
#include "vantok/render/geometry.hpp"

namespace vantok::render {

template <class T>
concept Draw = requires(T& drawable, Chunk& chunk) {
  { drawable.draw(chunk) } -> std::convertible_to<RenderResult<Size>>;
};

}  // namespace vantok::render
