#include "vantok/overlay/output_scanner.hpp"

#include <algorithm>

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


// A mode too long to keep, or a restore of saved modes: any, either way.
constexpr ChildSettingBits kEveryMode = every_child_setting(SettingKind::PrivateMode);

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
    if (b >= 0x20 && b < 0x7F && between_sequences() && !left_csi_.reads_on() && !vt52) {
      // Plain text changes nothing; skip the run.
      i = render::text::printable_ascii_end(chunk, i + 1) - 1;
      continue;
    }
    if (b == ctl::kBel && state == ScanState::Ground && utf8_pending == 0) bell = true;
    read_byte<Cuts>(b, i, splice);
    // Each terminal's reading, after the scanner's: what the scanner does
    // at a byte goes by where they stood before it.
    doubts_.readers.read(b);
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
  if (!c1 && !raw) {
    if (left_csi_.reads_on()) [[unlikely]] read_skipped(b, false, false);
    return false;
  }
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
  // skips it reads the CSI on, in a skipping reading.
  const bool ends_csi = state == ScanState::Csi && (raw || (c1 && ctl::leaves_csi(b)));
  const bool skipping_before = left_csi_.reads_on();
  const bool skipping_csi = skipping_before || ends_csi;
  if (skipping_csi) [[unlikely]] read_skipped(b, true, ends_csi);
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
  if (b == ctl::kOsc) settings_changed |= EveryColour;
  state = ScanState::Ground;
}

