/*
 * Applies one message at a time to the HUD's model. hud_update visits the message with an Apply
 * that holds references to the state, the injection channel and the update context, so effects
 * land directly in the caller's objects. Tree messages carry node ids as text, which parse_node_id
 * turns into arena indices. Lines for the shell leave through the channel; the busy flag follows
 * the shell's own messages and holds back cd lines while it is set.
 */
#include "hud/update.hpp"

#include <algorithm>
#include <charconv>
#include <utility>

#include "hud/cd_command.hpp"
#include "vantok/tui/runtime/command.hpp"

namespace vantok::playground::hud {
namespace {

// One overload per message; each applies the message's effect.
struct Apply {
  const InjectionSender& injection;
  std::string_view shell;
  HudState& state;
  tui::UpdateContext& context;

  // A closed channel drops the text; the model still changes.
  void inject(std::string text) const { (void)injection.send(std::move(text)); }

  void operator()(HudMessage::SelectTab& m) const {
    state.tab = m.tab;
    state.notice.reset();
  }
  void operator()(HudMessage::SelectNode& m) const {
    const std::optional<std::size_t> index = parse_node_id(m.id);
    // A bad or outdated id changes nothing, so `selected` stays a valid index for the code that
    // reads nodes[selected] without a check.
    if (!index || *index >= state.nodes.size()) return;
    state.selected = *index;
    state.notice.reset();
  }
  void operator()(HudMessage::ExpandNode& m) const {
    const std::optional<std::size_t> index = parse_node_id(m.id);
    if (!index) return;
    if (std::expected<void, IoError> loaded = state.expand(*index); loaded) {
      state.notice.reset();
    } else {
      state.notice = loaded.error().message();
    }
  }
  void operator()(HudMessage::CdSelected&) const {
    // Busy means a command runs or a line is being edited; a cd line typed then would land in that
    // program's input or in the half-written line.
    if (state.busy) return;
    const HudNode& node = state.nodes[state.selected];
    if (!node.is_dir) return;
    std::expected<std::string, std::string_view> line = cd_command(node.path, shell);
    if (!line) {
      state.notice = std::string(line.error());
      return;
    }
    inject(std::move(*line));
    state.notice = "cd → " + node_label(node);
  }
  void operator()(HudMessage::SetTaskDone& m) const {
    if (m.index < state.tasks.size()) state.tasks[m.index].done = m.done;
  }
  void operator()(HudMessage::ClearDone&) const { std::erase_if(state.tasks, [](const HudTask& t) { return t.done; }); }
  void operator()(HudMessage::ResetTasks&) const {
    state.tasks.clear();
    for (const std::string& label : state.task_labels) state.tasks.push_back({label, false});
  }
  void operator()(HudMessage::RunMacro& m) const {
    inject(std::move(m.text));
    state.sent_macro = std::move(m.name);
    context.command(tui::RuntimeCommand::timer(std::string(kFlashTimer), kFlashDelay, HudMessage{HudMessage::ClearFlash{}}));
  }
  void operator()(HudMessage::ClearFlash&) const { state.sent_macro.reset(); }
  void operator()(HudMessage::ClearStatus&) const { state.status.value = ShellStatus::Ready{}; }
  void operator()(HudMessage::ShellIdle&) const {
    state.busy = false;
    // Only Editing falls back to Ready. A finished command's result stays until it is cleared or
    // replaced.
    if (std::holds_alternative<ShellStatus::Editing>(state.status.value)) state.status.value = ShellStatus::Ready{};
  }
  void operator()(HudMessage::Editing& m) const {
    state.busy = m.editing;
    if (m.editing) {
      // A running command keeps its line and its timer even if editing begins.
      if (!std::holds_alternative<ShellStatus::Running>(state.status.value)) state.status.value = ShellStatus::Editing{};
    } else if (std::holds_alternative<ShellStatus::Editing>(state.status.value)) {
      state.status.value = ShellStatus::Ready{};
    }
  }
  void operator()(HudMessage::CommandStarted& m) const {
    state.busy = true;
    state.status.value = ShellStatus::Running{std::move(m.command), state.clock->now()};
  }
  void operator()(HudMessage::CommandFinished& m) const {
    state.busy = false;
    // These values are shown when no start was recorded: the name "cmd" and zero time.
    ShellStatus::Finished finished{"cmd", std::chrono::nanoseconds(0), m.exit_code};
    if (auto* running = std::get_if<ShellStatus::Running>(&state.status.value)) {
      // Taken out before the assignment below replaces the alternative that owns it.
      finished.command = std::move(running->command);
      finished.elapsed = state.clock->now() - running->started;
    }
    state.status.value = std::move(finished);
  }
  // A tick that still arrives after the spinner stopped leaves the view as
  // it was: nothing is built or drawn for it.
  void operator()(HudMessage::Tick&) const {
    ++state.tick;
    if (!spinner_turns(state)) context.mark_unchanged();
  }
};

}  // namespace

bool spinner_turns(const HudState& state) { return std::holds_alternative<ShellStatus::Running>(state.status.value); }

std::optional<std::size_t> parse_node_id(std::string_view id) {
  // "+12" and "12" both give 12. Only one plus is removed, and from_chars accepts none itself, so
  // "++1" fails.
  if (id.starts_with('+')) id.remove_prefix(1);
  if (id.empty()) return std::nullopt;
  std::size_t value = 0;
  const auto [end, error] = std::from_chars(id.data(), id.data() + id.size(), value);
  // Overflow sets the error; the end check refuses trailing text, as in "12x".
  if (error != std::errc() || end != id.data() + id.size()) return std::nullopt;
  return value;
}

void hud_update(const InjectionSender& injection, std::string_view shell, HudState& state, HudMessage message,
                tui::UpdateContext& context) {
  std::visit(Apply{injection, shell, state, context}, message.value);
}

}  // namespace vantok::playground::hud
