// The HUD app: its tree over a real directory, the cd lines, every message's
// effect and what the 46 x 16 frame shows.

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "common/frame_text.hpp"
#include "hud/cd_command.hpp"
#include "hud/runtime.hpp"
#include "hud/shell_event.hpp"
#include "hud/view.hpp"
#include "vantok/render/text.hpp"
#include "vantok/tui/contrast.hpp"
#include "vantok/tui/text.hpp"

namespace vantok::playground::hud {
namespace {

using M = HudMessage;

// A fresh directory for one test, removed with it.
class HudFiles : public ::testing::Test {
 protected:
  // The process id keeps test processes running at the same time apart, and the counter keeps
  // apart the tests of one process, so no two fixtures share a directory.
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / fmt::format("vantok_hud_{}_{}", ::getpid(), counter_++);
    std::filesystem::create_directories(dir_);
  }
  // remove_all deletes symbolic links themselves and does not follow them, so the links a test
  // makes are cleaned up whatever they point to.
  void TearDown() override { std::filesystem::remove_all(dir_); }
  // The name has to be relative: joining an absolute path with operator/ would replace dir_ and
  // lead out of the test's directory.
  std::string path(std::string_view name) const { return (dir_ / name).string(); }
  // The stream is a temporary, so it is flushed and closed before the method returns and the file
  // is there for the next directory read.
  void file(std::string_view name) const { std::ofstream(path(name)) << "x"; }
  void folder(std::string_view name) const { std::filesystem::create_directory(path(name)); }

  std::filesystem::path dir_;
  static inline int counter_ = 0;
};

// Takes one level of labels and does not descend, so the order of siblings can be compared as a
// plain list.
std::vector<std::string> labels_of(const std::vector<tui::ExplorerEntry>& entries) {
  std::vector<std::string> out;
  for (const auto& e : entries) out.push_back(e.label);
  return out;
}

// Byte order puts "B.txt" (0x42) before "a.txt" (0x61), unlike a case-insensitive sort. A link to
// a directory sorts and opens like a directory, while a dangling link counts as a file.
TEST_F(HudFiles, RootLoadsOnceWithDirectoriesFirstInByteOrder) {
  folder("b");
  folder("a");
  file("B.txt");
  file("a.txt");
  // A name that is not valid UTF-8. It must still be listed, with U+FFFD standing for the bad byte
  // in its label.
  file("\xff");
  std::filesystem::create_directory_symlink(path("a"), path("link"));
  std::filesystem::create_symlink(path("missing"), path("dangling"));

  HudState state(dir_.string(), HudTab::Files, {});
  // Node 0 is the root. The constructor has already read it, which is why it is a Folder with
  // children here without any call to expand.
  const tui::ExplorerEntry root = state.tree_item(0);
  EXPECT_EQ(root.id, "0");
  EXPECT_EQ(root.kind, tui::EntryKind::Folder);
  EXPECT_EQ(root.label, dir_.filename().string());
  EXPECT_EQ(labels_of(root.children),
            (std::vector<std::string>{"a", "b", "link", "B.txt", "a.txt", "dangling", "\uFFFD"}));
  const std::vector<tui::EntryKind> kinds = {tui::EntryKind::LazyFolder, tui::EntryKind::LazyFolder,
                                             tui::EntryKind::LazyFolder, tui::EntryKind::Leaf,
                                             tui::EntryKind::Leaf,       tui::EntryKind::Leaf,
                                             tui::EntryKind::Leaf};
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    EXPECT_EQ(root.children[i].kind, kinds[i]) << i;
    // Ids are node indices in decimal. The root's children are appended after it in sorted order,
    // so the first child is "1" and the seventh is "7".
    EXPECT_EQ(root.children[i].id, std::to_string(i + 1));
  }

  // Loaded once; files and indices past the end load nothing.
  const std::size_t count = state.nodes.size();
  // Index 0 is the root, already loaded; 4 is "B.txt", after a, b and link; count is one past the
  // last node. Each succeeds and leaves the arena as it was.
  for (std::size_t index : {std::size_t{0}, std::size_t{4}, count}) {
    EXPECT_TRUE(state.expand(index));
    EXPECT_EQ(state.nodes.size(), count);
  }
  // An empty folder becomes a folder without children.
  ASSERT_TRUE(state.expand(1));
  // Node 1 is the empty folder "a". Being read turns LazyFolder into Folder, so an empty folder
  // can be told from one not read yet.
  EXPECT_EQ(state.tree_item(1).kind, tui::EntryKind::Folder);
  EXPECT_TRUE(state.tree_item(1).children.empty());
}

