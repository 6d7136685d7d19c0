#pragma once
// The doctor's headless self-check: the report of a fixed profile line by
// line, and the lab drawn at every pattern and size, read back from the
// buffer. A failed check stops the program with the condition that failed.

#include <functional>
#include <string>

#include "doctor/profile.hpp"
#include "common/error.hpp"
#include "vantok/render/buffer.hpp"

namespace vantok::playground::doctor {

// Where tests break the features the check stands for; the defaults change
// nothing.
struct HeadlessSeams {
  // Produces the report in place of `doctor_report`.
  std::function<std::string(const TerminalProfile&)> report;
  // Alters the lab's buffer after each draw.
  std::function<void(render::Buffer&)> frame;
};

Result run_headless_check(const HeadlessSeams& seams = {});

}  // namespace vantok::playground::doctor
