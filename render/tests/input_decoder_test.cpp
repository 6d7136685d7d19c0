/*
 * Checks that terminal input bytes become the right key, mouse, paste and focus events, and that
 * terminal replies are kept apart from them. Small builders make the expected events, and a table
 * pairs byte strings with them; its rows run once in a single feed and once a byte at a time, so
 * results cannot depend on where reads split. Further tests cover what the table cannot: input
 * that is settled by a timeout, pastes that stay open or exceed their limit, and cursor reports
 * whose meaning depends on an earlier request. The decoder holds state between feeds, so tests
 * start from a fresh one and the order of calls on it matters.
 */
#include "vantok/render/input_decoder.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>
#include <vector>

namespace vantok::render {

// Readable failure output for events.
void PrintTo(const KeyEvent& k, std::ostream* os) {
  *os << fmt::format("Key(kind {}, payload {:#x}, base {:#x}, mods {:#x}, event {}, state {:#x})", int(k.code.kind()),
                     std::uint32_t(k.code.character()), std::uint32_t(k.base_key().character()), k.modifiers.bits,
                     int(k.kind), k.state.bits);
}
void PrintTo(const MouseEvent& m, std::ostream* os) {
  *os << fmt::format("Mouse(kind {}, button {}, {}x{}, mods {:#x})", int(m.kind), int(m.button), m.column, m.row,
                     m.modifiers.bits);
}
// The debug format quotes and escapes the text, so ESC bytes and line breaks in a failed paste
// comparison are printed visibly instead of acting on the terminal.
void PrintTo(const PasteEvent& p, std::ostream* os) { *os << fmt::format("Paste({:?})", p.text); }

namespace {

using Kind = KeyCode::Kind;
constexpr std::uint8_t SHIFT = KeyModifiers::SHIFT, ALT = KeyModifiers::ALT, CONTROL = KeyModifiers::CONTROL;

// Builds a key event from raw modifier and state bits; no base key is set here, which is what
// shifted() adds.
Event key(KeyCode code, std::uint8_t mods = 0, KeyEventKind kind = KeyEventKind::Press, std::uint8_t state = 0) {
  return KeyEvent{code, {mods}, kind, {state}};
}
// Shift is not derived from the character: an uppercase letter needs it spelled out, as in ch('A',
// SHIFT), because the decoder reports it.
Event ch(char32_t c, std::uint8_t mods = 0) { return key(KeyCode::character(c), mods); }
// A key reported by its shifted character, with Shift, and its base key.
Event shifted(char32_t c, char32_t base, KeyEventKind kind = KeyEventKind::Press) {
  // For example "\x1b[97:65;2u" gives 'A' (65) as the code, 'a' (97) as the base and Shift from
  // the modifier parameter 2.
  KeyEvent k{KeyCode::character(c), {SHIFT}, kind, {}};
  k.base = KeyCode::character(base);
  return k;
}
// Column and row count from zero while the terminal's reports count from one, so a report at 10;5
// is expected as 9, 4.
Event mouse(MouseEventKind kind, MouseButton button, std::uint16_t column, std::uint16_t row, std::uint8_t mods = 0) {
  return MouseEvent{kind, button, column, row, {mods}};
}

// Keeps the events in order and leaves out terminal replies. A comparison through this helper
// therefore says nothing about replies; tests that care about them compare the decoded list
// itself.
std::vector<Event> events_of(const std::vector<DecodedInput>& decoded) {
  std::vector<Event> events;
  for (const auto& d : decoded) {
    if (const auto* e = std::get_if<Event>(&d)) events.push_back(*e);
  }
  return events;
}

// One table row: the name labels failures, and the bytes are a std::string so that they can hold a
// NUL.
struct Case {
  std::string name;
  std::string bytes;
  std::vector<Event> expected;
};

// Rows must end with nothing pending, since the test also checks that no timeout is awaited.
// Literals such as "\xFF" "a" are split because a hex escape swallows all hex digits that follow
// it. Modifier parameters are one more than the bit sum of Shift 1, Alt 2 and Control 4: 5 is
// Control, 4 is Shift with Alt, and 65 is the Caps Lock bit 64 plus one.
std::vector<Case> table() {
  using MK = MouseEventKind;
  using MB = MouseButton;
  // In SGR mouse codes 4, 8 and 16 are Shift, Alt and Control, so 28 is a left press with all
  // three; 32 marks motion, so 34 is a right drag, and 35 is a move with no button, expected with
  // Left as filler. Legacy reports add 32 to each value: a space is button 0, '#' is 3, a release,
  // and '!' is position 1, hence 0. Among the dropped codes, 55296 and 57343 bound the surrogates
  // and 1114112 is one past the last code point.
  return {
      {"plain character", "a", {ch('a')}},
      {"uppercase implies shift", "A", {ch('A', SHIFT)}},
      {"two-byte UTF-8", "\xC3\xA9", {ch(U'é')}},
      {"three-byte UTF-8", "\xE6\x97\xA5", {ch(U'日')}},
      {"four-byte UTF-8", "\xF0\x9F\x90\x8B", {ch(U'🐋')}},
      {"invalid UTF-8 is dropped", "\xFF" "a\xC3" "b", {ch('a'), ch('b')}},
      {"C1 controls as UTF-8 are dropped", "\xC2\x80" "a\xC2\x9B" "b\xC2\x9F", {ch('a'), ch('b')}},
      {"ctrl letter", "\x01", {ch('a', CONTROL)}},
      {"ctrl space", std::string(1, '\0'), {ch(' ', CONTROL)}},
      {"ctrl digit range", "\x1C\x1F", {ch('4', CONTROL), ch('7', CONTROL)}},
      {"tab, carriage return, line feed", "\t\r\n", {key(Kind::Tab), key(Kind::Enter), key(Kind::Enter)}},
      {"DEL and BS are backspace", "\x7F\x08", {key(Kind::Backspace), key(Kind::Backspace)}},
      {"alt letter", "\x1bx", {ch('x', ALT)}},
      {"alt uppercase", "\x1bQ", {ch('Q', ALT | SHIFT)}},
      {"escape then ctrl letter", "\x1b\x01", {key(Kind::Esc), ch('a', CONTROL)}},
      {"escape then ctrl c", "\x1b\x03", {key(Kind::Esc), ch('c', CONTROL)}},
      {"alt enter", "\x1b\r", {key(Kind::Enter, ALT)}},
      {"alt tab", "\x1b\t", {key(Kind::Tab, ALT)}},
      {"alt backspace", "\x1b\x7F", {key(Kind::Backspace, ALT)}},
      {"alt UTF-8", "\x1b\xC3\xA9", {ch(U'é', ALT)}},
      {"double escape", "\x1b\x1b[A", {key(Kind::Esc), key(Kind::Up)}},
      {"CSI arrows", "\x1b[A\x1b[B\x1b[C\x1b[D", {key(Kind::Up), key(Kind::Down), key(Kind::Right), key(Kind::Left)}},
      {"CSI home end", "\x1b[H\x1b[F", {key(Kind::Home), key(Kind::End)}},
      {"CSI modified arrow", "\x1b[1;5C", {key(Kind::Right, CONTROL)}},
      {"CSI shift alt home", "\x1b[1;4H", {key(Kind::Home, SHIFT | ALT)}},
      {"SS3 arrows and F1-F4", "\x1bOA\x1bOP\x1bOQ\x1bOR\x1bOS",
       {key(Kind::Up), key(KeyCode::function(1)), key(KeyCode::function(2)), key(KeyCode::function(3)),
        key(KeyCode::function(4))}},
      {"SS3 with modifier", "\x1bO5P", {key(KeyCode::function(1), CONTROL)}},
      {"tilde keys", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~\x1b[1~\x1b[4~",
       {key(Kind::Insert), key(Kind::Delete), key(Kind::PageUp), key(Kind::PageDown), key(Kind::Home),
        key(Kind::End)}},
      {"function keys", "\x1b[15~\x1b[17~\x1b[21~\x1b[24~\x1b[34~",
       {key(KeyCode::function(5)), key(KeyCode::function(6)), key(KeyCode::function(10)),
        key(KeyCode::function(12)), key(KeyCode::function(20))}},
      {"modified function key", "\x1b[24;3~", {key(KeyCode::function(12), ALT)}},
      {"shift tab", "\x1b[Z", {key(Kind::Tab, SHIFT)}},
      {"modified F3 is not a cursor report", "\x1b[1;5R", {key(KeyCode::function(3), CONTROL)}},
      {"other-keys form", "\x1b[27;5;97~\x1b[27;2;13~", {ch('a', CONTROL), key(Kind::Enter, SHIFT)}},
      {"keyboard protocol character", "\x1b[97u", {ch('a')}},
      {"keyboard protocol ctrl", "\x1b[99;5u", {ch('c', CONTROL)}},
      {"keyboard protocol repeat and release", "\x1b[119;1:2u\x1b[119;1:3u",
       {key(KeyCode::character('w'), 0, KeyEventKind::Repeat), key(KeyCode::character('w'), 0, KeyEventKind::Release)}},
      {"keyboard protocol shifted alternate keeps its base key", "\x1b[97:65;2u", {shifted('A', 'a')}},
      // Shift let go before the key: the release names the base key alone.
      {"keyboard protocol shifted punctuation, press, repeat and both releases",
       "\x1b[47:63;2u\x1b[47:63;2:2u\x1b[47:63;2:3u\x1b[47;1:3u",
       {shifted('?', '/'), shifted('?', '/', KeyEventKind::Repeat), shifted('?', '/', KeyEventKind::Release),
        key(KeyCode::character('/'), 0, KeyEventKind::Release)}},
      {"keyboard protocol lock state", "\x1b[97;65u", {key(KeyCode::character('a'), 0, KeyEventKind::Press, KeyEventState::CAPS_LOCK)}},
      {"keyboard protocol control, surrogate and out-of-range codes are dropped",
       "\x1b[155u\x1b[128;5u\x1b[55296u\x1b[57343u\x1b[1114112u\x1b[4294967295u\x1b[27;5;155~\x1b[98u",
       {ch('b')}},
      {"keyboard protocol control as shifted alternate is ignored", "\x1b[97:155;2u\x1b[97:55296;2u",
       {ch('a', SHIFT), ch('a', SHIFT)}},
      {"keyboard protocol named keys", "\x1b[13u\x1b[9;2u\x1b[27u\x1b[127u",
       {key(Kind::Enter), key(Kind::Tab, SHIFT), key(Kind::Esc), key(Kind::Backspace)}},
      {"keyboard protocol released arrow", "\x1b[1;1:3A", {key(Kind::Up, 0, KeyEventKind::Release)}},
      {"keyboard protocol private keys", "\x1b[57376u\x1b[57399u\x1b[57428u\x1b[57441;2u\x1b[57358u",
       {key(KeyCode::function(13)), key(KeyCode::character('0'), 0, KeyEventKind::Press, KeyEventState::KEYPAD),
        key(KeyCode::media(MediaKeyCode::Play)), key(KeyCode::modifier(ModifierKeyCode::LeftShift), SHIFT),
        key(Kind::CapsLock)}},
      {"keyboard protocol keypad begin", "\x1b[57427~", {key(Kind::KeypadBegin, 0, KeyEventKind::Press, KeyEventState::KEYPAD)}},
      {"SGR press and release", "\x1b[<0;10;5M\x1b[<0;10;5m",
       {mouse(MK::Press, MB::Left, 9, 4), mouse(MK::Release, MB::Left, 9, 4)}},
      {"SGR buttons", "\x1b[<1;1;1M\x1b[<2;1;1M",
       {mouse(MK::Press, MB::Middle, 0, 0), mouse(MK::Press, MB::Right, 0, 0)}},
      {"SGR drag and move", "\x1b[<32;3;4M\x1b[<34;3;4M\x1b[<35;7;8M",
       {mouse(MK::Drag, MB::Left, 2, 3), mouse(MK::Drag, MB::Right, 2, 3), mouse(MK::Move, MB::Left, 6, 7)}},
      {"SGR wheel", "\x1b[<64;1;1M\x1b[<65;1;1M\x1b[<66;1;1M\x1b[<67;1;1M",
       {mouse(MK::ScrollUp, MB::Left, 0, 0), mouse(MK::ScrollDown, MB::Left, 0, 0),
        mouse(MK::ScrollLeft, MB::Left, 0, 0), mouse(MK::ScrollRight, MB::Left, 0, 0)}},
      {"SGR modifiers", "\x1b[<28;300;200M", {mouse(MK::Press, MB::Left, 299, 199, SHIFT | ALT | CONTROL)}},
      {"SGR extra buttons and zero coordinates dropped", "\x1b[<128;1;1M\x1b[<0;0;1M", {}},
      {"legacy mouse", "\x1b[M !!\x1b[M#!!", {mouse(MK::Press, MB::Left, 0, 0), mouse(MK::Release, MB::Left, 0, 0)}},
      {"focus", "\x1b[I\x1b[O", {FocusGained{}, FocusLost{}}},
      {"paste with line breaks", "\x1b[200~one\r\ntwo\rthree\nfour\x1b[201~", {PasteEvent{"one\ntwo\nthree\nfour"}}},
      {"paste keeps escapes that are not its end", "\x1b[200~a\x1b[A\x1b[201b\x1b[201~", {PasteEvent{"a\x1b[A\x1b[201b"}}},
      {"paste of invalid UTF-8", "\x1b[200~a\xFF\x1b[201~", {PasteEvent{"a\xEF\xBF\xBD"}}},
      {"empty paste", "\x1b[200~\x1b[201~", {PasteEvent{""}}},
      {"late replies vanish",
       "x\x1b[?62;4c\x1b[>1;10;0c\x1b[6;20;10t\x1b[4;600;800t\x1b[12;40R\x1b[?12;40R\x1b[?2026;2$y"
       "\x1b_Gi=1;OK\x1b\\\x1bP>|term 1.0\x1b\\\x1b]11;rgb:0000/0000/0000\x07\x1b]10;?\x1b\\\x1b[?1u\x1b[0n"
       "y",
       {ch('x'), ch('y')}},
      {"overlong sequence dropped", "\x1b[" + std::string(100, '1') + "~z", {ch('z')}},
      {"unknown sequence dropped", "\x1b[5x\x1bO9zq", {ch('q')}},
      {"cancelled sequence", "\x1b[1;\x18" "a", {ch('a')}},
  };
}

TEST(InputDecoder, DecodesTheTableWholeAndByteByByte) {
  for (const Case& c : table()) {
    SCOPED_TRACE(c.name);
    InputDecoder whole;
    std::vector<DecodedInput> out;
    whole.feed(c.bytes, out);
    EXPECT_EQ(events_of(out), c.expected);
    // Complete input must not leave the caller waiting for a timeout, even where a row contains an
    // Esc key followed by another key.
    EXPECT_FALSE(whole.awaiting_timeout());

    InputDecoder split;
    out.clear();
    // The view has an explicit length of one, so a NUL byte is fed too. It points at the loop
    // variable, which changes with the next byte, so a decoder that kept the view instead of the
    // byte would fail here. No timeout is signalled in between, so a lone ESC has to wait for its
    // successor.
    for (char b : c.bytes) split.feed(std::string_view(&b, 1), out);
    EXPECT_EQ(events_of(out), c.expected) << "fed byte by byte";
  }
}

// Once the timeout fires, a pending prefix must be settled and forgotten, so that bytes fed later
// are read afresh.
TEST(InputDecoder, EscapeTimeoutSettlesPrefixes) {
  struct TimeoutCase {
    std::string before, after;
    std::vector<Event> expected;
  };
  // An ESC alone becomes the Esc key, and ESC with one introducer byte becomes that character with
  // Alt. Longer unfinished sequences and partial UTF-8 yield nothing. In the third row "[A"
  // arrives after the timeout and is two typed characters, not the Up arrow.
  std::vector<TimeoutCase> cases{
      {"\x1b", "", {key(Kind::Esc)}},
      {"\x1b", "a", {key(Kind::Esc), ch('a')}},
      {"a\x1b", "[A", {ch('a'), key(Kind::Esc), ch('['), ch('A', SHIFT)}},
      {"\x1b[", "", {ch('[', ALT)}},
      {"\x1bO", "", {ch('O', ALT | SHIFT)}},
      {"\x1bP", "", {ch('P', ALT | SHIFT)}},
      {"\x1b[1;5", "b", {ch('b')}},
      {"\x1b]11;rgb:00", "c", {ch('c')}},
      {"\xE6\x97", "d", {ch('d')}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.before);
    InputDecoder decoder;
    std::vector<DecodedInput> out;
    decoder.feed(c.before, out);
    // Guards the premise of the row: the first part must really leave something pending, or the
    // timeout would prove nothing.
    ASSERT_TRUE(decoder.awaiting_timeout());
    decoder.timeout(out);
    EXPECT_FALSE(decoder.awaiting_timeout());
    decoder.feed(c.after, out);
    EXPECT_EQ(events_of(out), c.expected);
  }
}

TEST(InputDecoder, PasteInProgressWaitsWithoutTimeout) {
  InputDecoder decoder;
  std::vector<DecodedInput> out;
  decoder.feed("\x1b[200~first half, ", out);
  // An open paste does not ask for a timeout, so a pause between reads cannot cut the text short.
  EXPECT_FALSE(decoder.awaiting_timeout());
  // The end marker is split over two feeds; its first half must be held back and not show up in
  // the text.
  decoder.feed("second\x1b[20", out);
  decoder.feed("1~", out);
  EXPECT_EQ(events_of(out), std::vector<Event>{PasteEvent{"first half, second"}});
}

// Pasted text is taken in runs up to its end marker, which can arrive split
// anywhere across two reads; ESC bytes that do not start the marker are text.
TEST(InputDecoder, PasteEndsAtItsMarkerWhereverTheReadsSplitIt) {
  struct PasteCase {
    std::string bytes;
    std::vector<Event> expected;
  };
  // Covers an ESC directly before the marker, ever longer false starts of it, a start marker
  // inside a paste, which is plain text, and a carriage return just before the end, which still
  // becomes a line feed. The last row never completes its marker, so no event is expected.
  const std::vector<PasteCase> cases{
      {"\x1b[200~text\x1b[201~q", {PasteEvent{"text"}, ch('q')}},
      {"\x1b[200~\x1b\x1b[201~", {PasteEvent{"\x1b"}}},
      {"\x1b[200~a\x1b\x1b[2\x1b[20\x1b[201\x1b[201x\x1b[201~b", {PasteEvent{"a\x1b\x1b[2\x1b[20\x1b[201\x1b[201x"}, ch('b')}},
      {"\x1b[200~\x1b[200~x\r\x1b[201~\x1b[200~y\x1b[201~",
       {PasteEvent{"\x1b[200~x\n"}, PasteEvent{"y"}}},
      {"\x1b[200~ends in \x1b[201", {}},
  };
  for (const PasteCase& c : cases) {
    // Both ends are included, so one of the two feeds is empty at the first and last split.
    for (std::size_t at = 0; at <= c.bytes.size(); ++at) {
      SCOPED_TRACE(::testing::PrintToString(c.bytes) + " split at " + std::to_string(at));
      InputDecoder decoder;
      std::vector<DecodedInput> out;
      decoder.feed(std::string_view(c.bytes).substr(0, at), out);
      decoder.feed(std::string_view(c.bytes).substr(at), out);
      EXPECT_EQ(events_of(out), c.expected);
      // This holds for the unfinished paste too, although it stops in the middle of a possible end
      // marker.
      EXPECT_FALSE(decoder.awaiting_timeout());
    }
  }
}

TEST(InputDecoder, PasteBeyondItsLimitKeepsItsStart) {
  InputDecoder decoder;
  std::vector<DecodedInput> out;
  const std::string chunk(std::size_t{1} << 20, 'a');
  decoder.feed("\x1b[200~", out);
  // With <= the total goes past the limit even when it is an exact multiple of the chunk: a limit
  // of four chunks would get five.
  for (std::size_t sent = 0; sent <= InputDecoder::MAX_PASTE; sent += chunk.size()) decoder.feed(chunk, out);
  // The end marker must still be recognised after the limit is reached; otherwise 'c' would be
  // swallowed as pasted text.
  decoder.feed("b\x1b[201~c", out);
  const auto events = events_of(out);
  // An assertion that stops the test, because the lines below index both events.
  ASSERT_EQ(events.size(), 2u);
  const auto* paste = std::get_if<PasteEvent>(&events[0]);
  ASSERT_NE(paste, nullptr);
  EXPECT_EQ(paste->text.size(), InputDecoder::MAX_PASTE);
  EXPECT_EQ(paste->text.find_first_not_of('a'), std::string::npos);
  EXPECT_EQ(events[1], ch('c'));
}

TEST(InputDecoder, RepliesAreReportedApartFromEvents) {
  InputDecoder decoder;
  std::vector<DecodedInput> out;
  // The bytes "\x1b[1;4R" can mean row 1, column 4, or F3 with Shift and Alt (4 is 1 + 1 + 2).
  // Announcing a request makes the next such report a reply and is used up by it, so the second
  // copy is a key. The reply holds column, then row, from zero: {3, 0}.
  decoder.expect_cursor_position();
  decoder.feed("k\x1b[1;4R\x1b[1;4R\x1b[?15u\x1b[?64;1c", out);
  std::vector<DecodedInput> expected{
      Event{ch('k')},
      TerminalReply{CursorPositionReply{3, 0}},
      Event{key(KeyCode::function(3), SHIFT | ALT)},  // the second one was not asked for
      TerminalReply{KeyboardFlagsReply{15}},
      TerminalReply{DeviceAttributesReply{}},
  };
  // Compares the decoded list directly, so replies and their order among the events count.
  EXPECT_EQ(out, expected);
}

// A report nobody asked for is a late one, dropped; one from the first
// column, which no key looks like, is handed on: output asks for such
// reports along the way without waiting for them.
TEST(InputDecoder, UnrequestedCursorReportIsDroppedUnlessFromTheFirstColumn) {
  InputDecoder decoder;
  std::vector<DecodedInput> out;
  // Of the four reports, 1;1 and 17;1 come from the first column and give {0, 0} and {0, 16}. The
  // report 1;40 is dropped: it has the shape of a modified F3, but is not taken for one.
  decoder.feed("\x1b[24;80R\x1b[1;1R\x1b[1;40R\x1b[17;1R", out);
  std::vector<DecodedInput> expected{TerminalReply{CursorPositionReply{0, 0}}, TerminalReply{CursorPositionReply{0, 16}}};
  EXPECT_EQ(out, expected);
  // Nor does one from the first column use up the one asked for.
  out.clear();
  // The request must outlast the first-column report that comes before its answer: 3;1 is handed
  // on, the first 1;4 answers the request, and the second is a key again.
  decoder.expect_cursor_position();
  decoder.feed("\x1b[3;1R\x1b[1;4R\x1b[1;4R", out);
  expected = {TerminalReply{CursorPositionReply{0, 2}}, TerminalReply{CursorPositionReply{3, 0}},
              Event{key(KeyCode::function(3), SHIFT | ALT)}};
  EXPECT_EQ(out, expected);
}

}  // namespace
}  // namespace vantok::render