TEST_F(HudFiles, UnreadableDirectoriesBecomeTheNoticeAndLoadNothing) {
  folder("gone");
  HudState state(dir_.string(), HudTab::Files, {});
  // The folder has to vanish after the state was built: its node then exists in the arena while
  // reading it fails.
  std::filesystem::remove(path("gone"));
  auto [tx, rx] = render::make_channel<std::string>();
  tui::UpdateContext ctx;
  const std::size_t count = state.nodes.size();
  hud_update(tx, "bash", state, {M::ExpandNode{"1"}}, ctx);
  EXPECT_EQ(state.notice, "No such file or directory (os error 2)");
  EXPECT_EQ(state.nodes.size(), count);
  // The failed node gets no child list at all, which differs from the empty list of a folder that
  // was read.
  EXPECT_FALSE(state.nodes[1].children);
  // A later successful expand clears the notice, even one that loads nothing.
  hud_update(tx, "bash", state, {M::ExpandNode{"0"}}, ctx);
  EXPECT_FALSE(state.notice);

  // A root that cannot be read stays unloaded; expanding it reports why.
  HudState missing(path("nowhere"), HudTab::Files, {});
  EXPECT_EQ(missing.tree_item(0).kind, tui::EntryKind::LazyFolder);
  // "+0" also names the root, since an id may carry one leading plus sign.
  hud_update(tx, "bash", missing, {M::ExpandNode{"+0"}}, ctx);
  EXPECT_EQ(missing.notice, "No such file or directory (os error 2)");
}

TEST(HudText, LabelsAndTruncation) {
  // A label is the last path component: a trailing slash is skipped, C0, DEL and C1 characters are
  // dropped, and a bad byte becomes U+FFFD. A path ending in ".." has no such name and is shown
  // whole.
  const std::pair<std::string, std::string> labels[] = {
      {"/", "/"},          {"/home/x", "x"},           {"/a/b/", "b"},         {"rel", "rel"},
      {"/t/a\x01\tb", "ab"}, {"/t/\xc2\x85z\x7f", "z"}, {"/t/\xffok", "\uFFFDok"}, {"/t/..", "/t/.."},
  };
  for (const auto& [path, label] : labels) EXPECT_EQ(node_label(HudNode{std::nullopt, path, true}), label) << path;

  struct Cut {
    std::string_view text;
    std::size_t max;
    std::string_view out;
  };
  // The limit counts characters, not bytes, and includes the ellipsis: "ééé" is six bytes but
  // three characters, so a limit of 2 leaves "é…". The 30 characters of the long case become 23
  // and the ellipsis.
  const Cut cuts[] = {
      {"abc", 3, "abc"}, {"abcd", 3, "ab…"}, {"ééé", 2, "é…"}, {"", 0, ""}, {"ab", 1, "…"},
      {"abcdefghijklmnopqrstuvwxyz1234", 24, "abcdefghijklmnopqrstuvw…"},
  };
  for (const Cut& c : cuts) EXPECT_EQ(truncate_chars(c.text, c.max), c.out) << c.text;
}

TEST(HudCd, QuotesForTheSessionsShellOrRefuses) {
  struct Case {
    std::string_view shell;
    std::string_view path;
    std::expected<std::string, std::string_view> out;
  };
  // In the shells' usual emacs-style line editing, Ctrl+E goes to the end of the line and Ctrl+U
  // erases it, so a half-typed command does not end up in front of the cd. The carriage return is
  // the Enter key.
  const auto line = [](std::string_view body) { return fmt::format("\x05\x15{}\r", body); };
  const auto refused = [](std::string_view why) { return std::unexpected(why); };
  // The shell is known by its file name, without regard to case or a trailing .exe. POSIX shells
  // close the quote, escape it and reopen it; fish escapes backslashes as well; PowerShell doubles
  // the quote and also takes U+2019 as one, hence that refusal. In cmd, percent and exclamation
  // marks can expand inside double quotes, so such paths are refused. A newline in a path would
  // submit the line early.
  const Case cases[] = {
      {"/bin/sh", "/home/it's", line("cd '/home/it'\\''s'")},
      {"bash", "/a b", line("cd '/a b'")},
      {"BASH.EXE", "/x'y", line("cd '/x'\\''y'")},
      {"/usr/bin/zsh", "/z", line("cd '/z'")},
      {"/usr/bin/fish", "/a\\b'c", line("cd '/a\\\\b\\'c'")},
      {"pwsh", "/it's", line("Set-Location -LiteralPath '/it''s'")},
      {"powershell.exe", "/p", line("Set-Location -LiteralPath '/p'")},
      {"pwsh", "/a\u2019b", refused("Unsupported quote in path")},
      {"cmd.exe", "C:\\it's", line("cd /d \"C:\\it's\"")},
      {"cmd", "C:\\100%", refused("cmd cannot quote this path literally")},
      {"cmd", "C:\\a!", refused("cmd cannot quote this path literally")},
      {"nu", "/n", refused("cd is unavailable for this shell")},
      {"/opt/.bash", "/n", refused("cd is unavailable for this shell")},
      {"", "/n", refused("cd is unavailable for this shell")},
      {"/bin/", "/n", refused("cd is unavailable for this shell")},
      {"bash", "/a\nb", refused("cd needs a printable UTF-8 path")},
      {"bash", "/a\xc2\x9b", refused("cd needs a printable UTF-8 path")},
      {"bash", "/\xff", refused("cd needs a printable UTF-8 path")},
  };
  for (const Case& c : cases) EXPECT_EQ(cd_command(c.path, c.shell), c.out) << c.shell << " " << c.path;
}

