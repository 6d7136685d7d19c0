#pragma once
// How one terminal splits the child's bytes into text, controls, escape
// sequences, CSIs and strings. Terminals part on the bytes a well-behaved
// program never sends (an ESC inside a string, a C1 control in either form,
// a byte that is not UTF-8, CAN inside a DCS), and a byte the overlay
// writes where any of them is inside a sequence would be read as part of
// it. So every terminal kind has a reader of its own, fed the same bytes:
// the overlay writes only where every reader stands between sequences.
//
// Each reader is one machine driven by its kind's row of facts
// (`reader_rules`), from which a transition table for the 7-bit bytes is
// built once; UTF-8 and the C1 controls are read in front of it. What the
// reader finds goes to a sink with the members of `ReaderEvents`.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

#include "vantok/render/terminal_kind.hpp"

namespace vantok::overlay {

using render::TerminalKind;

enum class ReaderState : std::uint8_t {
  Ground,
  Escape,
  EscapeIntermediate,
  Csi,
  Osc,
  Dcs,
  OtherString,  // SOS, PM, APC
  OscEscape,    // an ESC inside the string of that kind
  DcsEscape,
  OtherEscape,
  Count,
};

// What an ESC inside a string and the byte after it do (but `\`, which ends
// the string as ST).
enum class StringEscape : std::uint8_t {
  // The string ends and the ESC starts an escape sequence; a character
  // there ends the string alone (xterm).
  Ends,
  // As `Ends`, but a byte past ASCII is skipped and the ESC still waits
  // (tmux).
  EndsSkippingBeyondAscii,
  // The ESC is dropped and the byte read as part of the string (kitty).
  Dropped,
  // The ESC and the byte both belong to the string (tmux's DCS).
  Kept,
  // A control acts and the ESC waits; a second ESC drops the string;
  // anything else ends it as `Ends` does (kitty's DCS).
  ControlsWait,
};

struct StringRules {
  StringEscape escape = StringEscape::Ends;
  // CAN and SUB end the string unread; else they are part of it.
  bool cancelled = true;

  friend constexpr bool operator==(const StringRules&, const StringRules&) = default;
};

struct ReaderRules {
  // 0xC2 0x80 to 0xC2 0x9F, the C1 controls UTF-8 encodes, are controls;
  // else text.
  bool encoded_c1 = false;
  // 0x80 to 0x9F alone are controls (a terminal reading 8-bit controls).
  bool raw_c1 = false;
  // A C1 control that opens a sequence or a string, inside a CSI, opens it;
  // else it drops the CSI and opens nothing, and any other acts there.
  bool c1_opens_in_csi = true;
  // A byte that is not UTF-8 inside an escape sequence or a CSI ends it
  // unread; else it is skipped.
  bool raw_ends_sequence = true;
  // An ESC inside an escape sequence or a CSI drops it and starts nothing;
  // else it starts a new one.
  bool escape_drops_sequence = false;
  // A control inside an escape sequence acts and ends it; else the
  // sequence reads on.
  bool control_ends_escape = false;
  // DEL inside an escape sequence or a CSI ends it unread; else skipped.
  bool del_ends_sequence = true;
  // ESC X (SOS) opens a string; else nothing.
  bool sos_opens_string = true;
  StringRules osc{};
  StringRules dcs{};
  // SOS, PM and APC.
  StringRules other{};

