/*
 * Builds, at compile time, the transition tables that terminal readers follow, one for each
 * terminal kind, indexed by state and 7-bit byte. The step functions decide a single cell from the
 * kind's rules and make_table fills a table with them; make_landing and make_joint then derive
 * from the finished tables, so the constants must be defined in that order. A TerminalReader only
 * points at the constants of its kind. settle() works out what a group of readers has in common at
 * the moment, so between_ and same_ are only as fresh as its last call.
 */
#include "vantok/overlay/terminal_reader.hpp"

#include <utility>

namespace vantok::overlay {
namespace {

using Act = TerminalReader::Act;
using Step = TerminalReader::Step;
using S = ReaderState;
using namespace reader_detail;

constexpr unsigned char kEsc = 0x1B;
constexpr unsigned char kBel = 0x07;
constexpr unsigned char kDel = 0x7F;
constexpr bool cancel(unsigned char b) { return b == 0x18 || b == 0x1A; }

// A Step holds two actions, the next state and a reread flag. The first action closes what was
// open, as when an ESC inside a sequence gives Drop and then Begin.
constexpr Step stay(S s) { return {Act::None, Act::None, s, false}; }
constexpr Step to(Act act, S s) { return {Act::None, act, s, false}; }

constexpr Step ground(unsigned char b) {
  // ESC, CAN and SUB are all below 0x20, so they must be picked out before the Execute test. DEL
  // is not, and comes out as Print.
  if (b == kEsc) return to(Act::Begin, S::Escape);
  if (cancel(b)) return stay(S::Ground);
  if (b < 0x20) return to(Act::Execute, S::Ground);
  return to(Act::Print, S::Ground);
}

// What ESC, CAN, SUB, DEL and the controls do inside an escape sequence or
// a CSI; the rest is the sequence's own.
constexpr Step inside_sequence(const ReaderRules& r, S s, unsigned char b, bool& done) {
  // Stays true for each byte settled here, even one that is merely ignored, and the caller must
  // then return the step as it is. Only bytes from 0x20 up, except DEL, leave with done false.
  done = true;
  if (b == kEsc && r.escape_drops_sequence) return {Act::Drop, Act::None, S::Ground, false};
  if (b == kEsc) return {Act::Drop, Act::Begin, S::Escape, false};
  if (cancel(b)) return {Act::Drop, Act::None, S::Ground, false};
  if (b == kDel) return r.del_ends_sequence ? Step{Act::Drop, Act::None, S::Ground, false} : stay(s);
  // Inside a CSI a control never ends the sequence: in ESC [ 3 LF 1 m the LF is executed, 1 is
  // still collected and m dispatches.
  if (b < 0x20 && s != S::Csi && r.control_ends_escape) return {Act::Drop, Act::Execute, S::Ground, false};
  if (b < 0x20) return to(Act::Execute, s);
  done = false;
  return {};
}

constexpr Step escape(const ReaderRules& r, S s, unsigned char b) {
  bool done = false;
  if (const Step step = inside_sequence(r, s, b, done); done) return step;
  if (b < 0x30) return to(Act::Collect, S::EscapeIntermediate);
  // Only a byte directly after the ESC can open a CSI or a string. In ESC ( [ the parenthesis has
  // moved the state to EscapeIntermediate, so the bracket is a final byte and dispatches.
  if (s == S::Escape) {
    switch (b) {
      case '[': return to(Act::Begin, S::Csi);
      case ']': return to(Act::Begin, S::Osc);
      case 'P': return to(Act::Begin, S::Dcs);
      case 'X':
        if (!r.sos_opens_string) return {Act::Drop, Act::None, S::Ground, false};
        return to(Act::Begin, S::OtherString);
      case '^':
      case '_': return to(Act::Begin, S::OtherString);
      default: break;
    }
  }
  return to(Act::Dispatch, S::Ground);
}

constexpr Step csi(const ReaderRules& r, unsigned char b) {
  bool done = false;
  if (const Step step = inside_sequence(r, S::Csi, b, done); done) return step;
  // Takes 0x20 to 0x3F in whatever order they come; the first byte from 0x40 to 0x7E is the final
  // one.
  if (b < 0x40) return to(Act::Collect, S::Csi);
  return to(Act::Dispatch, S::Ground);
}


// An ESC does not end the string yet: the state moves to the matching escape state, and
// string_escape() decides by the next byte. BEL finishes only an OSC; in the other strings it is
// skipped like other controls.
constexpr Step string_body(const ReaderRules& r, S s, unsigned char b) {
  if (b == kEsc) return stay(escape_of(s));
  if (cancel(b) && rules_of(r, s).cancelled) return {Act::Drop, Act::None, S::Ground, false};
  if (b == kBel && s == S::Osc) return to(Act::Finish, S::Ground);
  if (b < 0x20) return stay(s);
  return to(Act::Put, s);
}

constexpr Step string_escape(const ReaderRules& r, S s, unsigned char b) {
  const S body = body_of(s);
  const StringRules& rules = rules_of(r, body);
  if (b == '\\') return to(Act::Finish, S::Ground);
  switch (rules.escape) {
    // Swallows the ESC and the byte after it, whichever it is, and the string goes on.
    case StringEscape::Kept: return to(Act::None, body);
    case StringEscape::Dropped:
      if (b == kEsc) return stay(s);
      if (cancel(b)) return stay(body);
      // Only the ESC is lost: the byte is read again as part of the body, so a ESC b puts a and b.
      return {Act::None, Act::None, body, true};
    case StringEscape::ControlsWait:
      if (b == kEsc) return {Act::Drop, Act::None, S::Ground, false};
      // Controls leave the ESC pending, so a backslash after them still finishes the string.
      if (b < 0x20) return to(cancel(b) ? Act::None : Act::Execute, s);
      break;
    case StringEscape::Ends:
    // Both cases fill the same cells, as the tables stop at 0x7F.
    case StringEscape::EndsSkippingBeyondAscii:
      if (b == kEsc) return stay(s);
      if (cancel(b) && rules.cancelled) return {Act::Drop, Act::None, S::Ground, false};
      break;
  }
  // The string ends; the ESC starts an escape sequence, read on from the byte.
  return {Act::Finish, Act::Begin, S::Escape, true};
}

constexpr Step step_of(const ReaderRules& r, S s, unsigned char b) {
  switch (s) {
    case S::Ground: return ground(b);
    case S::Escape:
    case S::EscapeIntermediate: return escape(r, s, b);
    case S::Csi: return csi(r, b);
    case S::Osc:
    case S::Dcs:
    case S::OtherString: return string_body(r, s, b);
    case S::OscEscape:
    case S::DcsEscape:
    case S::OtherEscape: return string_escape(r, s, b);
    case S::Count: break;
  }
  return {};
}

constexpr TerminalReader::Table make_table(const ReaderRules& r) {
  TerminalReader::Table table{};
  for (std::size_t s = 0; s < TerminalReader::kStates; ++s) {
    for (std::size_t b = 0; b < 128; ++b) table[s][b] = step_of(r, static_cast<S>(s), static_cast<unsigned char>(b));
  }
  return table;
}

constexpr TerminalReader::Landing make_landing(const TerminalReader::Table& table) {
  TerminalReader::Landing landing{};
  for (std::size_t s = 0; s < TerminalReader::kStates; ++s) {
    for (std::size_t b = 0; b < 128; ++b) {
      // Rereads are resolved within the same table, so a landing belongs to that one kind.
      landing[s][b] = TerminalReader::resolved(table, static_cast<S>(s), static_cast<unsigned char>(b)).next;
    }
  }
  return landing;
}

template <std::size_t... K>
constexpr std::array<TerminalReader::Table, sizeof...(K)> make_tables(std::index_sequence<K...>) {
  // K doubles as the enum value, which lets the constructor index by kind; the kinds must
  // therefore run from 0 without gaps.
  return {make_table(reader_rules(static_cast<TerminalKind>(K)))...};
}

constexpr std::size_t kKinds = static_cast<std::size_t>(TerminalKind::Count);
constexpr auto kTables = make_tables(std::make_index_sequence<kKinds>());

template <std::size_t... K>
constexpr std::array<TerminalReader::Landing, sizeof...(K)> make_landings(std::index_sequence<K...>) {
  return {make_landing(kTables[K])...};
}

constexpr auto kLandings = make_landings(std::make_index_sequence<kKinds>());

constexpr TerminalReaders::Joint make_joint() {
  TerminalReaders::Joint joint{};
  for (std::size_t s = 0; s < TerminalReader::kStates; ++s) {
    for (std::size_t b = 0; b < 128; ++b) {
      // The flags that speak for every kind start true and are and-ed; print starts false, since
      // one printing kind is enough. For the letter A in Ground, stay, print, between and alike
      // end true and collect false.
      bool stay = true, print = false, between = true, collect = true, alike = true;
      const Step first = kTables[0][s][b];
      for (const auto& table : kTables) {
        const Step step = TerminalReader::resolved(table, static_cast<S>(s), static_cast<unsigned char>(b));
        stay = stay && step.next == static_cast<S>(s);
        between = between && step.next == S::Ground;
        collect = collect && step.act == Act::Collect && step.next == static_cast<S>(s) && step.first == Act::None;
        const Step raw = table[s][b];
        // Compares the raw cells, and a reread disqualifies one even if all kinds share it,
        // because the second reading depends on each kind's own table.
        alike = alike && !raw.reread && raw.first == first.first && raw.act == first.act && raw.next == first.next;
        print = print || step.act == Act::Print;
      }
      joint[s][b] = static_cast<std::uint8_t>((stay ? TerminalReaders::kEveryStays : 0) |
                                              (print ? TerminalReaders::kSomePrints : 0) |
                                              (between ? TerminalReaders::kEveryLandsBetween : 0) |
                                              (collect ? TerminalReaders::kEveryCollects : 0) |
                                              (alike ? TerminalReaders::kEveryAlike : 0));
    }
  }
  return joint;
}
}  // namespace

constexpr TerminalReaders::Joint TerminalReaders::kJoint = make_joint();

void TerminalReaders::settle() {
  // One reader inside a sequence clears between_, and one that owes a character withholds same_,
  // for which Count then stands as no common state.
  unsigned between = 1, owed = 0;
  bool same = true;
  for (const TerminalReader& reader : readers_) {
    between &= static_cast<unsigned>(reader.between_sequences());
    owed |= static_cast<unsigned>(reader.owes_character());
    same = same && reader.state() == readers_[0].state();
  }
  between_ = between != 0;
  // A character half read waits on every reader: no shortcut until done.
  same_ = same && owed == 0 ? readers_[0].state() : ReaderState::Count;
}

// The kind is not checked: it must be below Count, or the pointers miss the arrays.
TerminalReader::TerminalReader(TerminalKind kind)
    : rules_(reader_rules(kind)),
      table_(&kTables[static_cast<std::size_t>(kind)]),
      landing_(&kLandings[static_cast<std::size_t>(kind)]) {}

}  // namespace vantok::overlay
