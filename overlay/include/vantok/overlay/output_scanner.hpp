#pragma once
// A byte-level recogniser of the child's output: it tracks what the child has
// switched on (alternate screen, mouse modes, cursor-key mode, synchronized
// output, a saved cursor, an unfinished sequence or Kitty transfer) and
// reports per-chunk events. It never interprets text; the screen mirror does.
// A copyable value: its fields are read directly by the session, the mouse
// router and the pet; how another terminal may have read the bytes
// (`ScanDoubts`) is its own.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "vantok/overlay/bounded_bytes.hpp"
#include "vantok/overlay/child_settings.hpp"
#include "vantok/overlay/csi_params.hpp"
#include "vantok/overlay/osc_colour_reader.hpp"
#include "vantok/overlay/reader_settings.hpp"
#include "vantok/overlay/settings_seen.hpp"
#include "vantok/overlay/saved_mouse.hpp"
#include "vantok/overlay/terminal_reader.hpp"
#include "vantok/overlay/utf8_reading.hpp"
#include "vantok/overlay/vt52_reader.hpp"

namespace vantok::overlay {

struct OutputSplice;

// Recogniser states; the numbering is fixed.
enum class ScanState : std::uint8_t {
  IgnoredString = 0,  // DCS, SOS, PM, a non-Kitty APC or a Kitty payload
  Osc = 1,
  Ground = 2,
  Escape = 3,
  EscapeIntermediate = 4,
  Csi = 5,
  ApcStart = 6,
  KittyApc = 7,  // the control keys of "\x1b_G"
};

// A terminal that read an OSC on past where a reading ended it (through an
// ESC, an ST, a CAN) ends it at a BEL and reads on outside any string: a
// reading inside another string there (DCS, SOS, PM, APC) leaves it too.
// Another terminal's reader still holds that string.
inline bool leaves_string_with_osc(ScanState s, unsigned char b, const TerminalReaders& readers) {
  return b == 0x07 && (s == ScanState::IgnoredString || s == ScanState::ApcStart || s == ScanState::KittyApc) &&
         readers.some_ends_osc_at(b);
}

// Where the session splices its own sequences into the forwarded output.
struct CutPoint {
  enum Kind : std::uint8_t {
    SyncEndUnpatchable = 0,  // a synchronized-output end begun in an earlier chunk
    SyncEnd = 1,             // a synchronized-output end wholly in this chunk
    MouseModes = 2,          // the child changed its mouse modes or screen
    Clear = 3,               // a pending clear lands here
    ModeQuery = 4,           // a DEC private mode query (DECRQM) ends here
  };
  std::uint8_t kind = Clear;
  // Where the cut's sequence began (kinds 0 and 1).
  std::size_t start = 0;
  // What may stand in place of the sequence (kinds 0 and 1).
  std::optional<std::string> replacement;
  std::size_t at = 0;
};

// Where terminals part on bytes and the scanner follows one reading: how
// each terminal read them. Where some terminal stands inside a sequence or a
// string the session splices nothing in, and what any terminal's reading
// changed counts as changed.
struct ScanDoubts {
  // Every terminal's own reading of the bytes so far.
  TerminalReaders readers;
  // What each terminal's reading changed that the end puts back, by kind.
  std::array<ReaderSettings, TerminalReaders::kCount> settings{};
  // Whether the last byte was the UTF-8 lead 0xC2: a following 0x80 to
  // 0x9F is a C1 control, as a terminal decoding first reads it.
  Utf8Reading utf8;

  friend bool operator==(const ScanDoubts&, const ScanDoubts&) = default;
};

struct OutputScanner {
  static constexpr std::size_t kApcCapacity = 1024;