  friend constexpr bool operator==(const ReaderRules&, const ReaderRules&) = default;
};

// Each kind's facts (measured in each terminal). A terminal not told apart
// reads as xterm does and takes C1 controls in both forms: the reading that
// opens the most.
constexpr ReaderRules reader_rules(TerminalKind kind) {
  switch (kind) {
    case TerminalKind::Xterm: return {};
    case TerminalKind::Unknown: return {.encoded_c1 = true, .raw_c1 = true};
    case TerminalKind::Kitty:
      return {.encoded_c1 = true,
              .c1_opens_in_csi = false,
              .raw_ends_sequence = false,
              .escape_drops_sequence = true,
              .control_ends_escape = true,
              .sos_opens_string = false,
              .osc = {StringEscape::Dropped, false},
              .dcs = {StringEscape::ControlsWait, false},
              .other = {StringEscape::Dropped, false}};
    case TerminalKind::Tmux:
      return {.raw_ends_sequence = false,
              .del_ends_sequence = false,
              .osc = {StringEscape::EndsSkippingBeyondAscii, true},
              .dcs = {StringEscape::Kept, false},
              .other = {StringEscape::EndsSkippingBeyondAscii, true}};
    case TerminalKind::Count: break;
  }
  return {};
}

// What a reader tells its sink, in the order the bytes give it. A sink
// declares every member; this one ignores them all.
struct ReaderEvents {
  // A character shown: an ASCII byte or a whole UTF-8 sequence.
  void print(std::string_view) {}
  // A control acted on: C0, or C1 (0x80 to 0x9F) in either form.
  void execute(unsigned char) {}
  // A sequence or string begins: its state.
  void begin(ReaderState) {}
  // A byte of the escape sequence or CSI being read (parameters and
  // intermediates).
  void collect(unsigned char) {}
  // The escape sequence or CSI acts at its final byte.
  void dispatch(unsigned char) {}
  // Bytes of the string being read.
  void put(std::string_view) {}
  // The string ends and acts.
  void finish() {}
  // The sequence or string ends unread.
  void drop() {}
  // A byte that is not UTF-8, or a character one cut short: shown as
  // nothing, though a terminal that decodes may keep a replacement for it.
  void invalid() {}
};

namespace reader_detail {

constexpr bool in_sequence(ReaderState s) {
  return s == ReaderState::Escape || s == ReaderState::EscapeIntermediate || s == ReaderState::Csi;
}
constexpr bool string_body(ReaderState s) {
  return s == ReaderState::Osc || s == ReaderState::Dcs || s == ReaderState::OtherString;
}
constexpr bool string_escape(ReaderState s) {
  return s == ReaderState::OscEscape || s == ReaderState::DcsEscape || s == ReaderState::OtherEscape;
}
constexpr ReaderState body_of(ReaderState escape) {
  return static_cast<ReaderState>(static_cast<int>(escape) - 3);
}
constexpr ReaderState escape_of(ReaderState body) {
  return static_cast<ReaderState>(static_cast<int>(body) + 3);
}
// The rules of the string a reader is in, inside it or after its ESC.
constexpr const StringRules& rules_of(const ReaderRules& r, ReaderState s) {
  const ReaderState body = string_escape(s) ? body_of(s) : s;
  return body == ReaderState::Osc ? r.osc : body == ReaderState::Dcs ? r.dcs : r.other;
}
constexpr std::uint8_t continuations(unsigned char lead) {
  return lead >= 0xC2 && lead <= 0xDF ? 1 : lead >= 0xE0 && lead <= 0xEF ? 2 : lead >= 0xF0 && lead <= 0xF4 ? 3 : 0;
}

}  // namespace reader_detail

class TerminalReader {
 public:
  enum class Act : std::uint8_t { None, Print, Execute, Begin, Collect, Dispatch, Put, Finish, Drop };
  // One transition: what ends first (`Drop` or `Finish`), what the byte
  // does, the state it leaves, and whether the byte is then read again
  // there.
  struct Step {
    Act first = Act::None;
    Act act = Act::None;
    ReaderState next = ReaderState::Ground;
    bool reread = false;
  };
  static constexpr std::size_t kStates = static_cast<std::size_t>(ReaderState::Count);
  using Table = std::array<std::array<Step, 128>, kStates>;
  // Where a 7-bit byte leaves the reader, read again or not.
  using Landing = std::array<std::array<ReaderState, 128>, kStates>;

  explicit TerminalReader(TerminalKind kind);

  ReaderState state() const { return state_; }
  // Outside any sequence or string (a character may be half read).
  bool between_sequences() const { return state_ == ReaderState::Ground; }
  bool owes_character() const { return owed_ != 0; }
  // The last step a 7-bit byte takes from state `s`, read again or not.
  static constexpr Step resolved(const Table& table, ReaderState s, unsigned char b) {
    Step step = table[static_cast<std::size_t>(s)][b];
    while (step.reread) step = table[static_cast<std::size_t>(step.next)][b];
    return step;
  }
  // What a 7-bit byte does here.
  Act act_at(unsigned char b) const { return resolved(*table_, state_, b).act; }
  // Where it leaves the reader.
  ReaderState landing_at(unsigned char b) const { return (*landing_)[static_cast<std::size_t>(state_)][b]; }
  // After the ESC inside a string, a CAN or a SUB leaves the ESC waiting
  // for its final byte (kitty's DCS): the next byte ends the string and
  // acts as an escape sequence.
  bool escape_outlives_cancel() const {
    return reader_detail::string_escape(state_) &&
           reader_detail::rules_of(rules_, state_).escape == StringEscape::ControlsWait;
  }

  template <class Events>
  void read(unsigned char b, Events& events);
  // The same with no sink: only where the reader stands counts.
  void read(unsigned char b) {
    if (b < 0x80) {
      owed_ = length_ = 0;
      state_ = (*landing_)[static_cast<std::size_t>(state_)][b];
      return;
    }
    // Within a character, outside any escape: only the count moves (its
    // bytes go unkept, as no sink shows them).
    const bool may_be_c1 = length_ == 1 && character_[0] == '\xc2' && b <= 0x9F;
    if (owed_ > 0 && b <= 0xBF && !may_be_c1 && (owed_ > 1 || !reader_detail::string_escape(state_))) {
      --owed_;
      ++length_;
      if (owed_ == 0) length_ = 0;
      return;
    }
    ReaderEvents none;
    read(b, none);
  }
  template <class Events>
  void read(std::string_view bytes, Events& events) {
    for (const char c : bytes) read(static_cast<unsigned char>(c), events);
  }

