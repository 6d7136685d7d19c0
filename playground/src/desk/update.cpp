/*
 * Applies one message at a time to the desk's state. desk_update picks a branch by message type
 * and leaves longer work to helpers; run_command sends messages back through desk_update, so a
 * command and its direct message take the same path. Delayed and worker results come back as
 * further messages carrying an id or a version, which is compared with the state before it takes
 * effect. Flows and toasts draw their ids from the one next_id counter, and desk_moves has to
 * agree with what tick still changes while quiet.
 */
#include "desk/update.hpp"

#include <algorithm>
#include <type_traits>
#include <utility>

#include <fmt/format.h>
#include <vantok/tui/text.hpp>

#include "desk/ui/palette.hpp"

namespace vantok::playground::desk {
namespace {

// False when the tick changed nothing the view shows: with reduced motion
// only the scene's morph (once) and a running flow move, and the view reads
// `uptime` only in motion.
bool tick(DeskApp& app, Commands& commands) {
  // Uptime grows while quiet too. desk_moves reports movement until it reaches kMomentumSeconds,
  // so a frozen uptime would keep a still desk ticking.
  app.uptime += kTickSeconds;
  Desktop& desk = app.desk;
  const auto target = static_cast<double>(desk.scene);
  const double morph = desk.morph;
  // Each tick in motion covers 14% of the distance left: from 0 towards 1 it goes to 0.14, then to
  // 0.2604. Quiet jumps exactly onto the target, so the next comparison finds the morph at rest.
  desk.morph = app.quiet ? target : desk.morph + (target - desk.morph) * kMorphEasing;
  if (!app.quiet) {
    app.clock += kTickSeconds;
    app.motion_time += kTickSeconds;
    app.ripple_age += kTickSeconds;
    if (!desk.paused) desk.scene_time += kTickSeconds;
  }
  // Runs advance also while quiet.
  if (!app.running) return !app.quiet || desk.morph != morph;
  // After 181 ticks progress is about 0.9955; the next step would give 1.001 and is capped at 1.
  app.progress = std::min(app.progress + kRunStep, 1.0);
  if (app.progress < 1.0) return true;
  // Clearing running while taking the id out ends the run, so a later RunFlow is accepted again.
  // The completion is counted and announced even if no flow has that id.
  const std::string id = *std::exchange(app.running, std::nullopt);
  if (Flow* flow = find_flow(app.flows, id)) ++flow->runs;
  ++app.completed;
  complete_flow_run(app, commands);
  return true;
}

// Wraps from the last page to the first. A current page that is not in the list leads to "flows".
std::string next_page(std::string_view page) {
  const std::optional<std::size_t> at = page_position(page);
  if (!at) return "flows";
  return std::string(kPages[(*at + 1) % kPages.size()].id);
}

// One run at a time: a request during a run is ignored. If the selected id matches no flow, the
// first one runs, so the list must not be empty. Progress is reset because a finished run leaves
// it at 1.
void run_flow(DeskApp& app) {
  if (app.running) return;
  const Flow* flow = find_flow(app.flows, app.selected);
  if (flow == nullptr) flow = &app.flows.front();
  app.running = flow->id;
  app.progress = 0;
  push_activity(app, fmt::format("Started {}", flow->name));
}

// notify takes a further number from next_id after the flow has taken its own. With next_id at 7
// the flow becomes custom-8 and its toast gets id 9, so flow ids are unique but not consecutive.
void create_flow(DeskApp& app, Commands& commands) {
  std::string name(tui::text::trim(app.new_flow_name));
  if (name.empty()) return;  // the form stays open with its text
  ++app.next_id;
  std::string id = fmt::format("custom-{}", app.next_id);
  // The id is copied here because it is moved into selected next, and the name because the toast
  // text still needs it.
  app.flows.push_back({id, name, std::string(kCreatedTrigger), 0});
  app.selected = std::move(id);
  app.new_flow_name.clear();
  app.filter.clear();
  app.modal.reset();
  app.page = "flows";
  notify(app, commands, fmt::format("Created {}", name));
}

// Ids without a branch of their own are taken as page ids, and ShowPage ignores the unknown ones;
// the modal has closed by then all the same.
void run_command(DeskApp& app, const std::string& id, tui::UpdateContext& ctx) {
  // Typing into the new-flow form never triggers commands.
  if (app.modal == DeskModal::NewFlow) return;
  // This has to come before the dispatch: desk_update drops window messages while a modal is open,
  // so "desk-windows" run from the palette would otherwise do nothing.
  app.modal.reset();
  if (id == "new") {
    app.modal = DeskModal::NewFlow;
  } else if (id == "run") {
    desk_update(app, msg::RunFlow{}, ctx);
  } else if (id == "next") {
    desk_update(app, msg::ShowPage{next_page(app.page)}, ctx);
  } else if (id == "quit") {
    ctx.command(tui::RuntimeCommand::quit());
  } else if (id == "theme") {
    desk_update(app, msg::CycleTheme{}, ctx);
  } else if (id == "quiet") {
    app.quiet = !app.quiet;
  } else if (id == "desk-windows") {
    desk_update(app, msg::Desk{desktop_msg::ToggleDesk{}}, ctx);
  } else {
    desk_update(app, msg::ShowPage{id}, ctx);
  }
}

// Every edit raises the version, and the timer carries the version it was armed for. SaveNotes and
// NotesSaved both compare theirs with the current one, so a result from before a later edit is
// discarded.
void edit_notes(DeskApp& app, std::string text, Commands& commands) {
  app.notes = std::move(text);
  ++app.notes_version;
  // Re-arming the key replaces the pending timer: a burst of typing saves once.
  commands.push_back(tui::RuntimeCommand::timer(std::string(kNotesDebounceKey), kNotesDebounce,
                                                DeskMsg{msg::SaveNotes{app.notes_version}}));
}

}  // namespace

// Must cover whatever tick still advances while quiet; a missing condition would let the desk
// count as still with work pending.
bool desk_moves(const DeskApp& app) {
  const Desktop& desk = app.desk;
  return !app.quiet || app.running || desk.morph != static_cast<double>(desk.scene) || app.uptime < kMomentumSeconds;
}

void push_activity(DeskApp& app, std::string text) {
  if (app.activity.size() >= kActivityLimit) {
    // Makes room for the entry about to be added: at 40 entries it erases 40 - 40 + 1 = 1, and the
    // push brings the list back to 40.
    app.activity.erase(app.activity.begin(),
                       app.activity.begin() + static_cast<std::ptrdiff_t>(app.activity.size() - kActivityLimit + 1));
  }
  app.activity.push_back({std::move(text), 2});
}

// A new toast replaces the one on show but does not cancel its timer. The earlier timer still
// fires, and its older id no longer matches in DismissToast. The text is copied into the activity
// log first, then moved into the toast.
void notify(DeskApp& app, Commands& commands, std::string text) {
  ++app.next_id;
  push_activity(app, text);
  app.toast = Toast{app.next_id, std::move(text)};
  commands.push_back(tui::RuntimeCommand::after(kToastLifetime, DeskMsg{msg::DismissToast{app.next_id}}));
}

void complete_flow_run(DeskApp& app, Commands& commands) { notify(app, commands, std::string(kRunCompleteText)); }

tui::TaskSpec save_notes_task(std::string text, std::uint64_t version) {
  tui::TaskSpec spec;
  spec.key = std::string(kSaveNotesKey);
  // The task owns its copy of the text and reaches the state only through the message it sends, so
  // edits made meanwhile do not affect what it hands back.
  spec.run = tui::task_fn([text = std::move(text), version](tui::TaskContext ctx) {
    ctx.send(DeskMsg{msg::NotesSaved{version, text}});
    return tui::TaskResult::Done;
  });
  return spec;
}

// Returns the first match or null. The pointer leads into the vector, so it must not be kept
// across a change such as the push_back in create_flow.
const Flow* find_flow(const std::vector<Flow>& flows, std::string_view id) {
  const auto it = std::ranges::find(flows, id, &Flow::id);
  return it == flows.end() ? nullptr : &*it;
}

Flow* find_flow(std::vector<Flow>& flows, std::string_view id) {
  const auto it = std::ranges::find(flows, id, &Flow::id);
  return it == flows.end() ? nullptr : &*it;
}

// The message is taken by value and visited as an rvalue, so branches may move its strings into
// the state. The chain has no final else: a message type without a branch compiles and does
// nothing. An early return leaves just the visitor, and only a tick marks the pass as unchanged.
void desk_update(DeskApp& app, DeskMsg message, tui::UpdateContext& ctx) {
  std::visit(
      [&](auto&& m) {
        using T = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<T, msg::Tick>) {
          // A still desk's tick draws nothing.
          if (!tick(app, ctx.commands)) ctx.mark_unchanged();
        } else if constexpr (std::is_same_v<T, msg::Resized>) {
          app.viewport = {m.width, m.height};
          // Windows are fitted again to the new size, which the branch also stores for later
          // window messages.
          app.desk.clamp_windows(m.width, m.height);
        } else if constexpr (std::is_same_v<T, msg::ShowPage>) {
          if (!page_position(m.id)) return;  // not a page: nothing changes
          app.page = std::move(m.id);
          // Opening this page also enables the floating desk; leaving the page does not disable
          // it.
          if (app.page == "desk") app.desk.enable(app.viewport.width, app.viewport.height);
        } else if constexpr (std::is_same_v<T, msg::CycleTheme>) {
          app.theme = next_theme(app.theme);
        } else if constexpr (std::is_same_v<T, msg::SetQuiet>) {
          app.quiet = m.value;
        } else if constexpr (std::is_same_v<T, msg::OpenModal>) {
          app.modal = m.modal;
        } else if constexpr (std::is_same_v<T, msg::CloseModal>) {
          app.modal.reset();
        } else if constexpr (std::is_same_v<T, msg::Escape>) {
          // The first Escape closes an open modal; without one, Escape quits.
          if (app.modal) {
            app.modal.reset();
          } else {
            ctx.command(tui::RuntimeCommand::quit());
          }
        } else if constexpr (std::is_same_v<T, msg::RunCommand>) {
          run_command(app, m.id, ctx);
        } else if constexpr (std::is_same_v<T, msg::RunFlow>) {
          run_flow(app);
        } else if constexpr (std::is_same_v<T, msg::SetFilter>) {
          app.filter = std::move(m.text);
        } else if constexpr (std::is_same_v<T, msg::SelectFlow>) {
          app.selected = std::move(m.id);
        } else if constexpr (std::is_same_v<T, msg::ToggleSort>) {
          app.sort_desc = !app.sort_desc;
        } else if constexpr (std::is_same_v<T, msg::SetFlowName>) {
          app.new_flow_name = std::move(m.text);
        } else if constexpr (std::is_same_v<T, msg::CreateFlow>) {
          create_flow(app, ctx.commands);
        } else if constexpr (std::is_same_v<T, msg::EditNotes>) {
          edit_notes(app, std::move(m.text), ctx.commands);
        } else if constexpr (std::is_same_v<T, msg::SaveNotes>) {
          // Only a timer for the current text starts a save.
          if (m.version == app.notes_version) {
            ctx.command(tui::RuntimeCommand::spawn(save_notes_task(app.notes, m.version)));
          }
        } else if constexpr (std::is_same_v<T, msg::NotesSaved>) {
          // A save of an older version is stale: the notes changed since.
          if (m.version != app.notes_version) return;
          app.saved_version = m.version;
          app.saved_notes = std::move(m.text);
        } else if constexpr (std::is_same_v<T, msg::SelectMotion>) {
          // The mask keeps the index in 0 to 3, so 5 selects 1. The motion clock restarts with the
          // new tab.
          app.motion_tab = m.index & 3U;
          app.motion_time = 0;
        } else if constexpr (std::is_same_v<T, msg::ReplayMotion>) {
          app.motion_time = 0;
          app.ripple_age = 0;
        } else if constexpr (std::is_same_v<T, msg::ToggleExpanded>) {
          app.expanded = !app.expanded;
        } else if constexpr (std::is_same_v<T, msg::OrbitPointer>) {
          // While quiet the ripple's age does not advance, so pointer input is dropped altogether
          // instead of starting a ripple that would stay frozen.
          if (app.quiet) return;
          app.orbit_pointer = std::pair(m.pointer.x, m.pointer.y);
          if (is_left_press(m.pointer)) app.ripple_age = 0;
        } else if constexpr (std::is_same_v<T, msg::Notify>) {
          notify(app, ctx.commands, std::move(m.text));
        } else if constexpr (std::is_same_v<T, msg::DismissToast>) {
          // Only the newest toast's timer removes it.
          if (app.toast && app.toast->id == m.id) app.toast.reset();
        } else if constexpr (std::is_same_v<T, msg::Desk>) {
          // Window messages are dropped while a modal is open, so the desk behind it stays as it
          // was.
          if (app.modal) return;
          app.desk.update(m.message, app.viewport.width, app.viewport.height);
        }
      },
      std::move(message));
}

}  // namespace vantok::playground::desk
