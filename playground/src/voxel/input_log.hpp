#pragma once
// The input log of an interactive run: one line per input the runtime hands
// to the app's observer, written straight to the file.

#include <memory>
#include <optional>
#include <string>

#include <vantok/render/io_error.hpp>

#include "voxel/update.hpp"

namespace vantok::playground::voxel {

// The most recent write error, shared between the observer and the entry.
using WriteErrorSlot = std::shared_ptr<std::optional<IoError>>;

// The line an input is logged as, line break included: its debug rendering,
// with control characters escaped so one input is always one line.
std::string input_log_line(const RuntimeInput& input);

// The observer that logs every input before translating it as `map_input`
// does. A failed write is stored in the slot and ends the run with `Quit`.
// Copies share the open file, which closes with the last of them.
class InputLog {
 public:
  // Creates or truncates the file, readable and writable by the owner only.
  static std::expected<InputLog, IoError> create(const std::string& path, WriteErrorSlot slot);

  std::optional<Msg> operator()(const RuntimeInput& input) const;

 private:
  struct File;
  InputLog(std::shared_ptr<File> file, WriteErrorSlot slot) : file_(std::move(file)), slot_(std::move(slot)) {}
  std::shared_ptr<File> file_;
  WriteErrorSlot slot_;
};

}  // namespace vantok::playground::voxel