// Applies one message; what it typed into the shell and the commands it asked for.
struct Applied {
  std::vector<std::string> injected;
  std::vector<tui::RuntimeCommand> commands;
};

// Makes a new channel and context for the one message, so the result holds what this message
// caused and nothing left from an earlier call. The state is the caller's and carries over between
// calls.
Applied apply(HudState& state, M::Variant message, std::string_view shell = "/bin/bash") {
  auto [tx, rx] = render::make_channel<std::string>();
  tui::UpdateContext ctx;
  hud_update(tx, shell, state, {std::move(message)}, ctx);
  return {rx.drain(100), std::move(ctx.commands)};
}

// Reads the real root directory of the machine, so tests may rely on it having entries but not on
// their names. An empty label list selects the three default tasks.
HudState fresh(std::vector<std::string> labels = {}) { return HudState("/", HudTab::Files, std::move(labels)); }

TEST(HudUpdate, NodeIdsParseAsUnsignedDecimalsWithinTheArena) {
  // One leading plus is accepted; a minus, a second sign, trailing text, an empty id and a number
  // too large for the type are not. 100000 parses but lies past the arena, provided the root has
  // fewer entries than that.
  const std::pair<std::string_view, std::size_t> cases[] = {
      {"+3", 3}, {"3", 3}, {"-1", 0}, {"+", 0}, {"", 0}, {"++3", 0}, {"3x", 0},
      {"99999999999999999999999", 0}, {"100000", 0},
  };
  for (const auto& [id, selected] : cases) {
    HudState state = fresh();
    ASSERT_GT(state.nodes.size(), 3U) << "the file system root has entries";
    // A rejected id leaves selected at 0, its starting value, which alone proves little. The old
    // notice shows the difference: an accepted selection clears it, a rejected one leaves it.
    state.notice = "old";
    apply(state, M::SelectNode{std::string(id)});
    EXPECT_EQ(state.selected, selected) << id;
    EXPECT_EQ(state.notice.has_value(), selected == 0) << id;
  }
}

TEST(HudUpdate, CdTypesTheQuotedLineForTheSelectedDirectoryOnly) {
  HudState state = fresh();
  Applied a = apply(state, M::CdSelected{});
  // The literal is split because a hex escape takes in all hex digits that follow: written in one
  // piece, the "cd" would become part of the \x15 escape.
  EXPECT_EQ(a.injected, std::vector<std::string>{"\x05\x15" "cd '/'\r"});
  EXPECT_EQ(state.notice, "cd → /");

  // Busy, or a file selected: nothing at all.
  state.notice.reset();
  state.busy = true;
  EXPECT_TRUE(apply(state, M::CdSelected{}).injected.empty());
  state.busy = false;
  // The last member says whether the node is a directory. The path need not exist, since the cd is
  // dropped on this flag before anything is typed.
  state.nodes.push_back({std::nullopt, "/file", false});
  state.selected = state.nodes.size() - 1;
  EXPECT_TRUE(apply(state, M::CdSelected{}).injected.empty());
  // Both cases are dropped silently, unlike a refused shell or path, which leaves its reason as
  // the notice.
  EXPECT_FALSE(state.notice);

  // A refusal is the notice; nothing is typed.
  state.selected = 0;
  EXPECT_TRUE(apply(state, M::CdSelected{}, "nu").injected.empty());
  EXPECT_EQ(state.notice, "cd is unavailable for this shell");

  // A closed channel drops the line; the state still changes.
  auto [tx, rx] = render::make_channel<std::string>();
  { auto gone = std::move(rx); }
  tui::UpdateContext ctx;
  // The receiver was moved into a block of its own and destroyed there, so this send has nobody to
  // take it and must neither fail the update nor block it.
  hud_update(tx, "sh", state, {M::CdSelected{}}, ctx);
  EXPECT_EQ(state.notice, "cd → /");
}

std::vector<HudTask> tasks(std::initializer_list<std::pair<const char*, bool>> list) {
  std::vector<HudTask> out;
  for (const auto& [label, done] : list) out.push_back({label, done});
  return out;
}

