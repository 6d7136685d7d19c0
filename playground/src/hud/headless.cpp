/*
 * Drives the HUD's runtime through a fixed script and compares the drawn frame and the injected
 * text with what each stage should give. post sends a message and steps, so the frame read next
 * already shows its effect, and the receiving end of the channel takes the place of the shell. The
 * stages build on each other: the command must start before it can finish, and the cd line must be
 * received before the macro's. A mismatch panics, while a failed step is returned as an error.
 */
#include "hud/headless.hpp"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "common/frame_text.hpp"
#include "hud/cd_command.hpp"
#include "hud/runtime.hpp"
#include "hud/view.hpp"
#include "vantok/render/panic.hpp"
#include "vantok/render/text.hpp"

namespace vantok::playground::hud {
namespace {

using M = HudMessage;

constexpr std::string_view kVerdict =
    "HUD headless verified: files tree + cd injection, shell status timer, tasks checklist, and quick macros.";

render::RenderResult<void> post(HudRuntime& runtime, M::Variant message) {
  return tui::send_and_step(runtime, M{std::move(message)});
}

std::string frame_text(const HudRuntime& runtime) { return row_text(runtime.frame().cells()); }

void require_on_frame(const HudRuntime& runtime, std::string_view text) {
  if (frame_text(runtime).find(text) == std::string::npos) {
    panic("assertion failed: text.contains({})", render::text::escape_debug(text));
  }
}

void require_off_frame(const HudRuntime& runtime, std::string_view text) {
  if (frame_text(runtime).find(text) != std::string::npos) {
    panic("assertion failed: !text.contains({})", render::text::escape_debug(text));
  }
}

// The start of a label as a row of the HUD shows it, even when cut short.
std::string hud_label_start(std::string_view label) {
  // A label over eight characters comes back as seven and an ellipsis, which is then cut off:
  // "cargo test" gives "cargo t". The result stays a prefix of the label, so it matches a row
  // whether or not the view shortened it.
  std::string start = truncate_chars(label, 8);
  if (start.ends_with("…")) start.resize(start.size() - std::string_view("…").size());
  return start;
}

// A checklist row as drawn: its box, then the start of its label.
std::string task_row(std::string_view label, bool done) {
  return fmt::format("[{}] {}", done ? "x" : " ", hud_label_start(label));
}

}  // namespace

Result run_headless(const Options& options, std::string root, std::string shell) {
  const tui::ManualClock clock;
  auto [injection, injected] = render::make_channel<std::string>();
  // Both strings are moved into the runtime below; these copies are for building the expected cd
  // line later.
  const std::string root_path = root;
  const std::string shell_name = shell;
  HudRuntime runtime =
      build_hud_runtime(HudState(std::move(root), options.tab, options.todo), std::move(injection), std::move(shell), clock);

  // A lambda, so that each failed step can return early and be turned into an Error in one place.
  const auto run = [&]() -> render::RenderResult<void> {
    if (auto stepped = runtime.step(); !stepped) return std::unexpected(std::move(stepped.error()));
    // The tree shows the working directory as its folded root.
    if (runtime.state().tab == HudTab::Files) require_on_frame(runtime, "+ " + hud_label_start(node_label(runtime.state().nodes[0])));
    if (auto r = post(runtime, M::CommandStarted{"cargo test"}); !r) return r;
    // Time moves only here, which makes the drawn duration exact: 300 ms shows as 0.3s, and still
    // does after the command finishes. The state and the runtime hold copies of this clock, so the
    // check relies on copies sharing their time.
    clock.advance(std::chrono::milliseconds(300));
    if (auto stepped = runtime.step(); !stepped) return std::unexpected(std::move(stepped.error()));
    require_on_frame(runtime, " cargo test  0.3s");
    if (auto r = post(runtime, M::CommandFinished{0}); !r) return r;
    require_on_frame(runtime, "✔ cargo test  0.3s");

    if (auto r = post(runtime, M::CdSelected{}); !r) return r;
    // try_recv is enough because the step inside post has already handled the message; nothing
    // needs waiting for.
    const std::optional<std::string> cd = injected.try_recv();
    if (!cd) panic("cd command must be sent");
    if (cd->empty()) panic("assertion failed: !injected.is_empty()");
    // A refusal from cd_command fails the check too, and is tested first so that the line is read
    // only when there is one.
    if (const auto expected = cd_command(root_path, shell_name); !expected || *cd != *expected) {
      panic("assertion `left == right` failed: the cd line of the working directory\n  left: {}\n right: {}",
            render::text::escape_debug(*cd), render::text::escape_debug(expected.value_or("")));
    }

    // The checklist of the given labels (or the default ones): every shown
    // one drawn as an open box, the first ticked, then cleared away.
    if (auto r = post(runtime, M::SelectTab{HudTab::Tasks}); !r) return r;
    // A copy, so the original order stays at hand while the messages below change the state. When
    // no labels were given, these are the state's defaults.
    const std::vector<std::string> labels = runtime.state().task_labels;
    const std::size_t count = labels.size();
    // Only the first kShownTasks rows are expected on the frame; longer lists are checked through
    // the count.
    for (std::size_t i = 0; i < std::min(count, kShownTasks); ++i) require_on_frame(runtime, task_row(labels[i], false));
    // The tab's count as drawn: done of all.
    require_on_frame(runtime, fmt::format("Tasks 0/{}", count));
    if (auto r = post(runtime, M::SetTaskDone{0, true}); !r) return r;
    require_on_frame(runtime, fmt::format("Tasks 1/{}", count));
    require_on_frame(runtime, task_row(labels[0], true));
    if (auto r = post(runtime, M::ClearDone{}); !r) return r;
    require_on_frame(runtime, fmt::format("Tasks 0/{}", count - 1));
    const std::vector<HudTask>& tasks = runtime.state().tasks;
    // The model must agree with the drawing: of three tasks, two remain and neither is done.
    if (tasks.size() != count - 1 || std::ranges::any_of(tasks, [](const HudTask& t) { return t.done; })) {
      panic("assertion failed: state.tasks.len() == {} && state.tasks.iter().all(|task| !task.done)", count - 1);
    }
    // The checklist as drawn: the cleared item gone, the next ones shown.
    require_off_frame(runtime, "[x] ");
    // With the first item gone the rest move up one row, so one more label comes into view. If
    // four rows are shown and there are six labels, indices 1 to 4 are checked.
    for (std::size_t i = 1; i < std::min(count, kShownTasks + 1); ++i) require_on_frame(runtime, task_row(labels[i], false));
    if (count == 1) require_on_frame(runtime, "All clear! Nice work.");

    if (auto r = post(runtime, M::SelectTab{HudTab::Quick}); !r) return r;
    if (auto r = post(runtime, M::RunMacro{"yes", "yes, continue\r"}); !r) return r;
    // The flash shows the macro's label with its » mark, which the message itself does not carry.
    require_on_frame(runtime, "✓ Sent: » yes, continue");
    const std::optional<std::string> macro = injected.try_recv();
    if (!macro) panic("quick macro must be sent");
    // The text must arrive byte for byte, with the carriage return that submits it.
    if (*macro != "yes, continue\r") {
      panic("assertion `left == right` failed\n  left: {}\n right: {}", render::text::escape_debug(*macro),
            render::text::escape_debug("yes, continue\r"));
    }
    require_on_frame(runtime, "vantok HUD");
    return {};
  };
  if (render::RenderResult<void> checked = run(); !checked) return std::unexpected(Error(std::move(checked.error())));
  fmt::print("{}\n", kVerdict);
  return {};
}

}  // namespace vantok::playground::hud
