#pragma once
// A drawable that draws what the test asks for, and a sink the test can
// break, for the renderer tests.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "vantok/render/chunk.hpp"
#include "vantok/render/terminal_writer.hpp"

namespace vantok::render::testing {

// Draws whatever the test puts into `paint` (nothing by default).
struct Painter {
  std::function<RenderResult<void>(Chunk&)> paint;
  RenderResult<Size> draw(Chunk& chunk) {
    if (paint) {
      if (auto r = paint(chunk); !r) return std::unexpected(r.error());
    }
    return chunk.area().size();
  }
};

// Paints one text per row from the top.
inline std::function<RenderResult<void>(Chunk&)> rows(std::vector<std::string> lines, Style style = {}) {
  return [lines = std::move(lines), style](Chunk& chunk) -> RenderResult<void> {
    for (std::size_t y = 0; y < lines.size(); ++y) {
      if (auto r = chunk.set_string(0, static_cast<std::uint16_t>(y), lines[y], style); !r) return r;
    }
    return {};
  };
}

// What a `ControlledSink` received, and how it fails: while `fail_with`
// holds an errno, writes fail with it once `budget` bytes (when given) went
// through; with `fail_once` only the first failing write fails.
struct SinkControl {
  std::string received;
  std::optional<int> fail_with;
  bool fail_once = false;
  std::optional<std::size_t> budget;
  int flushes = 0;
};

class ControlledSink : public OutputSink {
 public:
  explicit ControlledSink(SinkControl& control) : control_(control) {}
  IoResult write_all(std::string_view bytes) override {
    if (control_.fail_with) {
      const std::size_t allowed = std::min(bytes.size(), control_.budget.value_or(0));
      control_.received.append(bytes.substr(0, allowed));
      if (control_.budget) *control_.budget -= allowed;
      if (allowed < bytes.size()) {
        const int code = *control_.fail_with;
        if (control_.fail_once) control_.fail_with.reset();
        return std::unexpected(IoError::from_os(code));
      }
      return {};
    }
    control_.received.append(bytes);
    return {};
  }
  IoResult flush() override {
    ++control_.flushes;
    return {};
  }

 private:
  SinkControl& control_;
};

}  // namespace vantok::render::testing