TEST(HudUpdate, Checklist) {
  HudState state = fresh({"a", "b", "c", "d", "e", "f"});
  apply(state, M::SetTaskDone{2, true});
  apply(state, M::SetTaskDone{5, true});
  // Six tasks have the indices 0 to 5, so 6 is one past the end and must change nothing.
  apply(state, M::SetTaskDone{6, true});
  EXPECT_EQ(state.tasks, tasks({{"a", false}, {"b", false}, {"c", true}, {"d", false}, {"e", false}, {"f", true}}));
  apply(state, M::ClearDone{});
  // Removal closes the gaps, so indices shift: "d" was task 3 and is now task 2.
  EXPECT_EQ(state.tasks, tasks({{"a", false}, {"b", false}, {"d", false}, {"e", false}}));
  apply(state, M::ResetTasks{});
  // Reset rebuilds the list from the remembered labels, which brings back the cleared tasks with
  // all of them open again.
  EXPECT_EQ(state.tasks.size(), 6U);
  EXPECT_EQ(state.tasks[2], (HudTask{"c", false}));
  EXPECT_EQ(fresh().task_labels,
            (std::vector<std::string>{"Review git status & diff", "Run test suite", "Verify release build"}));
}

TEST(HudUpdate, MacrosTypeTheirTextAndFlashUnderOneTimerKey) {
  HudState state = fresh();
  Applied a = apply(state, M::RunMacro{"status", "\x05\x15git status -sb\r"});
  EXPECT_EQ(a.injected, std::vector<std::string>{"\x05\x15git status -sb\r"});
  EXPECT_EQ(state.sent_macro, "status");
  ASSERT_EQ(a.commands.size(), 1U);
  // The update does not wait itself. It asks the runtime for a timer that delivers a HudMessage
  // later; with no runtime here, ClearFlash is applied by hand below.
  const auto* timer = std::get_if<tui::RuntimeCommand::Timer>(&a.commands[0].value());
  ASSERT_NE(timer, nullptr);
  EXPECT_EQ(timer->key, "hud-flash");
  EXPECT_EQ(timer->delay, std::chrono::milliseconds(700));
  EXPECT_TRUE(timer->message.is<HudMessage>());
  apply(state, M::ClearFlash{});
  EXPECT_FALSE(state.sent_macro);

  // The counter is unsigned and wraps to 0 after its largest value, which must not disturb
  // anything.
  state.tick = std::numeric_limits<std::uint64_t>::max();
  apply(state, M::Tick{});
  EXPECT_EQ(state.tick, 0U);
}

// The position in the variant stands for the status, so the enum in ShellStatusMachine has to list
// the alternatives in the same order.
std::size_t status_index(const HudState& state) { return state.status.value.index(); }

// Running and finished times come from the state's clock, here moved by hand.
TEST(HudUpdate, CommandTimerReadsTheStateClock) {
  const tui::ManualClock clock;
  HudState state = fresh();
  // The state holds a copy, yet advancing the original below moves it too, because copies of a
  // ManualClock share their time. It is set before CommandStarted, which takes the start time from
  // it.
  state.clock = std::make_shared<const tui::ManualClock>(clock);
  apply(state, M::CommandStarted{"make"});
  clock.advance(std::chrono::milliseconds(1500));
  // Compares the end alone, since the line starts with a spinner glyph.
  EXPECT_TRUE(status_line(state.status, 0, clock.now()).text.ends_with(" make  1.5s"));
  apply(state, M::CommandFinished{0});
  clock.advance(std::chrono::seconds(3));
  // The elapsed time is fixed when the command finishes: the three seconds that pass afterwards do
  // not count.
  EXPECT_EQ(std::get<ShellStatus::Finished>(state.status.value).elapsed, std::chrono::milliseconds(1500));
  EXPECT_EQ(status_line(state.status, 0, clock.now()).text, "✔ make  1.5s");
}

TEST(HudUpdate, ShellStatusMachine) {
  enum : std::size_t { Ready, Editing, Running, Finished };
  struct Step {
    M::Variant message;
    std::size_t status;
    bool busy;
  };
  // The steps share one state, so each row starts from the one before. While a command runs,
  // Editing changes nothing, and ShellIdle drops busy but keeps the Running status. ClearStatus
  // does the reverse: it resets the status and leaves busy set. The last row finishes a command
  // when none is recorded as running.
  const Step steps[] = {
      {M::Editing{true}, Editing, true},       {M::Editing{false}, Ready, false},
      {M::Editing{true}, Editing, true},       {M::ShellIdle{}, Ready, false},
      {M::CommandStarted{"make"}, Running, true}, {M::Editing{true}, Running, true},
      {M::ShellIdle{}, Running, false},        {M::CommandFinished{2}, Finished, false},
      {M::Editing{true}, Editing, true},       {M::ClearStatus{}, Ready, true},
      {M::CommandFinished{0}, Finished, false},
  };
  HudState state = fresh();
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    apply(state, steps[i].message);
    EXPECT_EQ(status_index(state), steps[i].status) << i;
    EXPECT_EQ(state.busy, steps[i].busy) << i;
  }
  // Finished without a run: "cmd" and no time.
  const auto& last = std::get<ShellStatus::Finished>(state.status.value);
  EXPECT_EQ(last.command, "cmd");
  EXPECT_EQ(last.elapsed, std::chrono::nanoseconds(0));
}