// What a byte does where the scanner's reading stands, before it moves on.
template <bool Cuts>
void OutputScanner::act(unsigned char b, std::size_t i, OutputSplice* splice) {
  // The last byte of a sequence some terminal may not act on: what the
  // sequence takes back may still stand.
  std::optional<Standing> before;
  if (ends_sequence(b)) {
    if (!doubts_.readers.every_dispatches(b)) [[unlikely]] before = standing();
    writable_after_sequence_ = doubts_.readers.every_lands_between(b);
  }
  // HTS: a terminal takes it inside a CSI too.
  if (b == ctl::kHts && (state == ScanState::Ground || state == ScanState::Csi)) settings_changed |= TabStops;
  // SS2 and SS3 likewise: a single shift may stay pending.
  if ((b == ctl::kSs2 || b == ctl::kSs3) && (state == ScanState::Ground || state == ScanState::Csi)) {
    settings_changed |= SingleShift;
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
  if (before) [[unlikely]] keep_standing(*before);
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
  if (b >= 0x30 && b <= 0x7E) dispatch_escape(b);
  if (b == '7') cursor_saved[alternate] = true;
  if (b == '8') cursor_saved[alternate] = false;
  if (b == 'D' || b == 'E' || b == 'M') content_moved = true;
  if (b == 'P' || b == ']' || b == '_' || reported_string(b)) string_started = true;
  if (b == 'c') full_reset<Cuts>(i, splice);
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
  if (doubts_.osc_kept.kept()) [[unlikely]] keep_osc(b);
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
  // Nor at an ESC that ends the CSI a terminal reads on: taken out, the
  // ESC would leave that CSI open to join what follows.
  sequence_from_ground = between_sequences() && !left_csi_.reads_on();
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

// A terminal that keeps the OSC open past its end reads it on. A second OSC
// kept, where another terminal still holds the first, is not followed.
void OutputScanner::keep_open_osc() {
  if (doubts_.osc_kept.keep()) {
    kept_osc = osc;
  } else {
    read_uncertain();
  }
}

// CAN, SUB and ST. A cancelled string changes nothing. An ST ends a string
// here, and in a terminal that skips it the string reads on.
void OutputScanner::cancel_or_end(unsigned char b) {
  if (b == ctl::kSt && state == ScanState::Osc) {
    keep_open_osc();
    settings_changed |= osc.finish();
  }
  // kitty reads the string on, an OSC's colour with it.
  if (b != ctl::kSt && state == ScanState::Osc) keep_open_osc();
  // After the ESC that ends a DCS, kitty reads on and takes the next byte
  // as the escape's final: not followed.
  if (b != ctl::kSt && state == ScanState::Escape && doubts_.readers.escape_outlives_cancel()) read_uncertain();
  state = ScanState::Ground;
}

// Inside an OSC or a string whose content changes nothing.
void OutputScanner::step_string(unsigned char b, std::size_t i) {
  const bool osc_string = state == ScanState::Osc;
  // A terminal that keeps the ESC reads on.
  if (osc_string && b == ctl::kEsc) keep_open_osc();
  if (osc_string && (b == ctl::kBel || b == ctl::kEsc)) settings_changed |= osc.finish();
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
  switch (final_byte) {
    case 'p': return dispatch_csi_p<Cuts>(marker, inter, i, splice);
    case 'g':
      if (inter == 0 && marker == 0) settings_changed |= TabStops;
      return;
    case 'q':
      // DECSCUSR sets the blink too (xterm); DECSCA.
      if (inter == ' ' && marker == 0) settings_changed |= CursorShape | CursorBlink;
      if (inter == '"' && marker == 0) settings_changed |= ProtectionAttribute;
      return;
    case '|':
      if (inter == '$' && marker == 0) settings_changed |= ColumnsPerPage;
      return;
    case 'u':
    case 't':
    case 'm':
    case 'n': return dispatch_keys_and_titles(final_byte, marker, inter);
    case 's':
      if (marker == '?' && inter == 0) save_private_modes();
      return;
    case 'r':
      if (marker == '?' && inter == 0 && restore_private_modes()) cut_mouse_modes<Cuts>(i, splice);
      return;
    case 'Q':
      // XTPOPCOLORS: the colours of a push the session may not have seen.
      if (marker == 0 && inter == '#') settings_changed |= EveryColour;
      return;
    case 'h':
    case 'l':
      if (inter != 0) return;
      if (marker == '?') return dispatch_private_modes<Cuts>(final_byte == 'h', i, splice);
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
  // DECSCL: a level may come with 8-bit controls.
  if (inter == '"' && marker == 0) settings_changed |= ConformanceLevel | EightBitControls;
}

// The keyboard protocol, the title stack and the XTMODKEYS resources.
void OutputScanner::dispatch_keys_and_titles(char final_byte, unsigned char marker, unsigned char inter) {
  switch (final_byte) {
    case 'u':
      if (marker == '>' || marker == '=') touch_keyboard();
      if (marker == '>' && inter == 0) push_keyboard();
      // A count too long to keep may pop none: the pushes stay counted.
      if (marker == '<' && inter == 0 && !params.unknown(0)) pop_keyboard(params.arg(0, 1));
      return;
    case 't':
      // An operation too long to keep may be a push, a size or full screen.
      if (marker == 0 && inter == 0) {
        if (params.unknown(0)) settings_changed |= WindowSize | FullScreen;
        window_op(params.unknown(0) ? 22 : params.arg_or_zero(0));
      }
      // XTSMTITLE.
      if (marker == '>' && inter == 0) settings_changed |= TitleModes;
      return;
    case 'm':
      // XTMODKEYS; without parameters every resource goes back to its own value.
      if (marker == '>' && inter == 0 && params.size() != 0) modify_keys();
      return;
    default:
      // A resource disabled; without a parameter, the function keys'.
      if (marker != '>' || inter != 0) return;
      if (params.size() == 0) {
        settings_changed |= child_setting("CSI > 2 m");
      } else {
        modify_keys();
      }
      return;
  }
}

// SM and RM.
void OutputScanner::dispatch_ansi_modes(bool set) {
  // A mode past the parameters kept, or too long to keep, may be any, and
  // any private mode in kitty (mode 32 n below), a screen's among them.
  if (params.any_unknown() || params.dropped()) [[unlikely]] {
    settings_changed |= EveryAnsiMode | kEveryMode;
    screen_unknown = true;
  }
  for (const auto& p : params.params()) {
    if (!p.present) continue;
    if (p.value == 4) insert_mode = set;
    settings_changed |= child_setting_of_ansi_mode(p.value);
    // kitty keeps DEC private mode n as mode 32 n, which an ANSI mode of
    // that number reaches (measured: CSI 160 h sets ?5): the private mode may
    // have changed, and with a screen mode the screen.
    if (p.value % 32 == 0 && p.value != 0) [[unlikely]] {
      const unsigned mode = p.value / 32u;
      settings_changed |= child_setting_of_mode(mode, set);
      if (mode == 47 || mode == 1047 || mode == 1049) screen_unknown = true;
    }
  }
}

void OutputScanner::modify_keys() {
  settings_changed |= params.unknown(0) ? EveryModifyKeys : child_setting_of_modify_keys(params.arg_or_zero(0));
}

// XTRESTORE: each mode named goes back to what an XTSAVE the session may not
// have seen held, either way. None named, or one too long to keep, may be
// any: every mode, and either screen.
// The mouse comes back from what the child saved, as a DECSET would bring
// it.
bool OutputScanner::restore_private_modes() {
  if (params.size() == 0 || params.any_unknown()) [[unlikely]] {
    settings_changed |= kEveryMode;
    screen_unknown = true;
  }
  for (const auto& p : params.params()) {
    if (!p.present) continue;
    settings_changed |= child_setting_of_mode(p.value, false) | child_setting_of_mode(p.value, true);
    if (p.value == 47 || p.value == 1047 || p.value == 1049 || p.value == 2) screen_unknown = true;
    if (p.value >= 1050 && p.value <= 1061) settings_changed |= FunctionKeyModes;
  }
  return saved_mouse.restore(params, mouse_mode, mouse_encoding);
}

void OutputScanner::save_private_modes() { saved_mouse.save(params, mouse_mode, mouse_encoding); }

template <bool Cuts>
void OutputScanner::cut_mouse_modes(std::size_t i, OutputSplice* splice) {
  if constexpr (Cuts) splice->cut(i + 1, *this, CutPoint{CutPoint::MouseModes, 0, std::nullopt, i + 1});
}

template <bool Cuts>
void OutputScanner::dispatch_private_modes(bool set, std::size_t i, OutputSplice* splice) {
  const bool alternate_before = alternate;
  bool mouse_changed = false;
  bool sync_end = false;
  if (params.any_unknown()) [[unlikely]] {
    // A mode too long to keep may be any: each is reset at the end, and the
    // screen the child is on is no longer known.
    screen_unknown = true;
    settings_changed |= kEveryMode;
  }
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
void OutputScanner::full_reset(std::size_t i, OutputSplice* splice) {
  reset_seen = true;
  // Inside a string a terminal may still hold open, it may be no reset.
  if (doubts_.readers.string_held()) screen_unknown = true;
  const bool changed = alternate || mouse_mode != 0 || mouse_encoding != 0;
  if (alternate) screen_switched = true;
  alternate = false;
  mouse_mode = mouse_encoding = 0;
  synchronized = false;
  application_cursor_keys = false;
  cursor_saved = {};
  saved_mouse.reset();
  if constexpr (Cuts) {
    if (changed) splice->cut(i + 1, *this, CutPoint{CutPoint::MouseModes, 0, std::nullopt, i + 1});
  }
}

void OutputScanner::keep_osc(unsigned char b) {
  const KeptOsc::Byte read = doubts_.osc_kept.read(b, state == ScanState::Escape);
  if (read == KeptOsc::Byte::Bel || read == KeptOsc::Byte::St) {
    settings_changed |= kept_osc.finish();
    // The terminal that kept it reads on outside any string: so does the
    // scanner, whatever string its own reading had opened since.
    // (Another terminal's reader still holds that string.)
    if (read == KeptOsc::Byte::Bel && (state == ScanState::IgnoredString || state == ScanState::ApcStart ||
                                       state == ScanState::KittyApc)) {
      state = ScanState::Ground;
    }
    // (The sequence its own reading is in the middle of is text to that
    // terminal's reader: what it does is doubted.)
  } else if (read == KeptOsc::Byte::Doubted) {
    // Ends it in one terminal, not in another.
    OscColourReader ended = kept_osc;
    settings_changed |= ended.finish();
  } else if (read == KeptOsc::Byte::Text && b >= 0x20 && b < 0x7F) {
    kept_osc.push(b);
  } else if (read == KeptOsc::Byte::Text && b >= 0x80) {
    // As in the OSC read here: no query to a terminal that decodes it.
    kept_osc.push_beyond_ascii();
  }
}

ChildSettingBits OutputScanner::settings_at_end() const {
  ChildSettingBits out = settings_changed;
  if (state == ScanState::Osc) {
    OscColourReader open = osc;
    out |= open.finish();
  }
  if (doubts_.osc_kept.kept()) {
    OscColourReader kept = kept_osc;
    out |= kept.finish();
  }
  return out;
}

void OutputScanner::touch_keyboard() {
  settings_changed |= KeyboardProtocol;
  keyboard_screens |= screen_unknown ? 3 : alternate ? 2 : 1;
}

void OutputScanner::push_keyboard() {
  for (int screen : {0, 1}) {
    auto& depth = keyboard_pushes[screen];
    if ((screen == alternate || screen_unknown) && depth < 0xFF) ++depth;
  }
}

// Inside a string a terminal may still hold open, a pop may be no pop.
void OutputScanner::pop_keyboard(unsigned count) {
  if (doubts_.readers.string_held()) return;
  auto& depth = keyboard_pushes[alternate];
  depth = count >= depth ? 0 : static_cast<std::uint8_t>(depth - count);
}

void OutputScanner::window_op(unsigned op) {
  // A size in pixels or in cells, or DECSLPP's lines.
  if (op == 4 || op == 8 || op >= 24) settings_changed |= WindowSize;
  if (op == 10) settings_changed |= FullScreen;
  if (op == 22 && title_pushes < kTitleStack) ++title_pushes;
  if (op == 23 && title_pushes > 0 && !doubts_.readers.string_held()) --title_pushes;
}

bool OutputScanner::apply_private_mode(unsigned mode, bool set) {
  settings_changed = settings_changed.without(child_setting_taken_back(mode, set));
  settings_changed |= child_setting_of_mode(mode, set);
  // One function-key mode set resets the others.
  if (set && mode >= 1050 && mode <= 1061 && child_setting_of_mode(mode)) [[unlikely]] {
    settings_changed |= FunctionKeyModes;
  }
  switch (mode) {
    case 47:
    case 1047:
    case 1049:
      // A leave a terminal may not have read: either screen.
      if (!set && doubts_.readers.string_held()) screen_unknown = true;
      alternate = set;
      screen_switched = true;
      // A new alternate screen has no saved cursor.
      if (mode == 1049 && set) cursor_saved[1] = false;
      return false;
    case 1048: cursor_saved[alternate] = set; return false;
    case 1: application_cursor_keys = set; return false;
    case 2:
      // A terminal with VT52 mode reads no switch or reset but ESC < from
      // here on, one without reads them all: either screen. A set is read
      // only outside VT52 mode, where it changes nothing.
      if (!set) screen_unknown = true;
      if (!set && vt52_exists) vt52 = true;
      return false;
    case 38:
      // xterm's Tektronix window reads nothing but ESC ETX: a switch or a
      // reset written there never reaches the VT screen. Either screen.
      if (set) screen_unknown = true;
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
  if (inter == 0 && b == 'H') settings_changed |= TabStops;
  // Any set but UTF-8 itself.
  if (inter == '%' && b != 'G') settings_changed |= OtherCharacterSet;
  if (inter == ' ' && b == 'G') settings_changed |= EightBitControls;
  // G1 to G3 designated, 94- or 96-character sets; past two
  // intermediates, any of them.
  if (inter == ')' || inter == '-' || inter == 0xFF) settings_changed |= G1Set;
  if (inter == '*' || inter == '.' || inter == 0xFF) settings_changed |= G2Set;
  if (inter == '+' || inter == '/' || inter == 0xFF) settings_changed |= G3Set;
  // LS1R, LS2R, LS3R; SS2, SS3.
  if (inter == 0 && (b == '~' || b == '}' || b == '|')) settings_changed |= RightShift;
  if (inter == 0 && (b == 'N' || b == 'O')) settings_changed |= SingleShift;
  // SPA: protection as DECSCA's, which the same reset ends.
  if (inter == 0 && b == 'V') settings_changed |= ProtectionAttribute;
}

void OutputScanner::read_skipped(unsigned char b, bool skipped, bool ends_csi) {
  if (!skipped) {
    // Every CSI read on takes the byte alike: all end at it or none.
    for (std::size_t k = 0; k < left_csi_.count(); ++k) {
      if (LeftCsiReading::final_byte(b)) {
        dispatch_skipped(skip_readings[k], static_cast<char>(b));
      } else if (!LeftCsiReading::ends_at(b)) {
        skip_readings[k].push(b);
      }
    }
    left_csi_.plain_byte(b);
  }
  if (!ends_csi) return;
  // The reading that skips this byte reads on from here; a CSI control
  // taken as such starts one afresh.
  const std::uint8_t from = left_csi_.count();
  const bool room = left_csi_.begin_at(b);
  for (std::size_t k = from; k < left_csi_.count(); ++k) {
    skip_readings[k] = params;
    if (k != from) skip_readings[k].clear();
  }
  if (!room) read_uncertain();
}

// The scanner's own reading stays as it was: only what the skipping reading
// could have switched on is added (settings, pushes, a screen it may have
// switched to unseen).
void OutputScanner::dispatch_skipped(CsiParams& skipped, char final_byte) {
  const std::array<std::uint8_t, 2> pushes = keyboard_pushes;
  const std::uint8_t titles = title_pushes;
  const bool was_alternate = alternate, was_insert = insert_mode, was_synchronized = synchronized,
             was_cursor_keys = application_cursor_keys;
  const std::uint16_t was_mouse = mouse_mode, was_encoding = mouse_encoding;
  const std::array<bool, 2> was_saved = cursor_saved;
  const SavedMouse was_saved_mouse = saved_mouse;
  const bool was_switched = screen_switched, was_moved = content_moved, was_cleared = screen_cleared,
             was_reset = reset_seen;
  std::swap(params, skipped);
  dispatch_csi<false>(final_byte, 0, nullptr);
  std::swap(params, skipped);
  for (std::size_t s = 0; s < 2; ++s) keyboard_pushes[s] = std::max(keyboard_pushes[s], pushes[s]);
  title_pushes = std::max(title_pushes, titles);
  if (alternate != was_alternate) screen_unknown = true;
  alternate = was_alternate;
  insert_mode = was_insert;
  application_cursor_keys = was_cursor_keys;
  synchronized = was_synchronized;
  mouse_mode = was_mouse;
  mouse_encoding = was_encoding;
  cursor_saved = was_saved;
  saved_mouse = was_saved_mouse;
  screen_switched = was_switched;
  content_moved = was_moved;
  screen_cleared = was_cleared;
  reset_seen = was_reset;
}

OutputScanner::Standing OutputScanner::standing() const {
  return {settings_changed, keyboard_pushes, title_pushes, alternate, cursor_saved};
}

void OutputScanner::keep_standing(const Standing& before) {
  settings_changed |= before.settings;
  for (std::size_t s = 0; s < 2; ++s) {
    keyboard_pushes[s] = std::max(keyboard_pushes[s], before.keyboard_pushes[s]);
    cursor_saved[s] = cursor_saved[s] || before.cursor_saved[s];
  }
  title_pushes = std::max(title_pushes, before.title_pushes);
  if (alternate != before.alternate) screen_unknown = true;
}

void OutputScanner::read_uncertain() {
  settings_changed = kEveryChildSetting;
  screen_unknown = true;
  keyboard_screens = 3;
  for (auto& depth : keyboard_pushes) depth = static_cast<std::uint8_t>(std::min(depth + 1, 0xFF));
  title_pushes = std::min<std::uint8_t>(title_pushes + 1, kTitleStack);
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

void OscColourReader::push(unsigned char b) {
  if (in_number_) {
    if (b >= '0' && b <= '9') {
      number_ = number_ * 10u + (b - '0');
      if (number_ > 0xFFFF) {
        number_ = 0xFFFF;
        unknown_ = true;
      }
      numbered_ = true;
    } else if (b == ';' && numbered_) {
      in_number_ = false;
      field_ = 1;
    } else {
      numbered_ = in_number_ = false;  // no colour string: the rest is ignored
    }
    return;
  }
  if (!numbered_) return;
  if (b == ';') {
    close_field();
    if (field_ < 0xFFFF) ++field_;
    length_ = 0;
    return;
  }
  if (length_ < 0xFFFF) ++length_;
  query_ = length_ == 1 && b == '?';
}

void OscColourReader::push_beyond_ascii() {
  if (in_number_ || !numbered_) return;
  if (length_ < 0xFFFF) ++length_;
  query_ = false;
}

void OscColourReader::close_field() {
  if (length_ == 0 || (length_ == 1 && query_)) return;
  if (unknown_) {
    changed_ |= EveryColour;
    return;
  }
  // The palette and the special colours take pairs of number and colour;
  // the dynamic colours one colour each, from the number on.
  if ((number_ == 4 || number_ == 5) && field_ % 2 == 0) changed_ |= child_setting_of_colour(number_);
  if (number_ >= 10 && number_ <= 19 && number_ + field_ - 1u <= 19) {
    changed_ |= child_setting_of_colour(number_ + field_ - 1u);
  }
}

ChildSettingBits OscColourReader::finish() {
  if (numbered_ && !in_number_) close_field();
  // kitty's colour stack pop: colours pushed where the session may not have seen.
  if (numbered_ && number_ == kColourStackPop) changed_ |= EveryColour;
  const ChildSettingBits changed = changed_;
  clear();
  return changed;
}

}  // namespace vantok::overlay
