#pragma once
// The desk's update: the only code that changes `DeskApp` after start-up.
// Everything else (quitting, timers, the notes save) is asked of the runtime
// as commands.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <vantok/tui/runtime/command.hpp>
#include <vantok/tui/runtime/task.hpp>
#include <vantok/tui/runtime/update_context.hpp>

#include "desk/msg.hpp"
#include "desk/state.hpp"

namespace vantok::playground::desk {

using Commands = std::vector<tui::RuntimeCommand>;

inline constexpr double kTickSeconds = 0.033;
inline constexpr double kMorphEasing = 0.14;
// A run completes on the 182nd tick after it started.
inline constexpr double kRunStep = 0.0055;
inline constexpr std::string_view kNotesDebounceKey = "notes";
inline constexpr std::chrono::milliseconds kNotesDebounce{450};
inline constexpr std::string_view kSaveNotesKey = "save-notes";
inline constexpr std::chrono::seconds kToastLifetime{4};
inline constexpr std::size_t kActivityLimit = 40;
inline constexpr std::string_view kCreatedTrigger = "On demand";
inline constexpr std::string_view kRunCompleteText = "Flow complete. A little more done.";

void desk_update(DeskApp& app, DeskMsg message, tui::UpdateContext& ctx);
// Whether a tick changes anything: in motion everything moves; while quiet
// only the scene's morph (once), a running flow and the uptime the
// overview's count eases in over. A still desk needs no tick.
bool desk_moves(const DeskApp& app);

// Appends an entry of tone 2, dropping the oldest beyond 40.
void push_activity(DeskApp& app, std::string text);
// Shows `text` as the toast under a new id, logs it, and arms its timer.
void notify(DeskApp& app, Commands& commands, std::string text);
void complete_flow_run(DeskApp& app, Commands& commands);
// A worker task that hands its own copy of the text back as `NotesSaved`.
tui::TaskSpec save_notes_task(std::string text, std::uint64_t version);
const Flow* find_flow(const std::vector<Flow>& flows, std::string_view id);
Flow* find_flow(std::vector<Flow>& flows, std::string_view id);

}  // namespace vantok::playground::desk
