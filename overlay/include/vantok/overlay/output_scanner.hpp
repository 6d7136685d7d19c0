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
#include "vantok/overlay/kept_osc.hpp"
#include "vantok/overlay/left_csi_reading.hpp"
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

// Reads an OSC string as it arrives for the colours it sets: OSC 4 and 5
// (pairs of index and colour), OSC 10 to 19 (one colour per field from the
// numbered one on) and kitty's colour stack pop. A field of "?" asks and
// sets nothing; a number too long to keep may be any of them.
class OscColourReader {
 public:
  static constexpr std::uint32_t kColourStackPop = 30101;

  void clear() { *this = OscColourReader{}; }
  void push(unsigned char b);
  // A byte past ASCII: no part of a number or a colour that counts, but a
  // terminal that decodes it reads a field holding it as no query.
  void push_beyond_ascii();
  // The string ended: the settings it changed.
  ChildSettingBits finish();

 private:
  void close_field();

  std::uint32_t number_ = 0;
  bool in_number_ = true;
  bool unknown_ = false;  // the number overflowed
  bool numbered_ = false;  // the number so far is digits only, at least one
  std::uint16_t field_ = 0;
  std::uint16_t length_ = 0;
  bool query_ = false;
  ChildSettingBits changed_{};
};

// Where terminals part on bytes and the scanner follows one reading: how
// each terminal read them. Where some terminal stands inside a sequence or a
// string the session splices nothing in, and what a doubted sequence does
// may not stand.
struct ScanDoubts {
  // Every terminal's own reading of the bytes so far.
  TerminalReaders readers;
  // An OSC ended at an ESC that a terminal keeps, dropping the ESC and
  // reading on to a terminator (`OutputScanner::kept_osc`).
  KeptOsc osc_kept;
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
  // Keyboard protocol entries pushed (CSI > ... u) and not popped (CSI < n u),
  // per screen as the terminal stacks them; saturating.
  std::array<std::uint8_t, 2> keyboard_pushes{};
  // Titles pushed (CSI 22 t) and not popped (CSI 23 t), at most the stack a
  // terminal keeps.
  static constexpr std::uint8_t kTitleStack = 10;
  std::uint8_t title_pushes = 0;
  // What the child set that the end resets.
  ChildSettingBits settings_changed{};
  // A private-mode list held a number too long to keep, or VT52 mode may
  // have hidden later switches: the child may have switched screens unseen.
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
  // What the reading of a kept OSC (`ScanDoubts::osc_kept`) collects.
  OscColourReader kept_osc;
  // What XTSAVE kept of the mouse, for XTRESTORE.
  SavedMouse saved_mouse;
  // The intermediate of the escape sequence being read; 0xFF after two.
  std::uint8_t escape_intermediate = 0;
  // Terminals differ on a C1 control inside a CSI: one skips it and reads on,
  // another takes the control. The scanner follows the control; each CSI the
  // control left (`left_csi_`) is read on here as a terminal that skips it
  // would, and what that reading switches on counts as switched on.
  std::array<CsiParams, LeftCsiReading::kMost> skip_readings{};
  // Where the sequence being read began, and whether in the current chunk.
  std::size_t sequence_start = 0;
  bool sequence_in_chunk = false;
  // The sequence being read began between sequences, outside any CSI a
  // skipping reading reads on and not at the ESC that ends one: taken out
  // whole, it leaves its neighbours as they were.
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
  // still open, which the ST the end begins with applies in kitty.
  ChildSettingBits settings_at_end() const;
  // One DEC private mode; true when a mouse mode or encoding changed.
  bool apply_private_mode(unsigned mode, bool set);
  // Interprets the Kitty control keys collected in `apc`.
  void parse_kitty_keys();
  // Bytes no single reading follows: every setting the table knows counts as
  // changed, the screen as unknown, a title and a keyboard entry as pushed.
  void read_uncertain();

 private:
  // What a sequence some terminal may not act on could take back.
  struct Standing {
    ChildSettingBits settings;
    std::array<std::uint8_t, 2> keyboard_pushes;
    std::uint8_t title_pushes;
    bool alternate;
    std::array<bool, 2> cursor_saved;
  };
  Standing standing() const;
  // After a doubted sequence: what stood before it may stand still.
  void keep_standing(const Standing& before);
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
  void dispatch_keys_and_titles(char final_byte, unsigned char marker, unsigned char inter);
  void dispatch_ansi_modes(bool set);
  template <bool Cuts>
  void dispatch_private_modes(bool set, std::size_t i, OutputSplice* splice);
  template <bool Cuts>
  void full_reset(std::size_t i, OutputSplice* splice);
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
  void keep_open_osc();
  void cancel_or_end(unsigned char b);
  void step_string(unsigned char b, std::size_t i);
  void step_apc_start(unsigned char b, std::size_t i);
  void step_escape(unsigned char b, std::size_t i);
  void step_outside_strings(unsigned char b, std::size_t i);
  // The skipping readings of a CSI, before the scanner's own reading of `b`:
  // `skipped` when they skip it (a C1 control, a byte that is not UTF-8),
  // `ends_csi` when the scanner's CSI ends there.
  void read_skipped(unsigned char b, bool skipped, bool ends_csi);
  // A CSI of a skipping reading ended at `final_byte`: what it switches on.
  void dispatch_skipped(CsiParams& skipped, char final_byte);
  // ESC followed by `b` (after `escape_intermediate`).
  void dispatch_escape(unsigned char b);
  void push_keyboard();
  // A byte for the kept OSC.
  void keep_osc(unsigned char b);
  void touch_keyboard();
  void pop_keyboard(unsigned count);
  // CSI n t: the title pushes and pops.
  void window_op(unsigned op);
  // CSI > Pp ; Pv m and CSI > Pp n: the resource named.
  void modify_keys();
  // CSI ? Pm s (XTSAVE): the mouse slots.
  void save_private_modes();
  // CSI ? Pm r (XTRESTORE); true when it names the mouse.
  bool restore_private_modes();
  template <bool Cuts>
  void cut_mouse_modes(std::size_t i, OutputSplice* splice);

  // VT52's own reading, beside the scanner's: ESC < alone leaves the mode.
  void step_vt52(unsigned char b);
  Vt52Reader vt52_reader_;

  // The CSIs read on past a skipped byte, whose parameters `skip_readings`
  // holds, oldest first.
  LeftCsiReading left_csi_;
  ScanDoubts doubts_;
  bool writable_after_sequence_ = true;
};

// The CSI "?...l" that stands for a child's synchronized-output end once
// 2026 is taken out of its modes; absent when nothing remains.
std::optional<std::string> build_sync_end_replacement(const CsiParams& modes);

}  // namespace vantok::overlay
