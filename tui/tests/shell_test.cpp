/*
 * Feeds key events to a Shell and compares its answers, written as short strings, with the
 * expected list. Each binding made by `says` answers with its own label, so a string tells which
 * binding won. `run` passes key, focus, modal and time of each step to handle_key and keeps using
 * the same Shell, so a half-typed sequence carries over from one step to the next. Time is an
 * argument, so time-outs are tested without waiting.
 */
#include <gtest/gtest.h>

#include <string>

#include "test_widgets.hpp"
#include "vantok/tui/shell.hpp"

namespace vantok::tui {
namespace {

using render::KeyCode;
using render::KeyEventKind;
using render::KeyModifiers;
using testing::id;
using namespace std::chrono_literals;

KeyEvent ch(char32_t c, std::uint8_t modifiers = KeyModifiers::NONE) {
  return KeyEvent{KeyCode::character(c), KeyModifiers{modifiers}};
}
const KeyEvent ctrl_k = ch('k', KeyModifiers::CONTROL);
const KeyEvent tab{KeyCode::Kind::Tab};
const KeyEvent shift_tab{KeyCode::Kind::Tab, KeyModifiers{KeyModifiers::SHIFT}};

// The label is copied into the callback, which outlives this call.
KeyBinding says(std::string text) {
  return KeyBinding::create(text, "", [text] { return text; });
}

// The shell's answer as text: "-" unhandled, "…" pending, else the message.
std::string answer(ShellOutcome outcome) {
  switch (outcome.kind()) {
    case ShellOutcome::Kind::Unhandled: return "-";
    case ShellOutcome::Kind::Pending: return "…";
    // take needs an rvalue, so the message is moved out of the outcome, which this function owns.
    case ShellOutcome::Kind::Message: return std::move(outcome.message()).take<std::string>();
  }
  return "?";
}

// `at` is measured from the start of the clock, not from the previous step, so two steps with the
// default have no time between them.
struct Step {
  KeyEvent key;
  std::optional<WidgetId> focused = std::nullopt;
  Duration at = 0ms;
  std::optional<WidgetId> modal = std::nullopt;
};

std::vector<std::string> run(Shell& shell, const std::vector<Step>& steps) {
  std::vector<std::string> out;
  for (const Step& s : steps) out.push_back(answer(shell.handle_key(s.key, s.focused, s.modal, Instant{} + s.at)));
  return out;
}

// The bare s is scoped to the editor, so outside it an s gets an answer only as the end of the
// chord.
Shell chords() {
  return Shell(500ms)
      .bind(says("save").sequence({ctrl_k, ch('s')}))
      .bind(says("x").key(ch('x')))
      .bind(says("s").key(ch('s')).scoped(id("editor")));
}

using Answers = std::vector<std::string>;

TEST(Shell, ChordWithinTimeOutFires) {
  Shell shell = chords();
  EXPECT_EQ(run(shell, {{ctrl_k}, {ch('s'), std::nullopt, 400ms}}), (Answers{"…", "save"}));
  EXPECT_FALSE(shell.is_pending());
}

TEST(Shell, ChordAfterTimeOutDropsTheFirstKey) {
  Shell shell = chords();
  // The limit is exclusive: at exactly 500 ms the chord is already dead, and s is looked up as a
  // fresh key. Without focus in the editor nothing is bound to it.
  EXPECT_EQ(run(shell, {{ctrl_k}, {ch('s'), std::nullopt, 500ms}}), (Answers{"…", "-"}));
  // Unless the second key alone is a trigger.
  EXPECT_EQ(run(shell, {{ctrl_k, id("editor")}, {ch('s'), id("editor"), 600ms}}), (Answers{"…", "s"}));
}

TEST(Shell, DeadSequenceIsRetriedWithTheLastKey) {
  Shell shell = chords();
  // No sequence goes on with x, so the pending key is dropped and x is looked up alone. Ctrl+K
  // itself gets no second answer.
  EXPECT_EQ(run(shell, {{ctrl_k}, {ch('x')}}), (Answers{"…", "x"}));
  EXPECT_EQ(run(shell, {{ctrl_k}, {ch('y')}}), (Answers{"…", "-"}));
  EXPECT_FALSE(shell.is_pending());
  // The retry may start a new sequence.
  EXPECT_EQ(run(shell, {{ctrl_k}, {ctrl_k}, {ch('s')}}), (Answers{"…", "…", "save"}));
}

TEST(Shell, FocusMoveRestartsTheSequence) {
  Shell shell = chords();
  // Gaining or losing focus counts as a move just like going from a to b. The last case keeps the
  // focus and shows the chord still works.
  EXPECT_EQ(run(shell, {{ctrl_k, id("a")}, {ch('s'), id("b")}}), (Answers{"…", "-"}));
  EXPECT_EQ(run(shell, {{ctrl_k}, {ch('s'), id("b")}}), (Answers{"…", "-"}));
  EXPECT_EQ(run(shell, {{ctrl_k, id("a")}, {ch('s')}}), (Answers{"…", "-"}));
  EXPECT_EQ(run(shell, {{ctrl_k, id("a")}, {ch('s'), id("a")}}), (Answers{"…", "save"}));
}

TEST(Shell, ScopesAndModals) {
  Shell shell = Shell(1s)
                    .bind(says("global").key(ch('g')))
                    .bind(says("panel").key(ch('p')).scoped(id("panel")))
                    .bind(says("dialog").key(ch('d')).scoped(id("dialog", "ok")));
  // A scope covers the widgets below it: focus on panel/3 reaches the binding of panel. A global
  // binding needs no particular focus.
  EXPECT_EQ(run(shell, {{ch('p')}, {ch('p'), id("other")}, {ch('p'), id("panel", 3)}, {ch('g'), id("panel")}}),
            (Answers{"-", "-", "panel", "global"}));
  // While a modal is open global bindings and bindings outside it are off.
  const auto inside = id("dialog", "ok", 0);
  // In the last step the focus matches the scope of p, yet the open dialog still turns that
  // binding off.
  EXPECT_EQ(run(shell, {{ch('g'), inside, 0ms, id("dialog")}, {ch('d'), inside, 0ms, id("dialog")},
                        {ch('p'), id("panel"), 0ms, id("dialog")}}),
            (Answers{"-", "dialog", "-"}));
}

TEST(Shell, DeeperScopeWinsThenDeclarationOrder) {
  Shell shell = Shell(1s)
                    .bind(says("first").key(ch('q')))
                    .bind(says("second").key(ch('q')))
                    .bind(says("outer").key(ch('w')).scoped(id("a")))
                    .bind(says("inner").key(ch('w')).scoped(id("a", "b")));
  EXPECT_EQ(run(shell, {{ch('q')}, {ch('w'), id("a", "b")}, {ch('w'), id("a", "c")}}),
            (Answers{"first", "inner", "outer"}));
}

TEST(Shell, PartialMatchOfDeeperScopeWinsOverFullMatch) {
  Shell shell = Shell(1s)
                    .bind(says("plain").key(ctrl_k))
                    .bind(says("chord").sequence({ctrl_k, ch('c')}).scoped(id("e")));
  // Under e the first key completes "plain" but only begins "chord", and the deeper scope makes
  // the shell wait. Under f the chord is out of scope, so "plain" fires at once.
  EXPECT_EQ(run(shell, {{ctrl_k, id("e")}, {ch('c'), id("e")}}), (Answers{"…", "chord"}));
  EXPECT_EQ(run(shell, {{ctrl_k, id("f")}}), (Answers{"plain"}));
}

TEST(Shell, KeyIdentityReleasesAndDisabledBindings) {
  Shell shell = Shell(1s)
                    .bind(says("tab").key(tab))
                    .bind(says("K").key(ch('K')))
                    .bind(says("off").key(ch('o')).disabled());
  KeyEvent released = tab;
  released.kind = KeyEventKind::Release;
  KeyEvent repeated = tab;
  repeated.kind = KeyEventKind::Repeat;
  KeyEvent keypad = ch('K');
  keypad.state.bits = render::KeyEventState::KEYPAD;
  // Modifiers and letter case are part of a key's identity, the keypad flag is not. A repeat fires
  // like a press, a release does not.
  EXPECT_EQ(run(shell, {{shift_tab}, {ch('k')}, {released}, {repeated}, {keypad}, {ch('o')},
                        {ch('K', KeyModifiers::CONTROL)}}),
            (Answers{"-", "-", "-", "tab", "K", "-", "-"}));
}

TEST(Shell, ReleaseLeavesThePendingSequence) {
  Shell shell = chords();
  KeyEvent released = ch('s');
  released.kind = KeyEventKind::Release;
  // A terminal that reports releases can send one between the keys of a chord, so it must not end
  // the sequence.
  EXPECT_EQ(run(shell, {{ctrl_k}, {released}, {ch('s')}}), (Answers{"…", "-", "save"}));
}

}  // namespace
}  // namespace vantok::tui