  friend bool operator==(const TerminalReader&, const TerminalReader&) = default;

 private:
  friend class TerminalReaders;
  template <class Events>
  void take(const Step& step, unsigned char b, Events& events);
  template <class Events>
  void character(Events& events);
  template <class Events>
  void c1(unsigned char b, Events& events);
  template <class Events>
  void raw_byte(Events& events);

  ReaderRules rules_;
  const Table* table_;
  const Landing* landing_;
  ReaderState state_ = ReaderState::Ground;
  // The UTF-8 character being read: its bytes and those still owed.
  std::array<char, 4> character_{};
  std::uint8_t length_ = 0;
  std::uint8_t owed_ = 0;
};

// Every kind's reader, fed the same bytes.
class TerminalReaders {
 public:
  static constexpr std::size_t kCount = static_cast<std::size_t>(TerminalKind::Count);
  static constexpr std::uint8_t kEveryStays = 1, kSomePrints = 2, kEveryLandsBetween = 4, kEveryCollects = 8,
                                kEveryAlike = 16;
  using Joint = std::array<std::array<std::uint8_t, 128>, TerminalReader::kStates>;

  TerminalReaders() : TerminalReaders(std::make_index_sequence<kCount>()) {}

  void read(unsigned char b) {
    // Most bytes (text, a CSI's parameters) leave every reader where all
    // stood.
    if (b < 0x80 && (joint(b) & kEveryStays)) [[likely]] return;
    for (TerminalReader& reader : readers_) reader.read(b);
    settle();
  }
  // The same, each reader telling its own sink, `sinks[k]` for kind k. A
  // sink's `skips(state)` says it ignores what a byte does there without
  // moving the reader (text, a string's body).
  template <class Sink>
  void read(unsigned char b, std::array<Sink, kCount>& sinks) {
    if (b < 0x80 && same_ != ReaderState::Count) [[likely]] {
      const std::uint8_t j = joint(b);
      if ((j & kEveryStays) && Sink::skips(same_)) return;
      // A CSI's parameters, where every reader stands: only the sinks move.
      if (j & kEveryCollects) {
        for (Sink& sink : sinks) sink.collect(b);
        return;
      }
      // Every reader takes the same step: one lookup for all.
      if (j & kEveryAlike) {
        const TerminalReader::Step step = (*readers_[0].table_)[static_cast<std::size_t>(same_)][b];
        for (std::size_t k = 0; k < kCount; ++k) readers_[k].take(step, b, sinks[k]);
        same_ = step.next;
        between_ = step.next == ReaderState::Ground;
        return;
      }
    }
    for (std::size_t k = 0; k < kCount; ++k) readers_[k].read(b, sinks[k]);
    settle();
  }
  // Some terminal inside an OSC ends it at this 7-bit byte and stands
  // between sequences after it.
  bool some_ends_osc_at(unsigned char b) const {
    for (const TerminalReader& reader : readers_) {
      const ReaderState s = reader.state();
      if ((s == ReaderState::Osc || s == ReaderState::OscEscape) && reader.landing_at(b) == ReaderState::Ground) {
        return true;
      }
    }
    return false;
  }
  // Some terminal stands in state `s`.
  bool some_in(ReaderState s) const {
    for (const TerminalReader& reader : readers_) {
      if (reader.state() == s) return true;
    }
    return false;
  }
  // The overlay may write only here: no terminal is inside a sequence or a
  // string.
  bool between_sequences() const { return between_; }
  // Every terminal stands between sequences after this 7-bit byte.
  bool every_lands_between(unsigned char b) const {
    if (same_ != ReaderState::Count) return (joint(b) & kEveryLandsBetween) != 0;
    for (const TerminalReader& reader : readers_) {
      if (reader.landing_at(b) != ReaderState::Ground) return false;
    }
    return true;
  }
  // Some terminal shows this 7-bit byte as text, and acts on what follows.
  bool some_prints(unsigned char b) const {
    if (same_ != ReaderState::Count) return (joint(b) & kSomePrints) != 0;
    for (const TerminalReader& reader : readers_) {
      if (reader.act_at(b) == TerminalReader::Act::Print) return true;
    }
    return false;
  }
  bool escape_outlives_cancel() const {
    for (const TerminalReader& reader : readers_) {
      if (reader.escape_outlives_cancel()) return true;
    }
    return false;
  }

  friend bool operator==(const TerminalReaders&, const TerminalReaders&) = default;

