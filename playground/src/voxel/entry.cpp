// The `voxel` subcommand: its argument lists, help, the interactive run with
// an optional input log, and the modes that need no terminal.

#include "voxel/entry.hpp"

#include <string_view>

#include <fmt/format.h>

#include "common/terminal.hpp"
#include "voxel/app.hpp"
#include "voxel/input_log.hpp"
#include "voxel/snapshot.hpp"
#include "voxel/verify.hpp"

namespace vantok::playground::voxel {
namespace {

constexpr std::string_view kUsage =
    "Usage: vantok voxel [--night | --input-log FILE | --headless | --benchmark | --snapshot FILE.svg [--night]]";

// The usage text itself is the error, so a wrong argument list fails with the same line that the
// help prints.
Result usage_error() { return std::unexpected(Error::message(std::string(kUsage))); }

void print_help() {
  fmt::print(
      "VOXEL SANDBOX — first-person 3D block world in terminal cells\n"
      "\n"
      "{}\n"
      "\n"
      "WASD: walk · Arrows / middle drag: look · Space: jump/fly up · F/C: flight/down\n"
      "E / Left click: mine · R / Right click: place · 1-8 / wheel: block · N: day/night\n"
      "Home: spawn · P / Esc: pause · ?: guide · Q / Ctrl+C: quit\n",
      kUsage);
  std::fflush(stdout);
}

// Takes the builder over, runs the app to its end and wraps a runtime error in the Error type that
// the subcommand returns.
Result run_terminal(VoxelBuilder builder) {
  auto ran = build_voxel(std::move(builder)).run();
  if (!ran) return std::unexpected(Error(std::move(ran.error())));
  return {};
}

Result run_interactive(bool night) {
  // Checked before the world is generated, so a run without a suitable terminal ends with the
  // guard's own error.
  if (Result guard = require_interactive_terminal(); !guard) return guard;
  World world = World::generate();
  world.night = night;
  return run_terminal(voxel_builder(std::move(world)));
}

Result run_with_log(const std::string& path) {
  if (Result guard = require_interactive_terminal(); !guard) return guard;
  // The observer moves into the builder, so this second handle on the slot is how a write error
  // gets back here after the run.
  const WriteErrorSlot slot = std::make_shared<std::optional<IoError>>();
  // Opened before the app starts, so a path that cannot be opened is reported without entering the
  // run.
  auto log = InputLog::create(path, slot);
  if (!log) return std::unexpected(Error(std::move(log.error())));
  VoxelBuilder builder = voxel_builder(World::generate()).input_observer(std::move(*log));
  // An error of the run itself comes first; the slot is read only when the run ended normally,
  // which includes the Quit sent after a failed write.
  if (Result ran = run_terminal(std::move(builder)); !ran) return ran;
  if (*slot) return std::unexpected(Error(std::move(**slot)));
  return {};
}

}  // namespace

Result run_voxel(const std::vector<std::string>& args) {
  const auto is = [&args](std::initializer_list<std::string_view> want) {
    // The sizes are compared first, since std::equal with three iterators would read past the end
    // of a shorter want.
    return args.size() == want.size() && std::equal(args.begin(), args.end(), want.begin());
  };
  // Only these two lists get here, so a non-empty one means --night.
  if (is({}) || is({"--night"})) return run_interactive(!args.empty());
  if (is({"-h"}) || is({"--help"})) {
    print_help();
    return {};
  }
  if (is({"--headless"})) return verify_voxel();
  if (is({"--benchmark"})) return benchmark_voxel();
  // The second argument is taken as the path whatever it looks like: --input-log --night logs to a
  // file named --night.
  if (args.size() == 2 && args[0] == "--input-log") return run_with_log(args[1]);
  if (args.size() == 2 && args[0] == "--snapshot") return save_snapshot(args[1], false);
  if (args.size() == 3 && args[0] == "--snapshot" && args[2] == "--night") return save_snapshot(args[1], true);
  return usage_error();
}

}  // namespace vantok::playground::voxel
