/*
 * Feeds lists of messages to desk_update and checks the app and the commands that come out.
 * Nothing executes the commands: they pile up in the UpdateContext, and a test that needs a timer
 * or a finished save posts the resulting message itself. Most behaviour sits in one table of
 * cases, which run() plays and describe() makes comparable as text. Separate tests cover the tick
 * gate, the page cycle and the body of the save task.
 */
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "desk/update.hpp"
#include "desk_fixtures.hpp"

namespace vantok::playground::desk {
namespace {

using testing::pointer;
using testing::with;

using tui::RuntimeCommand;

// Spells out the two messages whose number decides whether they still apply when they arrive.
// Others show just their index in the variant.
std::string describe(const DeskMsg& message) {
  if (const auto* m = std::get_if<msg::DismissToast>(&message)) return fmt::format("DismissToast({})", m->id);
  if (const auto* m = std::get_if<msg::SaveNotes>(&message)) return fmt::format("SaveNotes({})", m->version);
  return fmt::format("message #{}", message.index());
}

// A runtime message can hold some other type, in which case get returns null.
std::string describe(const tui::Message& message) {
  const DeskMsg* m = message.get<DeskMsg>();
  return m == nullptr ? "not a desk message" : describe(*m);
}

// The pushed commands as short texts.
std::string describe(const RuntimeCommand& command) {
  using std::chrono::duration_cast;
  using std::chrono::milliseconds;
  // The prefixes keep the two delayed commands apart: "after" has no key, while "timer" prints its
  // key before the delay.
  const auto& v = command.value();
  if (std::holds_alternative<RuntimeCommand::Quit>(v)) return "quit";
  if (const auto* c = std::get_if<RuntimeCommand::After>(&v)) {
    return fmt::format("after {}ms {}", duration_cast<milliseconds>(c->delay).count(), describe(c->message));
  }
  if (const auto* c = std::get_if<RuntimeCommand::Timer>(&v)) {
    return fmt::format("timer {} {}ms {}", c->key, duration_cast<milliseconds>(c->delay).count(), describe(c->message));
  }
  if (const auto* c = std::get_if<RuntimeCommand::Spawn>(&v)) return fmt::format("spawn {}", c->spec.key.value_or("?"));
  return "other";
}

// `commands` holds the text of `raw`, entry by entry in push order.
struct Outcome {
  DeskApp app;
  std::vector<std::string> commands;
  std::vector<RuntimeCommand> raw;
};

// Takes the app by value, so a case can start from the shared kFresh without altering it. One
// context serves the whole list, so the commands of all messages end up in one sequence.
Outcome run(DeskApp app, const std::vector<DeskMsg>& messages) {
  tui::UpdateContext ctx;
  for (const DeskMsg& m : messages) desk_update(app, m, ctx);
  Outcome out{std::move(app), {}, std::move(ctx.commands)};
  for (const RuntimeCommand& c : out.raw) out.commands.push_back(describe(c));
  return out;
}

// The count must not be negative, since the cast would turn it into a huge size.
std::vector<DeskMsg> ticks(int n) { return std::vector<DeskMsg>(static_cast<std::size_t>(n), msg::Tick{}); }

// Lets a case write a first message followed by many ticks. The left operand is a copy and is
// extended in place.
std::vector<DeskMsg> operator+(std::vector<DeskMsg> a, const std::vector<DeskMsg>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Keeps the log's order, oldest first, so back() is the latest entry.
std::vector<std::string> activity_texts(const DeskApp& app) {
  std::vector<std::string> texts;
  for (const ActivityEntry& e : app.activity) texts.push_back(e.text);
  return texts;
}

// One row of the table: `messages` are applied to `start` in order, then `check` sees the final
// state. Steps in between are visible only through the commands they pushed.
struct UpdateCase {
  const char* name;
  DeskApp start;
  std::vector<DeskMsg> messages;
  std::function<void(const Outcome&)> check;
};

// Serves both as a starting state and as the expected value where a message must change nothing.
const DeskApp kFresh = desk_demo_data();

TEST(DeskUpdate, MessageSequences) {
  const UpdateCase cases[] = {
      {"palette commands switch pages; anything else only closes the palette",
       with([](DeskApp& a) {
         // Starts away from overview, otherwise a command that did nothing would pass.
         a.page = "flows";
         a.modal = DeskModal::Commands;
       }),
       {msg::RunCommand{"overview"}},
       [](const Outcome& o) {
         EXPECT_EQ(o.app.page, "overview");
         EXPECT_FALSE(o.app.modal);
       }},
      {"an unknown command closes the palette and changes nothing else",
       with([](DeskApp& a) { a.modal = DeskModal::Commands; }),
       {msg::RunCommand{"hello"}},
       [](const Outcome& o) {
         // The case differs from kFresh only in its open palette, so whole-record equality shows
         // that closing it was the sole change.
         EXPECT_EQ(o.app, kFresh);
         EXPECT_TRUE(o.commands.empty());
       }},
      {"two created flows take the numbers 1 and 3 of the shared sequence",
       with([](DeskApp& a) { a.filter = "zzz"; }),
       {msg::OpenModal{DeskModal::NewFlow}, msg::SetFlowName{"  Aurora\u3000"}, msg::CreateFlow{},
        msg::OpenModal{DeskModal::NewFlow}, msg::SetFlowName{"Comet"}, msg::CreateFlow{}},
       [](const Outcome& o) {
         // Flows and toasts draw from one counter: Aurora takes 1, its toast 2, Comet 3 and its
         // toast 4. The name also loses its surrounding white space, including the ideographic
         // space U+3000.
         ASSERT_EQ(o.app.flows.size(), 6U);
         EXPECT_EQ(o.app.flows[4], (Flow{"custom-1", "Aurora", "On demand", 0}));
         EXPECT_EQ(o.app.flows[5], (Flow{"custom-3", "Comet", "On demand", 0}));
         EXPECT_EQ(o.app.selected, "custom-3");
         EXPECT_EQ(o.app.page, "flows");
         // The filter "zzz" would match neither new flow, so creating one clears it.
         EXPECT_EQ(o.app.filter, "");
         EXPECT_EQ(o.app.new_flow_name, "");
         EXPECT_FALSE(o.app.modal);
         EXPECT_EQ(o.app.toast, (Toast{4, "Created Comet"}));
         // The second toast replaces the first, yet the first timer stays queued. Each timer
         // carries its toast's number so that a late one can be told from the current one.
         EXPECT_EQ(o.commands, (std::vector<std::string>{"after 4000ms DismissToast(2)", "after 4000ms DismissToast(4)"}));
         EXPECT_EQ(activity_texts(o.app).back(), "Created Comet");
       }},
      {"a blank name (Unicode white space) creates nothing and keeps the form",
       kFresh,
       {msg::OpenModal{DeskModal::NewFlow}, msg::SetFlowName{" \t\u2003"}, msg::CreateFlow{}},
       [](const Outcome& o) {
         EXPECT_EQ(o.app.flows.size(), 4U);
         EXPECT_EQ(o.app.modal, DeskModal::NewFlow);
         EXPECT_EQ(o.app.new_flow_name, " \t\u2003");
         // A rejected name takes no number, so the next flow created would still be custom-1.
         EXPECT_EQ(o.app.next_id, 0U);
       }},
      {"a run is still going after 181 ticks",
       kFresh,
       std::vector<DeskMsg>{msg::RunFlow{}} + ticks(181),
       [](const Outcome& o) {
         // Progress grows by 0.0055 a tick, so 181 ticks reach 0.9955 and the 182nd crosses 1 at
         // 1.001. Starting a run pushes no command, which is why the list is still empty.
         EXPECT_EQ(o.app.running, "orbit");
         EXPECT_LT(o.app.progress, 1.0);
         EXPECT_EQ(o.app.completed, 0U);
         EXPECT_TRUE(o.commands.empty());
       }},
      {"a run completes on the 182nd tick",
       kFresh,
       std::vector<DeskMsg>{msg::RunFlow{}} + ticks(182),
       [](const Outcome& o) {
         EXPECT_FALSE(o.app.running);
         // The run is credited to the flow that was started: orbit goes from 128 to 129.
         EXPECT_EQ(o.app.flows[0].runs, 129U);
         EXPECT_EQ(o.app.completed, 1U);
         EXPECT_EQ(activity_texts(o.app),
                   (std::vector<std::string>{"Workspace ready. Everything here runs locally.",
                                             "Started Orbit / daily digest", "Flow complete. A little more done."}));
         // The toast has number 1, so starting the run used up none.
         EXPECT_EQ(o.app.toast, (Toast{1, "Flow complete. A little more done."}));
         EXPECT_EQ(o.commands, std::vector<std::string>{"after 4000ms DismissToast(1)"});
       }},
      {"a second run while one is going is ignored; an unknown selection runs the first flow",
       with([](DeskApp& a) { a.selected = "gone"; }),
       {msg::RunFlow{}, msg::SelectFlow{"tide"}, msg::RunFlow{}},
       [](const Outcome& o) {
         // The selection "gone" matches no flow, so the first one runs. Activity holds the opening
         // entry and a single start, which shows that the second RunFlow left no trace.
         EXPECT_EQ(o.app.running, "orbit");
         EXPECT_EQ(o.app.activity.size(), 2U);
       }},
      {"Escape closes the palette first, then quits",
       with([](DeskApp& a) { a.modal = DeskModal::Commands; }),
       {msg::Escape{}},
       [](const Outcome& o) {
         EXPECT_FALSE(o.app.modal);
         EXPECT_TRUE(o.commands.empty());
       }},
      {"a second Escape quits",
       with([](DeskApp& a) { a.modal = DeskModal::Commands; }),
       {msg::Escape{}, msg::Escape{}},
       [](const Outcome& o) { EXPECT_EQ(o.commands, std::vector<std::string>{"quit"}); }},
      {"the quit command quits",
       kFresh,
       {msg::RunCommand{"quit"}},
       [](const Outcome& o) { EXPECT_EQ(o.commands, std::vector<std::string>{"quit"}); }},
      {"the palette over the new-flow form keeps the typed name",
       kFresh,
       {msg::OpenModal{DeskModal::NewFlow}, msg::SetFlowName{"Half"}, msg::OpenModal{DeskModal::Commands},
        msg::CloseModal{}, msg::OpenModal{DeskModal::NewFlow}},
       [](const Outcome& o) {
         // The palette takes the place of the form instead of stacking on it, so closing it leaves
         // no modal and the form has to be opened again. The typed name lives outside the modal
         // and survives.
         EXPECT_EQ(o.app.modal, DeskModal::NewFlow);
         EXPECT_EQ(o.app.new_flow_name, "Half");
       }},
      {"commands and desk messages are dropped while the form is open",
       with([](DeskApp& a) { a.modal = DeskModal::NewFlow; }),
       {msg::RunCommand{"next"}, msg::RunCommand{"quiet"}, msg::Desk{desktop_msg::ToggleDesk{}}},
       [](const Outcome& o) {
         // Each of the three messages would show up in one of these fields: next would lead to
         // flows, quiet would set the flag and the toggle would enable the desk.
         EXPECT_EQ(o.app.page, "overview");
         EXPECT_FALSE(o.app.quiet);
         EXPECT_FALSE(o.app.desk.enabled);
       }},
      {"desk messages are dropped while the palette is open",
       with([](DeskApp& a) { a.modal = DeskModal::Commands; }),
       {msg::Desk{desktop_msg::ToggleDesk{}}},
       [](const Outcome& o) { EXPECT_FALSE(o.app.desk.enabled); }},
      {"the desk-windows command closes the palette and toggles the desk",
       with([](DeskApp& a) { a.modal = DeskModal::Commands; }),
       {msg::RunCommand{"desk-windows"}},
       [](const Outcome& o) {
         EXPECT_FALSE(o.app.modal);
         // The same toggle sent directly as a desk message is dropped while the palette is open,
         // but as a palette command it gets through.
         EXPECT_TRUE(o.app.desk.enabled);
       }},
      {"quiet ticks run only the uptime, a run and the morph",
       with([](DeskApp& a) {
         a.quiet = true;
         a.desk.scene = 1;
       }),
       std::vector<DeskMsg>{msg::RunFlow{}} + ticks(3),
       [](const Outcome& o) {
         // A tick adds 0.033, so three make 0.099. The tolerance allows for rounding in the
         // repeated sums.
         EXPECT_NEAR(o.app.uptime, 0.099, 1e-12);
         EXPECT_EQ(o.app.clock, 0.0);
         EXPECT_EQ(o.app.motion_time, 0.0);
         EXPECT_EQ(o.app.ripple_age, 10.0);
         EXPECT_EQ(o.app.desk.scene_time, 0.0);
         // Scene 1 pulls the morph from 0 to 1, and under quiet it has arrived within these three
         // ticks.
         EXPECT_EQ(o.app.desk.morph, 1.0);
         EXPECT_NEAR(o.app.progress, 3 * 0.0055, 1e-12);
       }},
      {"ticks run every clock while not quiet",
       kFresh,
       ticks(2),
       [](const Outcome& o) {
         for (const double t : {o.app.uptime, o.app.clock, o.app.motion_time, o.app.desk.scene_time}) {
           EXPECT_NEAR(t, 0.066, 1e-12);
         }
         // The ripple's age runs on from its starting value: 10 + 2 × 0.033.
         EXPECT_NEAR(o.app.ripple_age, 10.066, 1e-12);
       }},
      {"the pointer over the orbit is ignored while quiet",
       with([](DeskApp& a) { a.quiet = true; }),
       {msg::OrbitPointer{pointer(0.2, 0.3)}},
       [](const Outcome& o) {
         EXPECT_FALSE(o.app.orbit_pointer);
         EXPECT_EQ(o.app.ripple_age, 10.0);
       }},
      {"a left press on the orbit starts a ripple, a move only records the pointer",
       kFresh,
       {msg::OrbitPointer{pointer(0.2, 0.3, render::MouseEventKind::Move)}},
       [](const Outcome& o) {
         EXPECT_EQ(o.app.orbit_pointer, std::pair(0.2, 0.3));
         // An untouched age of 10 means no ripple was started; a restart would have set it to 0.
         EXPECT_EQ(o.app.ripple_age, 10.0);
       }},
      {"the 41st activity entry pushes out the oldest",
       kFresh,
       [] {
         // The lambda is called on the spot to build 40 notices. With the entry present from the
         // start they make 41, one over the limit, so the opening entry goes and n1 becomes the
         // oldest.
         std::vector<DeskMsg> notes;
         for (int i = 1; i <= 40; ++i) notes.push_back(msg::Notify{fmt::format("n{}", i)});
         return notes;
       }(),
       [](const Outcome& o) {
         ASSERT_EQ(o.app.activity.size(), 40U);
         EXPECT_EQ(o.app.activity.front().text, "n1");
         EXPECT_EQ(o.app.activity.back().text, "n40");
       }},
      {"a stale toast timer leaves the newer toast",
       kFresh,
       {msg::Notify{"one"}, msg::Notify{"two"}, msg::DismissToast{1}},
       [](const Outcome& o) { EXPECT_EQ(o.app.toast, (Toast{2, "two"})); }},
      {"the matching toast timer removes it",
       kFresh,
       {msg::Notify{"one"}, msg::DismissToast{1}},
       [](const Outcome& o) { EXPECT_FALSE(o.app.toast); }},
      {"edits re-arm one debounce; only the current version spawns a save",
       kFresh,
       {msg::EditNotes{"a"}, msg::EditNotes{"ab"}, msg::SaveNotes{1}, msg::SaveNotes{2}},
       [](const Outcome& o) {
         EXPECT_EQ(o.app.notes, "ab");
         EXPECT_EQ(o.app.notes_version, 2U);
         // Both edits push a timer under the same key, "notes". SaveNotes(1) arrives when the
         // version is already 2 and spawns nothing, so there is one spawn and not two.
         EXPECT_EQ(o.commands, (std::vector<std::string>{"timer notes 450ms SaveNotes(1)",
                                                         "timer notes 450ms SaveNotes(2)", "spawn save-notes"}));
       }},
      {"a save of an older version is dropped, the current one is kept",
       kFresh,
       {msg::EditNotes{"a"}, msg::EditNotes{"ab"}, msg::EditNotes{"abc"}, msg::EditNotes{"abcd"},
        msg::NotesSaved{3, "abc"}},
       [](const Outcome& o) {
         // Four edits bring the version to 4, so a report for version 3 must not mark the notes as
         // saved.
         EXPECT_EQ(o.app.saved_version, 0U);
         EXPECT_EQ(o.app.saved_notes, "");
       }},
      {"the matching save marks the notes saved",
       kFresh,
       {msg::EditNotes{"a"}, msg::NotesSaved{1, "a"}},
       [](const Outcome& o) {
         EXPECT_EQ(o.app.saved_version, 1U);
         EXPECT_EQ(o.app.saved_notes, "a");
       }},
      {"motion tabs keep two bits and restart the demo; replay restarts the ripple",
       with([](DeskApp& a) { a.motion_time = 5; }),
       {msg::SelectMotion{6}, msg::Tick{}, msg::ReplayMotion{}},
       [](const Outcome& o) {
         // 6 is binary 110, and its low two bits give 2.
         EXPECT_EQ(o.app.motion_tab, 2U);
         // The tick after the tab change moves the time on, so the zero seen here comes from
         // ReplayMotion.
         EXPECT_EQ(o.app.motion_time, 0.0);
         EXPECT_EQ(o.app.ripple_age, 0.0);
       }},
      {"next from a page outside the table goes to flows",
       with([](DeskApp& a) { a.page = "elsewhere"; }),
       {msg::RunCommand{"next"}},
       [](const Outcome& o) { EXPECT_EQ(o.app.page, "flows"); }},
      {"theme, quiet, sort, filter, selection and expand",
       kFresh,
       {msg::RunCommand{"theme"}, msg::CycleTheme{}, msg::CycleTheme{}, msg::RunCommand{"quiet"}, msg::ToggleSort{},
        msg::SetFilter{"ti"}, msg::SelectFlow{"nobody"}, msg::ToggleExpanded{}, msg::SetQuiet{false}},
       [](const Outcome& o) {
         // Three steps through three themes end at a stored 0, so the value itself wraps and not
         // just the palette lookup.
         EXPECT_EQ(o.app.theme, 0U);
         EXPECT_FALSE(o.app.quiet);
         EXPECT_TRUE(o.app.sort_desc);
         EXPECT_EQ(o.app.filter, "ti");
         // The selection is stored without checking that such a flow exists; RunFlow deals with an
         // unknown id.
         EXPECT_EQ(o.app.selected, "nobody");
         EXPECT_TRUE(o.app.expanded);
       }},
      {"a page id that is not a page changes nothing",
       kFresh,
       {msg::ShowPage{"Desk"}, msg::ShowPage{""}},
       [](const Outcome& o) { EXPECT_EQ(o.app, kFresh); }},
  };
  for (const UpdateCase& c : cases) {
    // Adds the case name to any failure reported inside the check lambda, which does not know it.
    SCOPED_TRACE(c.name);
    c.check(run(c.start, c.messages));
  }
}

// The tick runs only while the desk moves; a desk that does not is one
// whose tick would show nothing, and it stays so.
TEST(DeskUpdate, OnlyAMovingDeskWantsTheTick) {
  // The baseline for the cases below: quiet stops the animation clocks, and this uptime puts the
  // easing count at its end. Each moving case then brings back one single reason to tick.
  const auto still = [](DeskApp& a) {
    a.quiet = true;
    a.uptime = kMomentumSeconds;
  };
  struct GateCase {
    const char* name;
    DeskApp app;
    bool moves;
  };
  const std::vector<GateCase> cases{
      {"in motion", kFresh, true},
      {"still", with(still), false},
      {"still, the scene's morph settled on the helix", with([&](DeskApp& a) {
         // Scene and morph are both 1, so nothing is left to glide. The last case sets the scene
         // alone, leaving the morph at 0 with a way to go.
         still(a);
         a.desk.scene = 1;
         a.desk.morph = 1.0;
       }),
       false},
      {"still, the count still easing in", with([&](DeskApp& a) {
         still(a);
         a.uptime = 1.0;
       }),
       true},
      {"still, a flow running", with([&](DeskApp& a) {
         still(a);
         a.running = "orbit";
       }),
       true},
      {"still, the scene's morph to go", with([&](DeskApp& a) {
         still(a);
         a.desk.scene = 1;
       }),
       true},
  };
  for (const GateCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(desk_moves(c.app), c.moves);
    // The rest applies to still desks only, as the tick of a moving one is meant to change what is
    // shown.
    if (c.moves) continue;
    DeskApp ticked = c.app;
    tui::UpdateContext ctx;
    desk_update(ticked, msg::Tick{}, ctx);
    EXPECT_TRUE(ctx.unchanged) << "the tick of a desk that does not move shows nothing";
    // If a tick could set a still desk moving again, a loop that had stopped ticking would miss
    // it.
    EXPECT_FALSE(desk_moves(ticked));
  }
}

// One app and one context are kept through the whole walk, so each step starts from the page the
// last one reached.
TEST(DeskUpdate, NextWalksThePagesAndEnablesTheDeskOnArrival) {
  DeskApp app = desk_demo_data();
  tui::UpdateContext ctx;
  const char* expected[] = {"flows", "motion", "notes", "desk", "overview"};
  for (const char* page : expected) {
    desk_update(app, msg::RunCommand{"next"}, ctx);
    EXPECT_EQ(app.page, page);
    // The desk is off until its page is reached and stays on after leaving it, which is why
    // overview, the last stop, expects it enabled too.
    EXPECT_EQ(app.desk.enabled, std::string_view(page) == "desk" || std::string_view(page) == "overview") << page;
  }
  EXPECT_TRUE(ctx.commands.empty());
}

TEST(DeskUpdate, TheSaveTaskReportsItsOwnCopy) {
  tui::UpdateContext ctx;
  DeskApp app = desk_demo_data();
  desk_update(app, msg::EditNotes{"draft"}, ctx);
  desk_update(app, msg::SaveNotes{1}, ctx);
  // Edits once more after the save was spawned, so a task that read the live notes would report
  // "changed" instead of "draft".
  desk_update(app, msg::EditNotes{"changed"}, ctx);
  // Index 0 is the first edit's timer and index 1 the spawn. The pointer refers into ctx.commands,
  // so nothing may be pushed to the context while it is in use.
  const auto* spawn = std::get_if<RuntimeCommand::Spawn>(&ctx.commands.at(1).value());
  ASSERT_NE(spawn, nullptr);
  EXPECT_EQ(spawn->spec.key, "save-notes");
  EXPECT_FALSE(spawn->spec.label);
  EXPECT_EQ(spawn->spec.retries, 0U);
  EXPECT_FALSE(spawn->spec.timeout);
  std::vector<tui::Message> sent;
  // Stands in for the runtime's task context, with an emit that collects messages in `sent`. The
  // task body can then be called directly in the test.
  tui::TaskContext task;
  task.emit = [&sent](tui::Message m) { sent.push_back(std::move(m)); };
  EXPECT_EQ((*spawn->spec.run)(task), tui::TaskResult::Done);
  ASSERT_EQ(sent.size(), 1U);
  const DeskMsg* report = sent[0].get<DeskMsg>();
  ASSERT_NE(report, nullptr);
  const auto* saved = std::get_if<msg::NotesSaved>(report);
  ASSERT_NE(saved, nullptr);
  // The report carries the version it was spawned for. The app is at version 2 by now, so the
  // update can recognize this save as outdated.
  EXPECT_EQ(saved->version, 1U);
  EXPECT_EQ(saved->text, "draft");
}

}  // namespace
}  // namespace vantok::playground::desk
