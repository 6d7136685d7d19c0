#include "vantok/overlay/output_scanner.hpp"

#include <algorithm>
#include <utility>

#include "control_bytes.hpp"
#include "vantok/overlay/output_splice.hpp"
#include "vantok/render/text.hpp"
#include "vantok/render/control_sequence.hpp"

namespace vantok::overlay {
namespace {

// The C1 strings a scan reports as started: those that may draw.
bool reported_string(unsigned char b) { return b == ctl::kDcs || b == ctl::kOsc || b == ctl::kApc; }
bool in_string(ScanState s) {
  return s == ScanState::IgnoredString || s == ScanState::Osc || s == ScanState::ApcStart;
}

}  // namespace

bool OutputScanner::scan(std::string_view chunk) { return scan_chunk<false>(chunk, nullptr); }

bool OutputScanner::scan_with_cuts(std::string_view chunk, OutputSplice& splice) {
  return scan_chunk<true>(chunk, &splice);
}

template <bool Cuts>
void OutputScanner::check_pending_clear(std::size_t at, OutputSplice* splice) {
  auto& pending = clear_pending[alternate];
  // VT52 mode would print the clear: it waits for the mode's end.
  if (!pending || !between_sequences() || vt52) return;
  pending = false;
  content_moved = true;
  screen_cleared = true;
  if constexpr (Cuts) splice->cut(at, *this, CutPoint{CutPoint::Clear, 0, std::nullopt, at});
}

template <bool Cuts>
bool OutputScanner::scan_chunk(std::string_view chunk, OutputSplice* splice) {
  screen_switched = content_moved = screen_cleared = string_started = reset_seen = pictures_dropped = false;
  // A sequence begun in an earlier chunk cannot be patched in this one.
  sequence_in_chunk = false;
  bool bell = false;
  for (std::size_t i = 0; i < chunk.size(); ++i) {
    const auto b = static_cast<unsigned char>(chunk[i]);
    if (vt52) [[unlikely]] step_vt52(b);
    check_pending_clear<Cuts>(i, splice);
    if (b >= 0x20 && b < 0x7F && between_sequences() && !vt52) {
      // Plain text changes nothing; skip the run.
      i = render::text::printable_ascii_end(chunk, i + 1) - 1;
      continue;
    }
    if (b == ctl::kBel && state == ScanState::Ground && utf8_pending == 0) bell = true;
    read_byte<Cuts>(b, i, splice);
    // Each terminal's reading, after the scanner's: what the scanner does
    // at a byte goes by where they stood before it.
    doubts_.readers.read(b, doubts_.settings);
    bool acted = std::exchange(own_acted_, false);
    for (ReaderSettings& terminal : doubts_.settings) acted |= terminal.take_acted();
    if (acted) join_readings();
  }
  check_pending_clear<Cuts>(chunk.size(), splice);
  return bell;
}

template <bool Cuts>
void OutputScanner::read_byte(unsigned char b, std::size_t i, OutputSplice* splice) {
  const Utf8Reading::Byte read = doubts_.utf8.read(b, utf8_pending);
  if (read == Utf8Reading::Byte::Continuation) return;
  // Past here a byte from 0x80 to 0x9F is a C1 control in either form.
  if (read_c1_or_raw(b, read == Utf8Reading::Byte::EncodedC1)) return;
  act<Cuts>(b, i, splice);
  transition(b, i);
}

// A C1 control, or a byte that is not UTF-8 (one terminal drops it, another
// ends the sequence it stands in), where terminals read it differently.
// True when it is read here whole.
bool OutputScanner::read_c1_or_raw(unsigned char b, bool encoded) {
  const bool c1 = ctl::is_c1(b);
  const bool raw = b >= 0x80 && !encoded && utf8_pending == 0;
  if (!c1 && !raw) return false;
  if (state == ScanState::Escape || state == ScanState::EscapeIntermediate) [[unlikely]] {
    // Skipped by one terminal, taken by another, inside an escape sequence
    // that may open a CSI or a string: not followed. Ended, as a terminal
    // ends it at a byte that is not UTF-8.
    read_uncertain();
    if (raw) {
      state = ScanState::Ground;
      return true;
    }
  }
  // A C1 control that ends or opens something, or a byte that is not
  // UTF-8, ends a CSI (one terminal drops the CSI there); a terminal that
  // skips it reads the CSI on, and its reader with it.
  const bool ends_csi = state == ScanState::Csi && (raw || (c1 && ctl::leaves_csi(b)));
  const bool skipping_csi = ends_csi || doubts_.readers.some_in(ReaderState::Csi);
  if (c1 && (ctl::may_open_nothing(b, encoded) || (skipping_csi && ctl::opens_string(b))) && !in_string(state)) {
    open_nothing(b);
    return true;
  }
  if (ends_csi) [[unlikely]] state = ScanState::Ground;
  return ends_csi;
}

// A C1 string introducer some terminal here does not open: raw (one shows
// it, one drops it), SOS (as ESC X), or where some reading is inside a CSI
// (one drops the CSI, one skips the control). What follows is read as
// outside any string; a terminal that still takes it (one reading 8-bit
// controls) holds it in its reader, and a colour it may set counts as set.
void OutputScanner::open_nothing(unsigned char b) {
  if (b == ctl::kOsc) own([](SettingsSeen& seen) { seen.changed |= EveryColour; });
  state = ScanState::Ground;
}

// What a byte does where the scanner's reading stands, before it moves on.
template <bool Cuts>
void OutputScanner::act(unsigned char b, std::size_t i, OutputSplice* splice) {
  if (ends_sequence(b)) writable_after_sequence_ = doubts_.readers.every_lands_between(b);
  // HTS, SS2 and SS3: a terminal takes them inside a CSI too.
  if (ctl::is_c1(b) && (state == ScanState::Ground || state == ScanState::Csi)) {
    own([b](SettingsSeen& seen) { seen.control(b); });
  }
  switch (state) {
    case ScanState::Csi: act_in_csi<Cuts>(b, i, splice); break;
    case ScanState::EscapeIntermediate:
      if (b >= 0x30 && b <= 0x7E) dispatch_escape(b);
      break;
    case ScanState::Escape: act_in_escape<Cuts>(b, i, splice); break;
    case ScanState::Ground:
      if (utf8_pending == 0 && (ctl::moves_lines(b) || (b >= 0x0A && b <= 0x0C))) content_moved = true;
      break;
    case ScanState::KittyApc: collect_kitty_key(b); break;
    default: break;
  }
  if (state != ScanState::Escape && reported_string(b)) string_started = true;
}

bool OutputScanner::ends_sequence(unsigned char b) const {
  if (state == ScanState::Csi) return b >= 0x40 && b <= 0x7E;
  return (state == ScanState::Escape || state == ScanState::EscapeIntermediate) && b >= 0x30 && b <= 0x7E;
}

template <bool Cuts>
void OutputScanner::act_in_csi(unsigned char b, std::size_t i, OutputSplice* splice) {
  if (b < 0x40 || b >= 0x7F) {
    params.push(b);
  } else {
    dispatch_csi<Cuts>(static_cast<char>(b), i, splice);
  }
}

template <bool Cuts>
void OutputScanner::act_in_escape(unsigned char b, std::size_t i, OutputSplice* splice) {
  const bool was_alternate = alternate;
  if (b >= 0x30 && b <= 0x7E) dispatch_escape(b);
  if (b == 'D' || b == 'E' || b == 'M') content_moved = true;
  if (b == 'P' || b == ']' || b == '_' || reported_string(b)) string_started = true;
  if (b == 'c') full_reset<Cuts>(was_alternate, i, splice);
}

void OutputScanner::collect_kitty_key(unsigned char b) {
  if (b == ctl::kEsc || b == ';' || b == ctl::kSt) {
    parse_kitty_keys();
  } else {
    apc.push(static_cast<char>(b));
  }
}

// Where the byte leaves the scanner's reading.
void OutputScanner::transition(unsigned char b, std::size_t i) {
  if (leaves_string_with_osc(state, b, doubts_.readers)) [[unlikely]] state = ScanState::Ground;
  if (b == ctl::kCan || b == ctl::kSub || b == ctl::kSt) return cancel_or_end(b);
  switch (state) {
    case ScanState::IgnoredString:
    case ScanState::Osc: return step_string(b, i);
    case ScanState::ApcStart: return step_apc_start(b, i);
    case ScanState::Escape: return step_escape(b, i);
    case ScanState::KittyApc:
      if (b == ctl::kEsc) return end_string_at_escape(i);
      if (b == ';') {
        state = ScanState::IgnoredString;
        return;
      }
      break;
    default: break;
  }
  step_outside_strings(b, i);
}

void OutputScanner::enter(ScanState s) {
  state = s;
  if (s == ScanState::Osc) osc.clear();
}

void OutputScanner::begin_sequence(ScanState s, std::size_t i) {
  // Not at an ESC that ends a CSI some terminal reads on, nor at one that
  // cut a character short: taken out, the ESC would leave that CSI open,
  // or that character's lead, to join what follows.
  sequence_from_ground = between_sequences() && !doubts_.utf8.cut_short();
  enter(s);
  sequence_start = i;
  sequence_in_chunk = true;
}

void OutputScanner::enter_csi(std::size_t i) {
  begin_sequence(ScanState::Csi, i);
  params.clear();
}

// Some terminal ends any string at an ESC and reads what follows: reading it
// as a new sequence sees all that one might act on, and a terminal that kept
// the string open acts on nothing in it.
void OutputScanner::end_string_at_escape(std::size_t i) {
  begin_sequence(ScanState::Escape, i);
}

// CAN, SUB and ST. A cancelled string changes nothing. An ST ends a string
// here; a terminal that reads the string on past it has it in its reader.
void OutputScanner::cancel_or_end(unsigned char b) {
  if (b == ctl::kSt && state == ScanState::Osc) finish_osc();
  // After the ESC that ends a DCS, kitty reads on and takes the next byte
  // as the escape's final: not followed.
  if (b != ctl::kSt && state == ScanState::Escape && doubts_.readers.escape_outlives_cancel()) read_uncertain();
  state = ScanState::Ground;
}

// Inside an OSC or a string whose content changes nothing.
void OutputScanner::step_string(unsigned char b, std::size_t i) {
  const bool osc_string = state == ScanState::Osc;
  if (osc_string && (b == ctl::kBel || b == ctl::kEsc)) finish_osc();
  if (b == ctl::kEsc) return end_string_at_escape(i);
  if (osc_string && b == ctl::kBel) {
    state = ScanState::Ground;
  } else if (osc_string && b >= 0x20 && b < 0x80) {
    // A terminal drops a control, a byte that is not UTF-8 and may drop
    // a C1 control: what is left may be a colour. The rest of UTF-8 is
    // no part of a number or a colour that counts.
    osc.push(b);
  } else if (osc_string && b >= 0x80) {
    osc.push_beyond_ascii();
  }
}

void OutputScanner::step_apc_start(unsigned char b, std::size_t i) {
  if (b == ctl::kEsc) return end_string_at_escape(i);
  if (b == 'G') {
    state = ScanState::KittyApc;
    apc.clear();
  } else {
    state = ScanState::IgnoredString;
  }
}

void OutputScanner::step_escape(unsigned char b, std::size_t i) {
  if (b == ctl::kEsc) return begin_sequence(ScanState::Escape, i);
  // SOS, and any string introducer some terminal reads as text (kitty,
  // after an ESC that ended its sequence): one terminal opens a string,
  // another nothing and acts on what follows; read as the latter, nothing
  // spliced in meanwhile, and the colours an OSC may set counted as set.
  if (b == 'X' || ((b == 'P' || b == '^' || b == ']' || b == '_') && doubts_.readers.some_prints(b))) {
    open_nothing(b == ']' ? ctl::kOsc : ctl::kSos);
    return;
  }
  if (b == 'P' || b == '^' || b == ctl::kDcs || b == ctl::kSos || b == ctl::kPm) {
    return enter(ScanState::IgnoredString);
  }
  if (b == '[') {
    state = ScanState::Csi;
    params.clear();
    return;
  }
  if (b == ']' || b == ctl::kOsc) return enter(ScanState::Osc);
  if (b == '_' || b == ctl::kApc) return enter(ScanState::ApcStart);
  if (b == ctl::kCsi) return enter_csi(i);
  if (b >= 0x20 && b <= 0x2F) {
    state = ScanState::EscapeIntermediate;
    escape_intermediate = b;
  } else if (b >= 0x30 && b <= 0x7E) {
    state = ScanState::Ground;
  }
}

// Ground, an escape's intermediate, a CSI and (for C1 introducers) the
// Kitty control keys.
void OutputScanner::step_outside_strings(unsigned char b, std::size_t i) {
  if (b == ctl::kDcs || b == ctl::kSos || b == ctl::kPm) return enter(ScanState::IgnoredString);
  if (b == ctl::kCsi) return enter_csi(i);
  if (b == ctl::kOsc) return enter(ScanState::Osc);
  if (b == ctl::kApc) return enter(ScanState::ApcStart);
  if (state == ScanState::KittyApc) return;
  if (b == ctl::kEsc) return begin_sequence(ScanState::Escape, i);
  if (state == ScanState::EscapeIntermediate) {
    if (b >= 0x30 && b <= 0x7E) state = ScanState::Ground;
    if (b >= 0x20 && b <= 0x2F) escape_intermediate = 0xFF;
  } else if (state == ScanState::Csi && b >= 0x40 && b <= 0x7E) {
    state = ScanState::Ground;
  }
}

template <bool Cuts>
void OutputScanner::dispatch_csi(char final_byte, std::size_t i, OutputSplice* splice) {
  params.finish();
  const unsigned char marker = params.marker();
  const unsigned char inter = params.intermediate();
  if (dispatch_moving_csi(final_byte, marker, inter) || params.malformed()) return;
  const bool alternate_before = alternate;
  if (SettingsSeen::may_act(final_byte, marker)) {
    own([&](SettingsSeen& seen) { seen.csi(params, final_byte); });
  }
  switch (final_byte) {
    case 'p': return dispatch_csi_p<Cuts>(marker, inter, i, splice);
    case 's':
      if (marker == '?' && inter == 0) save_private_modes();
      return;
    case 'r':
      if (marker == '?' && inter == 0 && restore_private_modes()) cut_mouse_modes<Cuts>(i, splice);
      return;
    case 'h':
    case 'l':
      if (inter != 0) return;
      if (marker == '?') return dispatch_private_modes<Cuts>(final_byte == 'h', alternate_before, i, splice);
      if (marker == 0) dispatch_ansi_modes(final_byte == 'h');
      return;
    default: return;
  }
}

// The erases, inserts, deletes and scrolls, whatever their parameters:
// true for one of them.
bool OutputScanner::dispatch_moving_csi(char final_byte, unsigned char marker, unsigned char inter) {
  switch (final_byte) {
    case 'J':
      content_moved = true;
      if (marker == 0 && inter == 0 && params.arg_or_zero(0) == 2) screen_cleared = true;
      // kitty takes any marker or intermediate here; a second parameter may
      // or may not stop it, so any 2 or 3 counts.
      if (std::ranges::any_of(params.params(), [](const CsiParams::Param& p) {
            return p.present && (p.value == 2 || p.value == 3);
          })) {
        pictures_dropped = true;
      }
      return true;
    case 'L':
    case 'M':
    case 'S':
    case 'T':
      if (marker != '>' && marker != '?') content_moved = true;
      return true;
    default: return false;
  }
}

// DECSTR, DECRQM and DECSCL.
template <bool Cuts>
void OutputScanner::dispatch_csi_p(unsigned char marker, unsigned char inter, std::size_t i, OutputSplice* splice) {
  if (inter == '!' && marker == 0 && params.size() == 0) {
    reset_seen = true;
    application_cursor_keys = false;
  }
  if constexpr (Cuts) {
    if (inter == '$' && marker == '?') splice->cut(i + 1, *this, CutPoint{CutPoint::ModeQuery, 0, std::nullopt, i + 1});
  }
}

// SM and RM: insert mode.
void OutputScanner::dispatch_ansi_modes(bool set) {
  for (const auto& p : params.params()) {
    if (p.present && p.value == 4) insert_mode = set;
  }
}

// XTRESTORE: the mouse comes back from what the child saved, as a DECSET
// would bring it.
bool OutputScanner::restore_private_modes() {
  return saved_mouse.restore(params, mouse_mode, mouse_encoding);
}

void OutputScanner::save_private_modes() { saved_mouse.save(params, mouse_mode, mouse_encoding); }

template <bool Cuts>
void OutputScanner::cut_mouse_modes(std::size_t i, OutputSplice* splice) {
  if constexpr (Cuts) splice->cut(i + 1, *this, CutPoint{CutPoint::MouseModes, 0, std::nullopt, i + 1});
}

template <bool Cuts>
void OutputScanner::dispatch_private_modes(bool set, bool alternate_before, std::size_t i, OutputSplice* splice) {
  bool mouse_changed = false;
  bool sync_end = false;
  for (const auto& p : params.params()) {
    if (!p.present) continue;
    mouse_changed |= apply_private_mode(p.value, set);
    if (!set && p.value == 2026) sync_end = true;
  }
  if constexpr (Cuts) {
    if (sync_end) {
      auto kind = sequence_in_chunk ? CutPoint::SyncEnd : CutPoint::SyncEndUnpatchable;
      splice->cut(i + 1, *this, CutPoint{kind, sequence_start, build_sync_end_replacement(params), i + 1});
    }
    if (mouse_changed || alternate != alternate_before) {
      splice->cut(i + 1, *this, CutPoint{CutPoint::MouseModes, 0, std::nullopt, i + 1});
    }
  }
}

// RIS: the terminal leaves the alternate screen and drops every mode.
template <bool Cuts>
void OutputScanner::full_reset(bool was_alternate, std::size_t i, OutputSplice* splice) {
  reset_seen = true;
  const bool changed = was_alternate || mouse_mode != 0 || mouse_encoding != 0;
  if (was_alternate) screen_switched = true;
  mouse_mode = mouse_encoding = 0;
  synchronized = false;
  application_cursor_keys = false;
  saved_mouse.reset();
  if constexpr (Cuts) {
    if (changed) splice->cut(i + 1, *this, CutPoint{CutPoint::MouseModes, 0, std::nullopt, i + 1});
  }
}

ChildSettingBits OutputScanner::settings_at_end() const {
  ChildSettingBits out = settings_changed;
  if (state == ScanState::Osc) {
    OscColourReader open = osc;
    out |= open.finish();
  }
  for (const ReaderSettings& terminal : doubts_.settings) out |= terminal.at_end();
  return out;
}

void OutputScanner::finish_osc() {
  const ChildSettingBits colours = osc.finish();
  own([&](SettingsSeen& seen) { seen.changed |= colours; });
}

void OutputScanner::join_readings() {
  SettingsSeen joined = own_;
  for (const ReaderSettings& terminal : doubts_.settings) joined.join(terminal.seen());
  // Once two readings stood on different screens, neither is known.
  screen_unknown = screen_unknown || joined.screen_unknown;
  settings_changed = joined.changed;
  keyboard_pushes = joined.keyboard_pushes;
  title_pushes = joined.title_pushes;
  keyboard_screens = joined.keyboard_screens;
  cursor_saved = joined.cursor_saved;
  alternate = own_.alternate;
}

bool OutputScanner::apply_private_mode(unsigned mode, bool set) {
  switch (mode) {
    case 47:
    case 1047:
    case 1049: screen_switched = true; return false;
    case 1: application_cursor_keys = set; return false;
    // VT52 mode, where the terminal has it (the settings' reading counts
    // the screen as unknown either way).
    case 2:
      if (!set && vt52_exists) vt52 = true;
      return false;
    case 2026: synchronized = set; return false;
    default: break;
  }
  if (is_mouse_mode(mode)) {
    mouse_mode = set ? static_cast<std::uint16_t>(mode) : 0;
    return true;
  }
  if (is_mouse_encoding(mode)) {
    mouse_encoding = set ? static_cast<std::uint16_t>(mode) : 0;
    return true;
  }
  return false;
}

void OutputScanner::step_vt52(unsigned char b) {
  if (vt52_reader_.read(b) == Vt52Reader::Byte::Final && b == '<') vt52 = false;
}

void OutputScanner::dispatch_escape(unsigned char b) {
  const unsigned char inter = state == ScanState::EscapeIntermediate ? escape_intermediate : 0;
  if (SettingsSeen::escape_may_act(inter, b)) own([&](SettingsSeen& seen) { seen.escape(inter, b); });
}

void OutputScanner::read_uncertain() {
  own_.uncertain();
  join_readings();
}

void OutputScanner::parse_kitty_keys() {
  std::string_view action = "t";
  bool more = false;
  std::string_view keys = apc.view();
  for (;;) {
    auto comma = keys.find(',');
    auto piece = keys.substr(0, comma);
    if (piece.size() > 1) {
      if (piece.starts_with("a=")) action = piece.substr(2);
      if (piece == "m=1") more = true;
    }
    if (comma == std::string_view::npos) break;
    keys.remove_prefix(comma + 1);
  }
  if (action.size() != 1) return;
  switch (action[0]) {
    case 't':
    case 'T':
    case 'f': kitty_chunking = more; break;
    case 'd':
      kitty_chunking = false;
      reset_seen = true;
      break;
    default: break;
  }
}

std::optional<std::string> build_sync_end_replacement(const CsiParams& modes) {
  std::string out(render::CSI);
  out += '?';
  bool any = false;
  for (const auto& p : modes.params()) {
    if (!p.present || p.value == 2026) continue;
    if (any) out += ';';
    out += std::to_string(p.value);
    any = true;
  }
  if (!any) return std::nullopt;
  out += 'l';
  return out;
}

}  // namespace vantok::overlay