TEST(HudUpdate, ShellEventsMapToMessages) {
  // The numbers are positions in HudMessage::Variant, so adding or moving an alternative ahead of
  // them means changing them here.
  const std::pair<ShellEvent, std::size_t> cases[] = {
      {{ShellEvent::InputChanged{0}}, 11}, {{ShellEvent::InputChanged{4}}, 11}, {{ShellEvent::EditingStarted{}}, 11},
      {{ShellEvent::CommandStarted{"ls"}}, 12}, {{ShellEvent::CommandFinished{3}}, 13}, {{ShellEvent::Prompt{}}, 10},
  };
  for (const auto& [event, index] : cases) EXPECT_EQ(map_shell_event(event).value.index(), index);
  // What counts is whether any input is left: a length of 0 means the line was emptied and editing
  // is over, 4 means there is text.
  EXPECT_FALSE(std::get<M::Editing>(map_shell_event({ShellEvent::InputChanged{0}}).value).editing);
  EXPECT_TRUE(std::get<M::Editing>(map_shell_event({ShellEvent::InputChanged{4}}).value).editing);
  EXPECT_EQ(std::get<M::CommandFinished>(map_shell_event({ShellEvent::CommandFinished{3}}).value).exit_code, 3);
}

TEST(HudView, StatusLines) {
  // Any starting point will do, since the running time is the difference from it: t0 + 1500 ms
  // shows as "1.5s".
  const auto t0 = render::SystemClock().now();
  const std::string thirty = "abcdefghijklmnopqrstuvwxyz1234";
  struct Case {
    ShellStatus status;
    std::uint64_t tick;
    std::string text;
    tui::TuiColor color;
  };
  // A running or successful command is cut to 24 characters, a failed one to 20, which leaves room
  // for its exit code. Times keep one decimal, so 12340 ms is "12.3s". Tick 9 shows the second
  // spinner glyph, so the glyphs have started over by then.
  const Case cases[] = {
      {{ShellStatus::Ready{}}, 0, "● Shell ready · Ctrl+] exit", tui::TuiColor::rgb(0x78, 0xD2, 0xB4)},
      {{ShellStatus::Editing{}}, 0, "✎ Editing command…", tui::TuiColor::rgb(0x8C, 0xBE, 0xFF)},
      {{ShellStatus::Running{thirty, t0}}, 9, "⠙ abcdefghijklmnopqrstuvw…  1.5s", tui::TuiColor::rgb(0xF5, 0xC8, 0x5F)},
      {{ShellStatus::Finished{"cargo test", std::chrono::milliseconds(300), 0}}, 0, "✔ cargo test  0.3s",
       tui::TuiColor::rgb(0x6E, 0xE8, 0xA5)},
      {{ShellStatus::Finished{thirty, std::chrono::milliseconds(12'340), -2}}, 0, "✘ -2 abcdefghijklmnopqrs…  12.3s",
       tui::TuiColor::rgb(0xFF, 0x76, 0x80)},
  };
  for (const Case& c : cases) {
    const StatusLine line = status_line(c.status, c.tick, t0 + std::chrono::milliseconds(1'500));
    EXPECT_EQ(line.text, c.text);
    EXPECT_EQ(line.color, c.color) << c.text;
  }
}

// The runtime's frame, row by row.
std::vector<std::string> rows(const HudRuntime& runtime) {
  const render::Buffer& frame = runtime.frame();
  std::vector<std::string> out;
  for (std::uint16_t y = 0; y < frame.height(); ++y) {
    // Cells lie row after row, so row 8 of the 46 columns wide frame starts at cell 8 * 46 = 368.
    out.push_back(row_text(frame.cells().subspan(std::size_t(y) * frame.width(), frame.width())));
  }
  return out;
}

// The rows run together without a separator, which suits counting; for a position use locate,
// which keeps to one row.
std::string text(const HudRuntime& runtime) { return row_text(runtime.frame().cells()); }

// The cell where `needle` starts on screen.
std::optional<std::pair<std::uint16_t, std::uint16_t>> locate(const HudRuntime& runtime, std::string_view needle) {
  const render::Buffer& frame = runtime.frame();
  for (std::uint16_t y = 0; y < frame.height(); ++y) {
    for (std::uint16_t x = 0; x < frame.width(); ++x) {
      const std::size_t at = std::size_t(y) * frame.width() + x;
      // Builds the text anew from each cell instead of searching the row's string, because a byte
      // offset is not a column: the box's border glyphs take three bytes but one cell. The result
      // can thus serve as a mouse position. The topmost match wins, then the leftmost.
      if (row_text(frame.cells().subspan(at, frame.width() - x)).starts_with(needle)) return std::pair(x, y);
    }
  }
  return std::nullopt;
}

std::size_t occurrences(std::string_view haystack, std::string_view needle) {
  std::size_t n = 0;
  // Advances by one byte, so overlapping matches count too: "aa" occurs twice in "aaa".
  for (std::size_t at = haystack.find(needle); at != std::string_view::npos; at = haystack.find(needle, at + 1)) ++n;
  return n;
}

// Drives the real runtime without a terminal: time moves when the test advances the clock, input
// comes in through step, and what would be typed into the shell waits in injected.
struct Headless {
  tui::ManualClock clock;
  InjectionReceiver injected;
  // Declared after the clock because members are initialized in this order and the runtime is
  // built from it.
  HudRuntime runtime;

  explicit Headless(HudState state, std::string shell = "/bin/bash")
      : Headless(std::move(state), std::move(shell), render::make_channel<std::string>()) {}

  // A failed ASSERT in a helper leaves the helper alone; the calling test records the failure and
  // goes on.
  void step(std::vector<render::Event> events = {}) { ASSERT_TRUE(runtime.step(events)); }
  // Looks the label up in the last drawn frame, so a step must have run before the first click,
  // and a label that has changed, such as a task count, must be given in its current form.
  void click(std::string_view label) {
    const auto at = locate(runtime, label);
    ASSERT_TRUE(at) << label << " not on screen";
    using render::MouseEvent;
    using render::MouseEventKind;
    // Press and release land on the same cell within one step, which makes them a click, on the
    // first cell of the label.
    step({MouseEvent{MouseEventKind::Press, render::MouseButton::Left, at->first, at->second, {}},
          MouseEvent{MouseEventKind::Release, render::MouseButton::Left, at->first, at->second, {}}});
  }

 private:
  // Both ends must come from the same make_channel call, so the public constructor passes the pair
  // here to be split: the receiver for the test, the sender for the runtime.
  Headless(HudState state, std::string shell, std::pair<InjectionSender, InjectionReceiver> channel)
      : injected(std::move(channel.second)),
        runtime(build_hud_runtime(std::move(state), std::move(channel.first), std::move(shell), clock)) {}
};

TEST(HudView, FrameIsTheTitledBoxWithTheActiveTab) {
  Headless hud(HudState("/", HudTab::Files, {}));
  hud.step();
  const std::vector<std::string> frame = rows(hud.runtime);
  ASSERT_EQ(frame.size(), 16U);
  EXPECT_EQ(frame[0], "╭─vantok HUD  ·  drag title──────────────────╮");
  EXPECT_TRUE(frame[1].starts_with("│ ● Shell ready · Ctrl+] exit")) << frame[1];
  EXPECT_TRUE(frame[8].starts_with("│ │+ /")) << "the tree's folded root: " << frame[8];
  EXPECT_TRUE(locate(hud.runtime, "cd here"));
  EXPECT_TRUE(locate(hud.runtime, "Tasks 0/3"));

  hud.click("Tasks 0/3");
  EXPECT_EQ(hud.runtime.state().tab, HudTab::Tasks);
  EXPECT_EQ(occurrences(text(hud.runtime), "[ ] "), 3U);
  // A click on a task's text toggles it; the box need not be hit.
  hud.click("Run test suite");
  EXPECT_TRUE(hud.runtime.state().tasks[1].done);
  EXPECT_TRUE(locate(hud.runtime, "[x] Run test suite"));
  EXPECT_TRUE(locate(hud.runtime, "Tasks 1/3"));
  hud.click("Clear done");
  EXPECT_EQ(hud.runtime.state().tasks.size(), 2U);
}

// The title is the handle that drags the box: each of its cells reads against
// the background it is drawn on.
TEST(HudView, TitleContrastsWithItsBackground) {
  Headless hud(HudState("/", HudTab::Files, {}));
  hud.step();
  const auto at = locate(hud.runtime, kHudTitle);
  ASSERT_TRUE(at);
  // Counts columns, not bytes: the title's middle dot is two bytes but one column.
  const std::uint16_t width = tui::text::width_u16(kHudTitle, tui::text::TextMetrics{});
  for (std::uint16_t x = at->first; x < at->first + width; ++x) {
    const render::Style& style = hud.runtime.frame().cell(x, at->second).content.style;
    const auto fg = style.foreground();
    const auto bg = style.background();
    // The ratio needs actual color values, so a cell left at the terminal's default or using an
    // indexed color fails here.
    ASSERT_TRUE(fg && fg->is_rgb() && bg && bg->is_rgb()) << "column " << x;
    EXPECT_GE(tui::contrast_ratio(fg->rgb_value(), bg->rgb_value()), tui::kReadableContrast) << "column " << x;
  }
}

TEST(HudView, ChecklistShowsSevenOfNineAndAllClearWhenEmpty) {
  std::vector<std::string> nine;
  for (int i = 1; i <= 9; ++i) nine.push_back(fmt::format("task {}", i));
  Headless hud(HudState("/", HudTab::Tasks, nine));
  hud.step();
  // The box has room for seven rows. The tab still counts all nine tasks, so the rest are hidden,
  // not lost.
  EXPECT_EQ(occurrences(text(hud.runtime), "[ ] task"), 7U);
  EXPECT_TRUE(locate(hud.runtime, "Tasks 0/9"));
  EXPECT_FALSE(locate(hud.runtime, "task 8"));

  Headless empty(HudState("/", HudTab::Tasks, {"only"}));
  // The order matters: ClearDone removes what is done by then, so the task has to be marked first.
  ASSERT_TRUE(empty.runtime.post(M{M::SetTaskDone{0, true}}));
  ASSERT_TRUE(empty.runtime.post(M{M::ClearDone{}}));
  empty.step();
  EXPECT_TRUE(locate(empty.runtime, "All clear! Nice work."));
  EXPECT_TRUE(locate(empty.runtime, "Tasks 0/0"));
  empty.click("Reset");
  EXPECT_TRUE(locate(empty.runtime, "[ ] only"));
}

// A label's control characters, C0, C1 and the invisible ones of text, are
// drawn escaped, also after a reset; a backslash shows doubled.
TEST(HudView, ChecklistShowsControlCharactersEscaped) {
  // Escaping covers characters that would move the cursor, start a sequence or hide and reorder
  // text. Doubling the backslash keeps a label that contains an escape's spelling apart from a
  // real control character. Combining accents and emoji with a skin tone pass unchanged.
  const std::pair<std::string, std::string> labels[] = {
      {"a\tb", "[ ] a\\tb"},
      {"x\x1b[31my", "[ ] x\\u{1b}[31my"},
      {"c\xc2\x9b" "d", "[ ] c\\u{9b}d"},
      {"\xe2\x80\x8bz", "[ ] \\u{200b}z"},
      {"\xe2\x80\xae" "rtl", "[ ] \\u{202e}rtl"},
      {"a\\b", "[ ] a\\\\b"},
      {"e\xcc\x81 \xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd", "[ ] e\xcc\x81 \xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd"},
  };
  for (const auto& [label, shown] : labels) {
    Headless hud(HudState("/", HudTab::Tasks, {label}));
    hud.step();
    EXPECT_TRUE(locate(hud.runtime, shown)) << render::text::escape_debug(label) << "\n" << text(hud.runtime);
    // Clearing and resetting creates the task a second time from the remembered label, so that
    // path has to escape it as well.
    ASSERT_TRUE(hud.runtime.post(M{M::SetTaskDone{0, true}}));
    ASSERT_TRUE(hud.runtime.post(M{M::ClearDone{}}));
    hud.step();
    hud.click("Reset");
    EXPECT_TRUE(locate(hud.runtime, shown)) << render::text::escape_debug(label);
  }
}

TEST(HudView, QuickMacrosTypeTheirLineAndFlashUntilTheTimer) {
  Headless hud(HudState("/", HudTab::Quick, {}));
  hud.step();
  EXPECT_TRUE(locate(hud.runtime, "One-click commands injected into shell:"));
  hud.click("ls -la");
  // A shell command first clears the input line, while the answer below is typed as it is: it is
  // meant for a program that is asking, not for a shell prompt.
  EXPECT_EQ(hud.injected.drain(10), std::vector<std::string>{"\x05\x15ls -la\r"});
  EXPECT_TRUE(locate(hud.runtime, "✓ Sent: ls -la"));
  hud.click("» yes, continue");
  // The leading "» " belongs to the button and is not typed.
  EXPECT_EQ(hud.injected.drain(10), std::vector<std::string>{"yes, continue\r"});
  EXPECT_TRUE(locate(hud.runtime, "✓ Sent: » yes, continue"));
  EXPECT_FALSE(locate(hud.runtime, "✓ Sent: ls -la"));
  // The flash lasts 700 ms: at 699 it still shows, one millisecond later it is gone and the button
  // has its own label back.
  hud.clock.advance(std::chrono::milliseconds(699));
  hud.step();
  EXPECT_TRUE(locate(hud.runtime, "✓ Sent:"));
  hud.clock.advance(std::chrono::milliseconds(1));
  hud.step();
  EXPECT_FALSE(locate(hud.runtime, "✓ Sent:"));
  EXPECT_TRUE(locate(hud.runtime, "» yes, continue"));
}

TEST(HudView, FooterShowsTheNoticeOrTheSelectionCutTo22) {
  Headless hud(HudState("/", HudTab::Files, {}));
  ASSERT_TRUE(hud.runtime.post(M{M::ExpandNode{"0"}}));
  hud.step();
  EXPECT_TRUE(locate(hud.runtime, "cd here   /"));
  ASSERT_TRUE(hud.runtime.post(M{M::CdSelected{}}));
  hud.step();
  // The notice takes the place of the selected node's label in the footer.
  EXPECT_TRUE(locate(hud.runtime, "cd here   cd → /"));
  EXPECT_EQ(hud.injected.drain(10), std::vector<std::string>{"\x05\x15" "cd '/'\r"});

  Headless missing(HudState("/nonexistent/vantok-hud", HudTab::Files, {}));
  ASSERT_TRUE(missing.runtime.post(M{M::ExpandNode{"0"}}));
  missing.step();
  // The limit of 22 includes the ellipsis, so 21 characters of the message remain.
  EXPECT_TRUE(locate(missing.runtime, "cd here   No such file or direc…"));
}

TEST(HudView, SpinnerAdvancesWithTheTickInterval) {
  Headless hud(HudState("/", HudTab::Files, {}));
  ASSERT_TRUE(hud.runtime.post(M{M::CommandStarted{"sleep 9"}}));
  hud.step();
  EXPECT_TRUE(locate(hud.runtime, "⠋ sleep 9"));
  // 250 ms is enough for one tick, which moves the spinner on by one glyph.
  hud.clock.advance(std::chrono::milliseconds(250));
  hud.step();
  EXPECT_TRUE(locate(hud.runtime, "⠙ sleep 9"));
}

// The explorer's expansion and its active row outlive a visit to another tab.
TEST_F(HudFiles, TheTreeKeepsItsExpansionAndSelectionAcrossTabs) {
  folder("alpha");
  std::ofstream(path("alpha/inner.txt")) << "x";
  file("zeta.txt");
  Headless hud(HudState(dir_.string(), HudTab::Files, {}));
  hud.step();
  // Opens the root when its children do not show yet; an open root is left alone, since a click
  // could fold it.
  if (!locate(hud.runtime, "alpha")) hud.click(dir_.filename().string());
  hud.click("alpha");
  ASSERT_TRUE(locate(hud.runtime, "inner.txt")) << text(hud.runtime);
  EXPECT_TRUE(locate(hud.runtime, "cd here   alpha")) << "the footer names the active row\n" << text(hud.runtime);
  // Returns the style of the label's first cell, or nothing when the label is not on screen.
  const auto style_of = [&](std::string_view label) {
    const auto at = locate(hud.runtime, label);
    return at ? std::optional(hud.runtime.frame().cell(at->first, at->second).content.style) : std::nullopt;
  };
  const std::optional<render::Style> active = style_of("alpha");
  // Without this check, a label missing both now and after the tab change would compare equal
  // below, nothing against nothing.
  ASSERT_TRUE(active);
  EXPECT_NE(active, style_of("zeta.txt")) << "the active row stands out";

  hud.click("Tasks 0/3");
  ASSERT_FALSE(locate(hud.runtime, "inner.txt"));
  hud.click("Files");
  EXPECT_TRUE(locate(hud.runtime, "inner.txt")) << text(hud.runtime);
  EXPECT_EQ(style_of("alpha"), active);
  EXPECT_TRUE(locate(hud.runtime, "cd here   alpha")) << text(hud.runtime);
  hud.click("zeta.txt");
  // A file can be selected and named in the footer, although "cd here" does nothing for it.
  EXPECT_TRUE(locate(hud.runtime, "cd here   zeta.txt")) << text(hud.runtime);
}

// The spinner's interval wakes the HUD and draws only while it turns: an
// idle HUD asks for no wake-up at all.
TEST(HudView, TheIntervalWakesAndDrawsOnlyWhileTheSpinnerTurns) {
  Headless hud(HudState("/", HudTab::Files, {}));
  hud.step();
  // Advances the clock and steps without any input, so a drawn frame can come from the passing of
  // time alone.
  const auto drawn_after = [&](std::chrono::milliseconds wait) {
    hud.clock.advance(wait);
    const auto stepped = hud.runtime.step();
    return stepped && stepped->drawn;
  };
  struct Case {
    const char* name;
    std::optional<M> message;
    bool turns;
  };
  // The cases run in order on one HUD: "finished" ends the command begun by "running", and
  // "cleared" stops the second one while it still runs.
  const std::vector<Case> cases{
      {"ready", std::nullopt, false},
      {"editing", M{M::Editing{true}}, false},
      {"running", M{M::CommandStarted{"sleep 9"}}, true},
      {"finished", M{M::CommandFinished{0}}, false},
      {"running again", M{M::CommandStarted{"make"}}, true},
      {"cleared", M{M::ClearStatus{}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.message) {
      ASSERT_TRUE(hud.runtime.post(*c.message));
    }
    // Applies the message and draws its effect first, so the frame looked for afterwards is not
    // the one the message itself causes.
    hud.step();
    const std::optional<tui::Instant> deadline =
        c.turns ? std::optional(hud.clock.now() + kTickPeriod) : std::nullopt;
    // The deadline counts from the present clock time, which has not moved since the step; without
    // a turning spinner there must be none.
    EXPECT_EQ(hud.runtime.next_deadline(), deadline);
    EXPECT_EQ(drawn_after(std::chrono::milliseconds(250)), c.turns);
  }
}

}  // namespace
}  // namespace vantok::playground::hud