  // The CSI sequence being read.
  CsiParams params;
  BoundedBytes<kApcCapacity> apc;
  std::uint16_t mouse_mode = 0;
  std::uint16_t mouse_encoding = 0;
  // Per screen: index 0 primary, 1 alternate.
  std::array<bool, 2> clear_pending{};
  // Saved by the child in the scanner's reading or any terminal's.
  std::array<bool, 2> cursor_saved{};
  ScanState state = ScanState::Ground;
  bool kitty_chunking = false;
  bool synchronized = false;
  bool alternate = false;
  // Per scan: cleared at the start of every scan.
  bool screen_switched = false;
  bool content_moved = false;
  bool screen_cleared = false;
  bool string_started = false;
  bool reset_seen = false;
  // An erase of the whole display or of the scrollback (ED or DECSED 2 or
  // 3): kitty drops every picture it keeps with it, placed or not.
  bool pictures_dropped = false;
  std::uint8_t utf8_pending = 0;
  // Insert mode (CSI 4 h / CSI 4 l).
  bool insert_mode = false;
  // Application cursor keys (DECCKM, CSI ? 1 h): the arrows the terminal
  // sends start with ESC O rather than ESC [.
  bool application_cursor_keys = false;
  // What the child changed that the end puts back, joined over the
  // scanner's reading and every terminal's (`SettingsSeen`): the most
  // keyboard entries and titles any left pushed, every setting any changed.
  std::array<std::uint8_t, 2> keyboard_pushes{};
  static constexpr std::uint8_t kTitleStack = SettingsSeen::kTitleStack;
  std::uint8_t title_pushes = 0;
  ChildSettingBits settings_changed{};
  // The child may have switched screens unseen: a mode list held a number
  // too long to keep, VT52 mode may have hidden later switches, or two
  // readings stood on different screens.
  bool screen_unknown = false;
  // The terminal has a VT52 mode (xterm; kitty and tmux ignore CSI ? 2 l),
  // which `vt52` follows; set by the session from what it learnt.
  bool vt52_exists = true;
  // The child put the terminal in VT52 mode (CSI ? 2 l) and has not left it
  // (ESC <, the one way out): there ESC and one byte, or ESC Y and two, are
  // the only sequences, and the overlay's own would print as text.
  bool vt52 = false;
  // A bit per screen (1 primary, 2 alternate) whose keyboard protocol stack
  // or flags the child changed.
  std::uint8_t keyboard_screens = 0;
  OscColourReader osc;
  // What XTSAVE kept of the mouse, for XTRESTORE.
  SavedMouse saved_mouse;
  // The intermediate of the escape sequence being read; 0xFF after two.
  std::uint8_t escape_intermediate = 0;
  // Where the sequence being read began, and whether in the current chunk.
  std::size_t sequence_start = 0;
  bool sequence_in_chunk = false;
  // The sequence being read began where every reading stood between
  // sequences and characters, and its first byte cut no character short:
  // taken out whole, it leaves its neighbours as they were.
  bool sequence_from_ground = false;

  // Between sequences and characters: nothing is half read, here or in
  // any terminal's reading.
  bool between_sequences() const {
    return state == ScanState::Ground && utf8_pending == 0 && doubts_.readers.between_sequences();
  }
  // After the sequence ending at the byte being read, every terminal stands
  // between sequences: the session's own may follow it.
  bool writable_after_sequence() const { return writable_after_sequence_; }
  // For the fuzz harnesses; the session goes by `between_sequences`.
  const ScanDoubts& doubts() const { return doubts_; }
  // A shell waiting at its prompt: main screen, no mouse mode, nothing half
  // written or held.
  bool idle_at_prompt() const {
    return !alternate && mouse_mode == 0 && between_sequences() && !kitty_chunking && !synchronized &&
           !cursor_saved[0];
  }
  // Scans a chunk; true when a BEL was seen in ground state outside a UTF-8
  // character.
  bool scan(std::string_view chunk);
  // The same scan, calling `splice.cut` at every cut point.
  bool scan_with_cuts(std::string_view chunk, OutputSplice& splice);
  // What the end puts back: `settings_changed`, and the colours of an OSC
  // still open in any reading, which the ST the end begins with applies.
  ChildSettingBits settings_at_end() const;
  // What one DEC private mode does to the session's view of the child (the
  // screen, the mouse, the keys, VT52 mode); true when a mouse mode or
  // encoding changed.
  bool apply_private_mode(unsigned mode, bool set);
  // Interprets the Kitty control keys collected in `apc`.
  void parse_kitty_keys();
  // Bytes no single reading follows: every setting the table knows counts as
  // changed, the screen as unknown, a title and a keyboard entry as pushed.
  void read_uncertain();

