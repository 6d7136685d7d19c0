#pragma once
// The menu or bubble as terminal text: a renderer made for exactly the box's
// rect draws it once.

#include <expected>
#include <string>
#include <utility>

#include "vantok/render/io_error.hpp"
#include "vantok/render/render_builder.hpp"
#include "vantok/render/renderer.hpp"
#include "vantok/render/terminal_writer.hpp"

namespace vantok::playground::wavelorn_pet {

template <class Box>
std::expected<void, IoError> render_box_text(const Box& box, std::string& out) {
  auto renderer = render::RenderBuilder()
                      .size(box.width, box.height)
                      .pos(box.x, box.y)
                      .build_render(box, render::TerminalWriter(out));
  if (auto rendered = renderer.render(); !rendered) return std::unexpected(std::move(rendered.error()));
  return {};
}

}  // namespace vantok::playground::wavelorn_pet