 private:
  template <std::size_t... K>
  explicit TerminalReaders(std::index_sequence<K...>) : readers_{TerminalReader(static_cast<TerminalKind>(K))...} {}

  std::array<TerminalReader, kCount> readers_;
  // Of every reader's state after the last byte.
  bool between_ = true;
  // The state every reader stands in, with no character half read; Count
  // when they differ.
  ReaderState same_ = ReaderState::Ground;
  // For each state and 7-bit byte, what every kind's reader standing
  // there does: stays, collects, takes one step alike, lands between
  // sequences, or (some) prints it.
  static const Joint kJoint;
  // The joint facts of a 7-bit byte; none while the readers stand apart.
  std::uint8_t joint(unsigned char b) const {
    return same_ == ReaderState::Count ? 0 : kJoint[static_cast<std::size_t>(same_)][b];
  }

  // The joint facts, after every reader read a byte.
  void settle();
};


template <class Events>
void TerminalReader::read(unsigned char b, Events& events) {
  using namespace reader_detail;
  if (owed_ > 0) {
    if (b >= 0x80 && b <= 0xBF) {
      if (rules_.encoded_c1 && length_ == 1 && character_[0] == '\xc2' && b <= 0x9F) {
        owed_ = length_ = 0;
        return c1(b, events);
      }
      character_[length_++] = static_cast<char>(b);
      if (--owed_ == 0) character(events);
      return;
    }
    owed_ = length_ = 0;  // a character cut short
    events.invalid();
  }
  if (b >= 0x80) {
    if (rules_.raw_c1 && b <= 0x9F) return c1(b, events);
    owed_ = continuations(b);
    if (owed_ == 0) return raw_byte(events);
    character_[0] = static_cast<char>(b);
    length_ = 1;
    return;
  }
  take((*table_)[static_cast<std::size_t>(state_)][b], b, events);
}

template <class Events>
void TerminalReader::take(const Step& step, unsigned char b, Events& events) {
  if (step.first == Act::Drop) events.drop();
  if (step.first == Act::Finish) events.finish();
  state_ = step.next;
  switch (step.act) {
    case Act::None: break;
    case Act::Print: events.print(std::string_view(reinterpret_cast<const char*>(&b), 1)); break;
    case Act::Execute: events.execute(b); break;
    case Act::Begin: events.begin(step.next); break;
    case Act::Collect: events.collect(b); break;
    case Act::Dispatch: events.dispatch(b); break;
    case Act::Put: events.put(std::string_view(reinterpret_cast<const char*>(&b), 1)); break;
    case Act::Finish: events.finish(); break;
    case Act::Drop: events.drop(); break;
  }
  if (step.reread) take((*table_)[static_cast<std::size_t>(state_)][b], b, events);
}

// A whole UTF-8 character.
template <class Events>
void TerminalReader::character(Events& events) {
  using namespace reader_detail;
  const std::string_view text(character_.data(), length_);
  length_ = 0;
  if (state_ == ReaderState::Ground) return events.print(text);
  if (string_body(state_)) return events.put(text);
  if (!string_escape(state_)) return;  // inside a sequence: skipped
  switch (reader_detail::rules_of(rules_, state_).escape) {
    case StringEscape::Ends:
    case StringEscape::ControlsWait:
      events.finish();
      state_ = ReaderState::Ground;
      return;
    case StringEscape::EndsSkippingBeyondAscii: return;
    case StringEscape::Dropped:
    case StringEscape::Kept: state_ = body_of(state_); return;
  }
}

// A C1 control, in either form.
template <class Events>
void TerminalReader::c1(unsigned char b, Events& events) {
  using namespace reader_detail;
  const bool opens = b == 0x90 || b == 0x98 || b == 0x9B || b == 0x9D || b == 0x9E || b == 0x9F;
  if (state_ >= ReaderState::Osc) {
    // Only ST ends a string.
    if (b == 0x9C) {
      state_ = ReaderState::Ground;
      events.finish();
    }
    return;
  }
  if (state_ == ReaderState::Csi && !rules_.c1_opens_in_csi) {
    if (opens || b == 0x9C) {
      state_ = ReaderState::Ground;
      return events.drop();
    }
    return events.execute(b);
  }
  if (state_ != ReaderState::Ground) events.drop();
  state_ = ReaderState::Ground;
  if (!opens) {
    if (b != 0x9C) events.execute(b);
    return;
  }
  // As ESC and its 7-bit form.
  take((*table_)[static_cast<std::size_t>(ReaderState::Escape)][b - 0x40], static_cast<unsigned char>(b - 0x40),
       events);
}

// A byte that is not UTF-8.
template <class Events>
void TerminalReader::raw_byte(Events& events) {
  events.invalid();
  if (!reader_detail::in_sequence(state_) || !rules_.raw_ends_sequence) return;
  state_ = ReaderState::Ground;
  events.drop();
}

}  // namespace vantok::overlay