 private:
  // The joined fields, from the scanner's reading and every terminal's.
  void join_readings();
  // Runs `f` on the scanner's own reading's settings; where they changed,
  // the readings are joined again after the byte (the screen at once).
  template <class F>
  void own(F&& f) {
    const SettingsSeen before = own_;
    f(own_);
    own_acted_ = own_acted_ || !(own_ == before);
    alternate = own_.alternate;
  }
  template <bool Cuts>
  bool scan_chunk(std::string_view chunk, OutputSplice* splice);
  template <bool Cuts>
  void check_pending_clear(std::size_t at, OutputSplice* splice);
  // One byte, as the scanner reads it.
  template <bool Cuts>
  void read_byte(unsigned char b, std::size_t i, OutputSplice* splice);
  template <bool Cuts>
  void dispatch_csi(char final_byte, std::size_t i, OutputSplice* splice);
  bool dispatch_moving_csi(char final_byte, unsigned char marker, unsigned char inter);
  template <bool Cuts>
  void dispatch_csi_p(unsigned char marker, unsigned char inter, std::size_t i, OutputSplice* splice);
  void dispatch_ansi_modes(bool set);
  template <bool Cuts>
  void dispatch_private_modes(bool set, bool alternate_before, std::size_t i, OutputSplice* splice);
  template <bool Cuts>
  void full_reset(bool was_alternate, std::size_t i, OutputSplice* splice);
  // The steps of a byte: a C1 control or a byte that is not UTF-8 (true
  // when read whole there), what it does where the reading stands, and
  // where it leaves the reading.
  bool read_c1_or_raw(unsigned char b, bool encoded);
  void open_nothing(unsigned char b);
  template <bool Cuts>
  void act(unsigned char b, std::size_t i, OutputSplice* splice);
  bool ends_sequence(unsigned char b) const;
  template <bool Cuts>
  void act_in_csi(unsigned char b, std::size_t i, OutputSplice* splice);
  template <bool Cuts>
  void act_in_escape(unsigned char b, std::size_t i, OutputSplice* splice);
  void collect_kitty_key(unsigned char b);
  void transition(unsigned char b, std::size_t i);
  void enter(ScanState s);
  void begin_sequence(ScanState s, std::size_t i);
  void enter_csi(std::size_t i);
  void end_string_at_escape(std::size_t i);
  void cancel_or_end(unsigned char b);
  // The scanner's OSC acts: the colours it set.
  void finish_osc();
  void step_string(unsigned char b, std::size_t i);
  void step_apc_start(unsigned char b, std::size_t i);
  void step_escape(unsigned char b, std::size_t i);
  void step_outside_strings(unsigned char b, std::size_t i);
  // ESC followed by `b` (after `escape_intermediate`).
  void dispatch_escape(unsigned char b);
  // CSI ? Pm s (XTSAVE): the mouse slots.
  void save_private_modes();
  // CSI ? Pm r (XTRESTORE); true when it names the mouse.
  bool restore_private_modes();
  template <bool Cuts>
  void cut_mouse_modes(std::size_t i, OutputSplice* splice);

  // VT52's own reading, beside the scanner's: ESC < alone leaves the mode.
  void step_vt52(unsigned char b);
  Vt52Reader vt52_reader_;

  // What the scanner's own reading changed.
  SettingsSeen own_;
  // `own_` changed since the readings were last joined.
  bool own_acted_ = false;
  ScanDoubts doubts_;
  bool writable_after_sequence_ = true;
};

// The CSI "?...l" that stands for a child's synchronized-output end once
// 2026 is taken out of its modes; absent when nothing remains.
std::optional<std::string> build_sync_end_replacement(const CsiParams& modes);

}  // namespace vantok::overlay
