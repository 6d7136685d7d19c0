#pragma once
// Every terminal setting a child may change, one row each, with the bytes
// that put it back. The output scanner's mode lookup, the parameter reader's
// tracked modes, the end-of-session restore, the modes asked at the start
// and the tests' "every setting" are all read from this one table: a new
// setting is a new row.
//
// Where the rows come from: every ANSI and DEC private mode xterm's control
// sequence list documents that its DECRQM answer reports changeable, the
// XTMODKEYS resources, the OSC colours and their resets, and the modes kitty
// answers DECRQM for. A mode whose reset is its DECSET or DECRST form is
// asked at the start; the end puts back the answer, or the reset written
// here (xterm's and kitty's own defaults as they answer with nothing
// configured) where the terminal gave none.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "vantok/overlay/bounded_bytes.hpp"
#include "vantok/render/cell_output.hpp"
#include "vantok/render/mode_sequence.hpp"
#include "vantok/render/mode_states.hpp"

namespace vantok::overlay {

// A set of settings: bit i stands for row i of `kChildSettings`. A few words
// of bits, so that the scanner's marks stay single OR operations.
template <std::size_t N>
class SettingBits {
 public:
  static constexpr std::size_t kWords = (N + 63) / 64;

  constexpr SettingBits() = default;
  static constexpr SettingBits bit(std::size_t i) {
    SettingBits out;
    out.words_[i / 64] = std::uint64_t{1} << (i % 64);
    return out;
  }
  // The first `n` bits.
  static constexpr SettingBits first(std::size_t n) {
    SettingBits out;
    for (std::size_t i = 0; i < n; ++i) out.words_[i / 64] |= std::uint64_t{1} << (i % 64);
    return out;
  }
  constexpr bool test(std::size_t i) const { return (words_[i / 64] >> (i % 64) & 1) != 0; }
  constexpr bool any() const {
    for (std::uint64_t w : words_) {
      if (w != 0) return true;
    }
    return false;
  }
  constexpr explicit operator bool() const { return any(); }

  constexpr SettingBits& operator|=(const SettingBits& o) {
    for (std::size_t i = 0; i < kWords; ++i) words_[i] |= o.words_[i];
    return *this;
  }
  constexpr SettingBits& operator&=(const SettingBits& o) {
    for (std::size_t i = 0; i < kWords; ++i) words_[i] &= o.words_[i];
    return *this;
  }
  friend constexpr SettingBits operator|(SettingBits a, const SettingBits& b) { return a |= b; }
  friend constexpr SettingBits operator&(SettingBits a, const SettingBits& b) { return a &= b; }
  constexpr SettingBits without(const SettingBits& o) const {
    SettingBits out = *this;
    for (std::size_t i = 0; i < kWords; ++i) out.words_[i] &= ~o.words_[i];
    return out;
  }
  friend constexpr bool operator==(const SettingBits&, const SettingBits&) = default;

 private:
  std::array<std::uint64_t, kWords> words_{};
};

enum class SettingKind : std::uint8_t {
  PrivateMode,  // CSI ? n h
  AnsiMode,     // CSI n h
  Colour,       // OSC n
  ModifyKeys,   // CSI > n ; v m
  Sequence,     // anything else, named by its form
};

// When the end writes a row's reset.
enum class ResetWhen : std::uint8_t {
  Always,     // at every end, whatever the child did
  IfChanged,  // when the child changed it
  Own,        // by code of its own: stacks, screens, the cursor
};

// Where in the end's bytes a row's reset stands.
enum class ResetPhase : std::uint8_t {
  Mouse,      // first, before the handler's own bytes: no report races the end
  Screen,     // before the screens are left, and the screens themselves
  Modes,      // after the screens, before anything the cursor save brings back
  Late,       // after the cursor's save and restore
  Last,       // the pen, once every screen and cursor restore is done
};

struct ChildSettingRow {
  SettingKind kind;
  // The mode, OSC or resource number; 0 for a sequence.
  std::uint16_t number;
  // How the tests and the reports call it.
  std::string_view name;
  ResetWhen when;
  ResetPhase phase;
  std::string_view reset;
  // A private mode reset at every end that some reader here acts on (the
  // scanner, the screen model). The parameter reader keeps it, and every
  // mode the end resets when the child changed it, wherever it stands in a
  // list.
  bool read = false;
  // The child changes it only by resetting the mode (CSI ? n l).
  bool set_by_reset = false;
  // The terminal's DECRQM answer does not say what the DECSET form does
  // (xterm answers ?1046 inverted): not asked, the reset is put back.
  bool answer_unreliable = false;
  // Its reset clears the screen where the mode did not change (tmux, for
  // DECCOLM): put back only when the child's last word set it.
  bool reset_clears = false;
};

// In the order the end writes them within a phase. Sources: "xterm" is
// xterm's control sequence list (ctlseqs), "kitty" kitty's protocol pages,
// "measured" a DECRQM sweep of xterm 379 and kitty 0.26.5. Every row has a
// reset form; the ones that have none in the documentation are measured.
inline constexpr std::array kChildSettings = {
    // xterm's Tektronix window reads nothing else until ESC ETX (measured:
    // DECRQM answers ?38 reset after it), and VT52 mode none of the resets
    // below but ESC <: leaving them comes first.
    ChildSettingRow{SettingKind::PrivateMode, 38, "?38", ResetWhen::IfChanged, ResetPhase::Mouse, "\x1b\x03"},
    ChildSettingRow{SettingKind::PrivateMode, 2, "?2", ResetWhen::IfChanged, ResetPhase::Mouse, "\x1b<", false, true},
    // Synchronized output and the mouse: the session's own as well.
    ChildSettingRow{SettingKind::PrivateMode, 2026, "?2026", ResetWhen::Always, ResetPhase::Mouse,
                    render::command::END_SYNCHRONIZED_UPDATE, true},
    ChildSettingRow{SettingKind::PrivateMode, 1000, "?1000", ResetWhen::Always, ResetPhase::Mouse, "\x1b[?1000l", true},
    ChildSettingRow{SettingKind::PrivateMode, 1002, "?1002", ResetWhen::Always, ResetPhase::Mouse, "\x1b[?1002l", true},
    ChildSettingRow{SettingKind::PrivateMode, 1003, "?1003", ResetWhen::Always, ResetPhase::Mouse, "\x1b[?1003l", true},
    ChildSettingRow{SettingKind::PrivateMode, 1006, "?1006", ResetWhen::Always, ResetPhase::Mouse, "\x1b[?1006l", true},
    ChildSettingRow{SettingKind::PrivateMode, 1016, "?1016", ResetWhen::Always, ResetPhase::Mouse, "\x1b[?1016l", true},
    ChildSettingRow{SettingKind::PrivateMode, 9, "?9", ResetWhen::IfChanged, ResetPhase::Mouse, "\x1b[?9l"},
    ChildSettingRow{SettingKind::PrivateMode, 1001, "?1001", ResetWhen::IfChanged, ResetPhase::Mouse, "\x1b[?1001l"},
    ChildSettingRow{SettingKind::PrivateMode, 1005, "?1005", ResetWhen::IfChanged, ResetPhase::Mouse, "\x1b[?1005l"},
    ChildSettingRow{SettingKind::PrivateMode, 1015, "?1015", ResetWhen::IfChanged, ResetPhase::Mouse, "\x1b[?1015l"},
    ChildSettingRow{SettingKind::PrivateMode, 9001, "?9001", ResetWhen::Always, ResetPhase::Mouse, "\x1b[?9001l"},
    ChildSettingRow{SettingKind::PrivateMode, 1004, "?1004", ResetWhen::Always, ResetPhase::Mouse,
                    render::mode_sequence::FOCUS_OFF},
    // The screen switches themselves, before the end's own switches; its
    // reset, which may switch screens, is put back as the terminal starts.
    ChildSettingRow{SettingKind::PrivateMode, 1046, "?1046", ResetWhen::IfChanged, ResetPhase::Mouse, "\x1b[?1046h",
                    false, false, true},
    // The screens, with the keyboard entries pushed on each and origin mode
    // on the session's own alternate screen.
    ChildSettingRow{SettingKind::PrivateMode, 1049, "?1049", ResetWhen::Own, ResetPhase::Screen,
                    render::mode_sequence::LEAVE_ALT_SCREEN},
    ChildSettingRow{SettingKind::PrivateMode, 1047, "?1047", ResetWhen::Own, ResetPhase::Screen,
                    render::mode_sequence::LEAVE_ALT_SCREEN},
    ChildSettingRow{SettingKind::PrivateMode, 47, "?47", ResetWhen::Own, ResetPhase::Screen,
                    render::mode_sequence::LEAVE_ALT_SCREEN},
    // A cursor saved with the screen: nothing to put back but the cursor.
    ChildSettingRow{SettingKind::PrivateMode, 1048, "?1048", ResetWhen::Own, ResetPhase::Screen, ""},
    ChildSettingRow{SettingKind::Sequence, 0, "CSI > u", ResetWhen::Own, ResetPhase::Late, "\x1b[=0;1u"},
    // Full screen (xterm, also without window operations): left before any
    // size is put back, which xterm would otherwise lose to the size it
    // saved on entering (measured: ?3 l before CSI 10 ; 0 t leaves 132
    // columns, after it 80).
    ChildSettingRow{SettingKind::Sequence, 0, "CSI 10 t", ResetWhen::IfChanged, ResetPhase::Modes, "\x1b[10;0t"},
    // The conformance level (DECSCL, xterm): the level the terminal answered
    // at the start (DECRQSS), else a soft reset (DECSTR). Either resets much
    // of what follows, which the rows after it put back: first in its phase
    // but for full screen.
    ChildSettingRow{SettingKind::Sequence, 0, "CSI \" p", ResetWhen::IfChanged, ResetPhase::Modes, "\x1b[!p"},
    // The protection attribute (DECSCA, xterm): CSI 0 " q ends it for what
    // follows, yet xterm 379 reports it in DECCIR until a soft reset
    // (measured). A single shift (SS2, SS3) pending at the end would shift
    // the user's next character; only a character or a soft reset ends it
    // (measured: DECCIR's flags).
    ChildSettingRow{SettingKind::Sequence, 0, "CSI \" q", ResetWhen::IfChanged, ResetPhase::Modes, "\x1b[0\"q\x1b[!p"},
    ChildSettingRow{SettingKind::Sequence, 0, "SS2", ResetWhen::IfChanged, ResetPhase::Modes, "\x1b[!p"},
    // What a child ended by the hot key may have left set.
    ChildSettingRow{SettingKind::PrivateMode, 25, "?25", ResetWhen::Always, ResetPhase::Modes,
                    render::mode_sequence::SHOW_CURSOR, true},
    ChildSettingRow{SettingKind::PrivateMode, 2004, "?2004", ResetWhen::Always, ResetPhase::Modes,
                    render::mode_sequence::BRACKETED_PASTE_OFF},
    ChildSettingRow{SettingKind::PrivateMode, 1, "?1", ResetWhen::Always, ResetPhase::Modes, "\x1b[?1l", true},
    ChildSettingRow{SettingKind::Sequence, 0, "ESC =", ResetWhen::Always, ResetPhase::Modes, "\x1b>"},
    ChildSettingRow{SettingKind::AnsiMode, 4, "CSI 4 h", ResetWhen::Always, ResetPhase::Modes, "\x1b[4l"},
    ChildSettingRow{SettingKind::PrivateMode, 7, "?7", ResetWhen::Always, ResetPhase::Modes, "\x1b[?7h", true},
    ChildSettingRow{SettingKind::Sequence, 0, "SO", ResetWhen::Always, ResetPhase::Modes, "\x0f"},
    ChildSettingRow{SettingKind::Sequence, 0, "ESC ( 0", ResetWhen::Always, ResetPhase::Modes, "\x1b(B"},
    // G1 to G3 (94- or 96-character sets designated, xterm) and what GR
    // holds (LS1R, LS2R, LS3R): back as xterm starts, every set ASCII and G2
    // in GR (measured: DECCIR answers GL 0, GR 2, "BBBB"). LS2 and LS3 shift
    // GL, which the SI above puts back.
    ChildSettingRow{SettingKind::Sequence, 0, "ESC ) 0", ResetWhen::IfChanged, ResetPhase::Modes, "\x1b)B"},
    ChildSettingRow{SettingKind::Sequence, 0, "ESC * 0", ResetWhen::IfChanged, ResetPhase::Modes, "\x1b*B"},
    ChildSettingRow{SettingKind::Sequence, 0, "ESC + 0", ResetWhen::IfChanged, ResetPhase::Modes, "\x1b+B"},
    ChildSettingRow{SettingKind::Sequence, 0, "ESC ~", ResetWhen::IfChanged, ResetPhase::Modes, "\x1b}"},
    // The other ANSI modes (xterm): the keyboard locked (KAM), local echo
    // (SRM, which xterm starts set), a line feed that returns (LNM).
    ChildSettingRow{SettingKind::AnsiMode, 2, "CSI 2 h", ResetWhen::IfChanged, ResetPhase::Modes, "\x1b[2l"},
    ChildSettingRow{SettingKind::AnsiMode, 12, "CSI 12 l", ResetWhen::IfChanged, ResetPhase::Modes, "\x1b[12h"},
    ChildSettingRow{SettingKind::AnsiMode, 20, "CSI 20 h", ResetWhen::IfChanged, ResetPhase::Modes, "\x1b[20l"},
    // Another character set than UTF-8, and 8-bit controls in what the
    // terminal sends.
    ChildSettingRow{SettingKind::Sequence, 0, "ESC % @", ResetWhen::IfChanged, ResetPhase::Modes, "\x1b%G"},
    ChildSettingRow{SettingKind::Sequence, 0, "ESC SP G", ResetWhen::IfChanged, ResetPhase::Modes, "\x1b F"},
    // 132 columns clear the screen and the margins either way, and switch
    // only while allowed (?40): before the margins, and before the allowing.
    ChildSettingRow{SettingKind::PrivateMode, 3, "?3", ResetWhen::IfChanged, ResetPhase::Modes, "\x1b[?3l", false,
                    false, false, true},
    ChildSettingRow{SettingKind::PrivateMode, 40, "?40", ResetWhen::IfChanged, ResetPhase::Modes, "\x1b[?40l"},
    // The size a child set (DECSCPP, xterm, also without window operations;
    // DECSLPP and CSI 8 t, xterm with them): back to the size at the start,
    // by the end's own code (DECSCPP knows only 80 and 132 columns; CSI 8 t
    // is written with the size).
    ChildSettingRow{SettingKind::Sequence, 0, "CSI $ |", ResetWhen::Own, ResetPhase::Modes, "\x1b[80$|"},
    ChildSettingRow{SettingKind::Sequence, 0, "CSI 8 t", ResetWhen::Own, ResetPhase::Modes, "\x1b[8;"},
    // The margins' reset homes the cursor: saved and restored around it.
    ChildSettingRow{SettingKind::Sequence, 0, "CSI r", ResetWhen::Always, ResetPhase::Modes,
                    "\x1b" "7\x1b[r\x1b" "8"},
    // DECRC brings origin mode back, so it goes after; its reset homes the
    // cursor, which goes back where it stood.
    ChildSettingRow{SettingKind::PrivateMode, 6, "?6", ResetWhen::Own, ResetPhase::Late, "\x1b[?6l"},
    ChildSettingRow{SettingKind::Sequence, 0, "CSI 22 t", ResetWhen::Own, ResetPhase::Late, "\x1b[23t"},
    // The XTMODKEYS resources (xterm); each reset form puts back the
    // resource's own value.
    ChildSettingRow{SettingKind::ModifyKeys, 0, "CSI > 0 m", ResetWhen::IfChanged, ResetPhase::Late, "\x1b[>0m"},
    ChildSettingRow{SettingKind::ModifyKeys, 1, "CSI > 1 m", ResetWhen::IfChanged, ResetPhase::Late, "\x1b[>1m"},
    ChildSettingRow{SettingKind::ModifyKeys, 2, "CSI > 2 m", ResetWhen::IfChanged, ResetPhase::Late, "\x1b[>2m"},
    ChildSettingRow{SettingKind::ModifyKeys, 4, "CSI > 4 m", ResetWhen::IfChanged, ResetPhase::Late, "\x1b[>4;0m"},
    ChildSettingRow{SettingKind::PrivateMode, 1007, "?1007", ResetWhen::IfChanged, ResetPhase::Late, "\x1b[?1007l"},
    ChildSettingRow{SettingKind::PrivateMode, 5, "?5", ResetWhen::IfChanged, ResetPhase::Late, "\x1b[?5l"},
    ChildSettingRow{SettingKind::PrivateMode, 69, "?69", ResetWhen::IfChanged, ResetPhase::Late, "\x1b[?69l"},
    ChildSettingRow{SettingKind::PrivateMode, 12, "?12", ResetWhen::IfChanged, ResetPhase::Late, "\x1b[?12l"},
    // The cursor style (DECSCUSR), which sets the blink (?12) too in xterm
    // and kitty: the style the terminal answered at the start (DECRQSS),
    // else xterm's and kitty's own. After the blink, which kitty changes
    // without answering for it (measured: ?12 l turns its blinking block
    // steady).
    ChildSettingRow{SettingKind::Sequence, 0, "CSI SP q", ResetWhen::IfChanged, ResetPhase::Late, "\x1b[0 q"},
    // What Alt and Backspace send.
    ChildSettingRow{SettingKind::PrivateMode, 1036, "?1036", ResetWhen::IfChanged, ResetPhase::Late, "\x1b[?1036l"},
    ChildSettingRow{SettingKind::PrivateMode, 1039, "?1039", ResetWhen::IfChanged, ResetPhase::Late, "\x1b[?1039l"},
    ChildSettingRow{SettingKind::PrivateMode, 67, "?67", ResetWhen::IfChanged, ResetPhase::Late, "\x1b[?67l"},
    // The rest of xterm's DEC private modes that DECRQM reports changeable
    // (measured), with their reset where xterm 379 starts (set: ?35, ?1010,
    // ?1034, ?1035, ?1040, ?1070). ?13, and ANSI mode 3, it reports
    // changeable too, but no sequence changes them (measured): no row.
    ChildSettingRow{SettingKind::PrivateMode, 4, "?4", ResetWhen::IfChanged, ResetPhase::Late, "\x1b[?4l"},
    ChildSettingRow{SettingKind::PrivateMode, 18, "?18", ResetWhen::IfChanged, ResetPhase::Late, "\x1b[?18l"},
    ChildSettingRow{SettingKind::PrivateMode, 19, "?19", ResetWhen::IfChanged, ResetPhase::Late, "\x1b[?19l"},
    ChildSettingRow{SettingKind::PrivateMode, 30, "?30", ResetWhen::IfChanged, ResetPhase::Late, "\x1b[?30l"},
    ChildSettingRow{SettingKind::PrivateMode, 35, "?35", ResetWhen::IfChanged, ResetPhase::Late, "\x1b[?35h"},
    ChildSettingRow{SettingKind::PrivateMode, 41, "?41", ResetWhen::IfChanged, ResetPhase::Late, "\x1b[?41l"},
    ChildSettingRow{SettingKind::PrivateMode, 42, "?42", ResetWhen::IfChanged, ResetPhase::Late, "\x1b[?42l"},
    ChildSettingRow{SettingKind::PrivateMode, 44, "?44", ResetWhen::IfChanged, ResetPhase::Late, "\x1b[?44l"},
    ChildSettingRow{SettingKind::PrivateMode, 45, "?45", ResetWhen::IfChanged, ResetPhase::Late, "\x1b[?45l"},
    ChildSettingRow{SettingKind::PrivateMode, 66, "?66", ResetWhen::IfChanged, ResetPhase::Late, "\x1b[?66l"},
    ChildSettingRow{SettingKind::PrivateMode, 80, "?80", ResetWhen::IfChanged, ResetPhase::Late, "\x1b[?80l"},
    ChildSettingRow{SettingKind::PrivateMode, 1010, "?1010", ResetWhen::IfChanged, ResetPhase::Late, "\x1b[?1010h"},
    ChildSettingRow{SettingKind::PrivateMode, 1011, "?1011", ResetWhen::IfChanged, ResetPhase::Late, "\x1b[?1011l"},
    ChildSettingRow{SettingKind::PrivateMode, 1034, "?1034", ResetWhen::IfChanged, ResetPhase::Late, "\x1b[?1034h"},
    ChildSettingRow{SettingKind::PrivateMode, 1035, "?1035", ResetWhen::IfChanged, ResetPhase::Late, "\x1b[?1035h"},
    ChildSettingRow{SettingKind::PrivateMode, 1037, "?1037", ResetWhen::IfChanged, ResetPhase::Late, "\x1b[?1037l"},
    ChildSettingRow{SettingKind::PrivateMode, 1040, "?1040", ResetWhen::IfChanged, ResetPhase::Late, "\x1b[?1040h"},
    ChildSettingRow{SettingKind::PrivateMode, 1041, "?1041", ResetWhen::IfChanged, ResetPhase::Late, "\x1b[?1041l"},
    ChildSettingRow{SettingKind::PrivateMode, 1042, "?1042", ResetWhen::IfChanged, ResetPhase::Late, "\x1b[?1042l"},
    ChildSettingRow{SettingKind::PrivateMode, 1043, "?1043", ResetWhen::IfChanged, ResetPhase::Late, "\x1b[?1043l"},
    ChildSettingRow{SettingKind::PrivateMode, 1044, "?1044", ResetWhen::IfChanged, ResetPhase::Late, "\x1b[?1044l"},
    // The function-key modes exclude each other: setting one resets the rest.
    ChildSettingRow{SettingKind::PrivateMode, 1050, "?1050", ResetWhen::IfChanged, ResetPhase::Late, "\x1b[?1050l"},
    ChildSettingRow{SettingKind::PrivateMode, 1051, "?1051", ResetWhen::IfChanged, ResetPhase::Late, "\x1b[?1051l"},
    ChildSettingRow{SettingKind::PrivateMode, 1052, "?1052", ResetWhen::IfChanged, ResetPhase::Late, "\x1b[?1052l"},
    ChildSettingRow{SettingKind::PrivateMode, 1053, "?1053", ResetWhen::IfChanged, ResetPhase::Late, "\x1b[?1053l"},
    ChildSettingRow{SettingKind::PrivateMode, 1060, "?1060", ResetWhen::IfChanged, ResetPhase::Late, "\x1b[?1060l"},
    ChildSettingRow{SettingKind::PrivateMode, 1061, "?1061", ResetWhen::IfChanged, ResetPhase::Late, "\x1b[?1061l"},
    ChildSettingRow{SettingKind::PrivateMode, 1070, "?1070", ResetWhen::IfChanged, ResetPhase::Late, "\x1b[?1070h"},
    ChildSettingRow{SettingKind::PrivateMode, 2001, "?2001", ResetWhen::IfChanged, ResetPhase::Late, "\x1b[?2001l"},
    ChildSettingRow{SettingKind::PrivateMode, 2002, "?2002", ResetWhen::IfChanged, ResetPhase::Late, "\x1b[?2002l"},
    ChildSettingRow{SettingKind::PrivateMode, 2003, "?2003", ResetWhen::IfChanged, ResetPhase::Late, "\x1b[?2003l"},
    ChildSettingRow{SettingKind::PrivateMode, 2005, "?2005", ResetWhen::IfChanged, ResetPhase::Late, "\x1b[?2005l"},
    ChildSettingRow{SettingKind::PrivateMode, 2006, "?2006", ResetWhen::IfChanged, ResetPhase::Late, "\x1b[?2006l"},
    ChildSettingRow{SettingKind::PrivateMode, 8452, "?8452", ResetWhen::IfChanged, ResetPhase::Late, "\x1b[?8452l"},
    // Auto-repeat: changeable in kitty (measured), fixed in xterm.
    ChildSettingRow{SettingKind::PrivateMode, 8, "?8", ResetWhen::IfChanged, ResetPhase::Late, "\x1b[?8h"},
    // Tab stops: cleared, then set every 8 columns across the terminal's
    // width, around a cursor save; the end writes that itself.
    ChildSettingRow{SettingKind::Sequence, 0, "CSI 3 g", ResetWhen::Own, ResetPhase::Late, "\x1b[3g"},
    // The colours (xterm): the palette, the special colours, and the dynamic
    // colours 10 to 19, each with its reset. A pop of the colour stacks
    // (kitty's OSC 30101, XTPOPCOLORS) may change any of them.
    ChildSettingRow{SettingKind::Colour, 4, "OSC 4", ResetWhen::IfChanged, ResetPhase::Late, "\x1b]104\x1b\\"},
    // xterm 379 resets a special colour only to a resource that names one
    // (measured: with none, OSC 105 in any form leaves the child's colour,
    // which shows only once OSC 6 enables it): the colours the terminal
    // answered at the start are written back, the reset serves the rest.
    ChildSettingRow{SettingKind::Colour, 5, "OSC 5", ResetWhen::IfChanged, ResetPhase::Late, "\x1b]105\x1b\\"},
    ChildSettingRow{SettingKind::Colour, 10, "OSC 10", ResetWhen::IfChanged, ResetPhase::Late, "\x1b]110\x1b\\"},
    ChildSettingRow{SettingKind::Colour, 11, "OSC 11", ResetWhen::IfChanged, ResetPhase::Late, "\x1b]111\x1b\\"},
    ChildSettingRow{SettingKind::Colour, 12, "OSC 12", ResetWhen::IfChanged, ResetPhase::Late, "\x1b]112\x1b\\"},
    ChildSettingRow{SettingKind::Colour, 13, "OSC 13", ResetWhen::IfChanged, ResetPhase::Late, "\x1b]113\x1b\\"},
    ChildSettingRow{SettingKind::Colour, 14, "OSC 14", ResetWhen::IfChanged, ResetPhase::Late, "\x1b]114\x1b\\"},
    ChildSettingRow{SettingKind::Colour, 15, "OSC 15", ResetWhen::IfChanged, ResetPhase::Late, "\x1b]115\x1b\\"},
    ChildSettingRow{SettingKind::Colour, 16, "OSC 16", ResetWhen::IfChanged, ResetPhase::Late, "\x1b]116\x1b\\"},
    ChildSettingRow{SettingKind::Colour, 17, "OSC 17", ResetWhen::IfChanged, ResetPhase::Late, "\x1b]117\x1b\\"},
    ChildSettingRow{SettingKind::Colour, 18, "OSC 18", ResetWhen::IfChanged, ResetPhase::Late, "\x1b]118\x1b\\"},
    ChildSettingRow{SettingKind::Colour, 19, "OSC 19", ResetWhen::IfChanged, ResetPhase::Late, "\x1b]119\x1b\\"},
    // The title modes (XTSMTITLE, xterm): all off, as xterm starts; before
    // the title stack is popped, as xterm reads a popped title in hex while
    // titles are set in hex, and keeps the child's.
    ChildSettingRow{SettingKind::Sequence, 0, "CSI > t", ResetWhen::IfChanged, ResetPhase::Modes, "\x1b[>0;1;2;3T"},
    // The alternate screen's exit and DECRC bring back a pen the child saved.
    ChildSettingRow{SettingKind::Sequence, 0, "SGR", ResetWhen::Always, ResetPhase::Last, render::command::SGR_RESET},
};

using ChildSettingBits = SettingBits<kChildSettings.size()>;

// The reset of the row called `name`; a name not in the table does not compile.
consteval std::string_view child_setting_reset(std::string_view name) {
  for (const ChildSettingRow& row : kChildSettings) {
    if (row.name == name) return row.reset;
  }
  throw "no child setting of that name";
}

// The bit of the row called `name`; a name not in the table does not compile.
consteval ChildSettingBits child_setting(std::string_view name) {
  for (std::size_t i = 0; i < kChildSettings.size(); ++i) {
    if (kChildSettings[i].name == name) return ChildSettingBits::bit(i);
  }
  throw "no such setting";
}

// The bits of every row of a kind whose reset depends on what the child did.
consteval ChildSettingBits every_child_setting(SettingKind kind) {
  ChildSettingBits out;
  for (std::size_t i = 0; i < kChildSettings.size(); ++i) {
    if (kChildSettings[i].kind == kind && kChildSettings[i].when != ResetWhen::Always) out |= ChildSettingBits::bit(i);
  }
  return out;
}

inline constexpr ChildSettingBits kEveryChildSetting = ChildSettingBits::first(kChildSettings.size());

namespace child_settings_detail {

constexpr bool is_mode(SettingKind kind) { return kind == SettingKind::PrivateMode || kind == SettingKind::AnsiMode; }

// The DECSET (DECRST) or SM (RM) form of the row's own mode: what an answer
// of the terminal can be put back with.
constexpr bool is_mode_form(const ChildSettingRow& row) {
  if (!is_mode(row.kind)) return false;
  std::string_view r = row.reset;
  const std::string_view start = row.kind == SettingKind::PrivateMode ? "\x1b[?" : "\x1b[";
  if (!r.starts_with(start) || r.size() < start.size() + 2) return false;
  const char last = r.back();
  if (last != 'h' && last != 'l') return false;
  r = r.substr(start.size(), r.size() - start.size() - 1);
  unsigned n = 0;
  for (char c : r) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + static_cast<unsigned>(c - '0');
  }
  return r[0] != '0' && n == row.number;
}

consteval bool rows_are_sound() {
  for (std::size_t i = 0; i < kChildSettings.size(); ++i) {
    const auto& a = kChildSettings[i];
    if (a.name.empty() || (a.kind == SettingKind::Sequence) != (a.number == 0 && a.kind != SettingKind::ModifyKeys)) {
      return false;
    }
    if ((a.read || a.set_by_reset) && a.kind != SettingKind::PrivateMode) return false;
    if (a.set_by_reset && a.when != ResetWhen::IfChanged) return false;
    if (a.read && a.when != ResetWhen::Always) return false;  // read without the flag
    // An answer is put back by flipping the reset's last byte.
    if (a.answer_unreliable && !is_mode_form(a)) return false;
    for (std::size_t j = 0; j < i; ++j) {
      const auto& b = kChildSettings[j];
      if (a.name == b.name || (a.kind != SettingKind::Sequence && a.kind == b.kind && a.number == b.number)) {
        return false;
      }
    }
  }
  return true;
}
static_assert(rows_are_sound(), "each row named, each mode and colour once");

// A private mode some reader acts on, or one the end resets when changed:
// read wherever it stands in a list.
constexpr bool is_read_mode(const ChildSettingRow& row) {
  return row.kind == SettingKind::PrivateMode && (row.read || row.when != ResetWhen::Always);
}

consteval std::size_t read_mode_count() {
  std::size_t n = 0;
  for (const auto& row : kChildSettings) n += is_read_mode(row);
  return n;
}

// A mode whose state before the session the start asks for.
constexpr bool is_asked(const ChildSettingRow& row) {
  return row.when == ResetWhen::IfChanged && !row.answer_unreliable && is_mode_form(row);
}

consteval std::size_t asked_count() {
  std::size_t n = 0;
  for (const auto& row : kChildSettings) n += is_asked(row);
  return n;
}

// A mode number and the row it changes.
struct ModeRow {
  std::uint16_t number;
  std::uint8_t row;
};

template <SettingKind Kind>
consteval std::size_t changed_count() {
  std::size_t n = 0;
  for (const auto& row : kChildSettings) n += row.kind == Kind && row.when != ResetWhen::Always;
  return n;
}

// The rows of a kind a child's change puts back, by number, ascending.
template <SettingKind Kind>
inline constexpr auto kChangedRows = [] {
  std::array<ModeRow, changed_count<Kind>()> out{};
  std::size_t n = 0;
  for (std::size_t i = 0; i < kChildSettings.size(); ++i) {
    if (kChildSettings[i].kind == Kind && kChildSettings[i].when != ResetWhen::Always) {
      out[n++] = ModeRow{kChildSettings[i].number, static_cast<std::uint8_t>(i)};
    }
  }
  std::ranges::sort(out, {}, &ModeRow::number);
  return out;
}();
static_assert(kChildSettings.size() <= 0xFF, "row numbers fit ModeRow");

// The row of `number` among a kind's, -1 when the table has none.
template <SettingKind Kind>
constexpr int changed_row(unsigned number) {
  const auto& rows = kChangedRows<Kind>;
  const auto* at = std::ranges::lower_bound(rows, number, {}, &ModeRow::number);
  return at != rows.end() && at->number == number ? at->row : -1;
}

}  // namespace child_settings_detail

// The private modes some reader here acts on, in ascending order.
inline constexpr auto kReadModes = [] {
  std::array<std::uint16_t, child_settings_detail::read_mode_count()> out{};
  std::size_t n = 0;
  for (const auto& row : kChildSettings) {
    if (child_settings_detail::is_read_mode(row)) out[n++] = row.number;
  }
  std::ranges::sort(out);
  return out;
}();

// The bit of the row a private mode's set (or reset) changes, none for a
// mode not in the table, one reset at every end or one that way leaves as
// it was. Either way counts for the rest: the terminal may have had the
// mode either way before the session.
constexpr ChildSettingBits child_setting_of_mode(unsigned mode, bool set = true) {
  const int row = child_settings_detail::changed_row<SettingKind::PrivateMode>(mode);
  if (row < 0) return {};
  const ChildSettingRow& changed = kChildSettings[static_cast<std::size_t>(row)];
  if (set ? changed.set_by_reset : changed.reset_clears) return {};
  return ChildSettingBits::bit(static_cast<std::size_t>(row));
}

// The rows a private mode's reset takes back from the changed ones: those
// whose reset would clear a screen the child already put back.
constexpr ChildSettingBits child_setting_taken_back(unsigned mode, bool set) {
  if (set) return {};
  const int row = child_settings_detail::changed_row<SettingKind::PrivateMode>(mode);
  if (row < 0 || !kChildSettings[static_cast<std::size_t>(row)].reset_clears) return {};
  return ChildSettingBits::bit(static_cast<std::size_t>(row));
}

// The same for an ANSI mode (SM, RM).
constexpr ChildSettingBits child_setting_of_ansi_mode(unsigned mode) {
  const int row = child_settings_detail::changed_row<SettingKind::AnsiMode>(mode);
  return row < 0 ? ChildSettingBits{} : ChildSettingBits::bit(static_cast<std::size_t>(row));
}

// The bit of an OSC colour (4, 5, 10 to 19), none for another number.
constexpr ChildSettingBits child_setting_of_colour(unsigned number) {
  const int row = child_settings_detail::changed_row<SettingKind::Colour>(number);
  return row < 0 ? ChildSettingBits{} : ChildSettingBits::bit(static_cast<std::size_t>(row));
}

// The bit of an XTMODKEYS resource, none for another number.
constexpr ChildSettingBits child_setting_of_modify_keys(unsigned resource) {
  const int row = child_settings_detail::changed_row<SettingKind::ModifyKeys>(resource);
  return row < 0 ? ChildSettingBits{} : ChildSettingBits::bit(static_cast<std::size_t>(row));
}

// The private modes a session keeps set for itself on the terminal (its
// alternate screen; the mouse modes and encodings under mouse capture) and
// answers a child's query for in the terminal's place: the screens first.
inline constexpr std::array<std::uint16_t, 12> kSessionAnsweredModes = {47,   1047, 1049, 9,    1000, 1001,
                                                                       1002, 1003, 1005, 1006, 1015, 1016};
inline constexpr std::size_t kSessionScreenModeCount = 3;

namespace child_settings_detail {

constexpr bool asked_in_table(std::uint16_t mode) {
  return std::ranges::any_of(kChildSettings, [mode](const ChildSettingRow& row) {
    return is_asked(row) && row.kind == SettingKind::PrivateMode && row.number == mode;
  });
}

consteval std::size_t asked_besides_table() {
  return static_cast<std::size_t>(std::ranges::count_if(kSessionAnsweredModes, [](std::uint16_t m) { return !asked_in_table(m); }));
}

}  // namespace child_settings_detail

// The modes the start asks the terminal for (DECRQM): the table's, in its
// order, then the session's own, so that the session answers a child only
// for those the terminal itself answers for.
inline constexpr auto kAskedModes = [] {
  std::array<render::ModeQuery, child_settings_detail::asked_count() + child_settings_detail::asked_besides_table()>
      out{};
  std::size_t n = 0;
  for (const auto& row : kChildSettings) {
    if (child_settings_detail::is_asked(row)) out[n++] = {row.number, row.kind == SettingKind::AnsiMode};
  }
  for (const std::uint16_t mode : kSessionAnsweredModes) {
    if (!child_settings_detail::asked_in_table(mode)) out[n++] = {mode, false};
  }
  return out;
}();

// A bit per mode of `kSessionAnsweredModes`, in its order.
using SessionModeBits = std::uint16_t;
inline constexpr SessionModeBits kEverySessionMode = (1u << kSessionAnsweredModes.size()) - 1u;

// What the terminal said before the session of the modes asked: the rows it
// answered with a state that can change, and of those the ones set.
struct SettingsBefore {
  ChildSettingBits answered{};
  ChildSettingBits set{};
  // What puts back the settings that are no modes, as the terminal answered
  // them (DECRQSS, OSC 5); empty where it gave no answer, and the row's
  // reset serves.
  BoundedBytes<24> conformance{};
  BoundedBytes<24> cursor_style{};
  BoundedBytes<256> special_colours{};
  friend bool operator==(const SettingsBefore&, const SettingsBefore&) = default;
};

namespace child_settings_detail {

// An answer written back only when it reads as the setting's own form.
constexpr bool only(std::string_view s, std::string_view allowed) {
  return !s.empty() && s.find_first_not_of(allowed) == std::string_view::npos;
}

}  // namespace child_settings_detail

// The answered settings that are no modes, as the bytes that put them back;
// an answer in another form than the setting's own is none.
inline void settings_before_answers(const render::ModeStates& states, SettingsBefore& out) {
  using child_settings_detail::only;
  if (const auto& level = states.conformance; level && level->ends_with("\"p") &&
                                               only(level->substr(0, level->size() - 2), "0123456789;")) {
    out.conformance.append("\x1b[");
    if (!out.conformance.append(*level)) out.conformance.clear();
  }
  if (const auto& style = states.cursor_style;
      style && style->ends_with(" q") && only(style->substr(0, style->size() - 2), "0123456789")) {
    out.cursor_style.append("\x1b[");
    if (!out.cursor_style.append(*style)) out.cursor_style.clear();
  }
  if (states.special_colours.empty()) return;
  BoundedBytes<256>& colours = out.special_colours;
  bool whole = colours.append("\x1b]5");
  for (const auto& [index, colour] : states.special_colours) {
    const bool valid = index <= 9 && only(colour, "rgbiRGBI:/#.0123456789abcdefABCDEF");
    whole = whole && valid && colours.append(";") && colours.push(static_cast<char>('0' + index)) &&
            colours.append(";") && colours.append(colour);
  }
  whole = whole && colours.append("\x1b\\");
  if (!whole) colours.clear();
}

inline SettingsBefore settings_before(const render::ModeStates& states) {
  static constexpr auto kAsked = [] {
    std::array<bool, kChildSettings.size()> out{};
    for (std::size_t i = 0; i < kChildSettings.size(); ++i) out[i] = child_settings_detail::is_asked(kChildSettings[i]);
    return out;
  }();
  SettingsBefore out;
  for (std::size_t i = 0; i < kChildSettings.size(); ++i) {
    const ChildSettingRow& row = kChildSettings[i];
    if (!kAsked[i]) continue;
    const render::ModeState state = states.state({row.number, row.kind == SettingKind::AnsiMode});
    if (state != render::ModeState::Set && state != render::ModeState::Reset) continue;
    out.answered |= ChildSettingBits::bit(i);
    if (state == render::ModeState::Set) out.set |= ChildSettingBits::bit(i);
  }
  settings_before_answers(states, out);
  return out;
}

// Of the session's own modes, those the terminal answered a query for with a
// state (tmux 3.3a answers none; kitty 0.26.5 answers ?9, ?47, ?1001, ?1015
// and ?1047 as not recognised).
inline SessionModeBits session_modes_answered(const render::ModeStates& states) {
  SessionModeBits out = 0;
  for (std::size_t i = 0; i < kSessionAnsweredModes.size(); ++i) {
    if (states.state({kSessionAnsweredModes[i], false}) != render::ModeState::Unknown) {
      out |= static_cast<SessionModeBits>(1u << i);
    }
  }
  return out;
}

// The settings code reads by name.
inline constexpr ChildSettingBits X10Mouse = child_setting("?9");
inline constexpr ChildSettingBits HighlightMouse = child_setting("?1001");
inline constexpr ChildSettingBits Utf8Mouse = child_setting("?1005");
inline constexpr ChildSettingBits UrxvtMouse = child_setting("?1015");
inline constexpr ChildSettingBits AlternateScroll = child_setting("?1007");
inline constexpr ChildSettingBits ReverseVideo = child_setting("?5");
inline constexpr ChildSettingBits LeftRightMargins = child_setting("?69");
inline constexpr ChildSettingBits PaletteColours = child_setting("OSC 4");
inline constexpr ChildSettingBits ForegroundColour = child_setting("OSC 10");
inline constexpr ChildSettingBits BackgroundColour = child_setting("OSC 11");
inline constexpr ChildSettingBits CursorColour = child_setting("OSC 12");
inline constexpr ChildSettingBits CursorShape = child_setting("CSI SP q");
inline constexpr ChildSettingBits OriginMode = child_setting("?6");
inline constexpr ChildSettingBits CursorBlink = child_setting("?12");
inline constexpr ChildSettingBits KeyboardProtocol = child_setting("CSI > u");
inline constexpr ChildSettingBits ModifiedKeys = child_setting("CSI > 4 m");
inline constexpr ChildSettingBits TitleStack = child_setting("CSI 22 t");
inline constexpr ChildSettingBits Vt52Mode = child_setting("?2");
inline constexpr ChildSettingBits OtherCharacterSet = child_setting("ESC % @");
inline constexpr ChildSettingBits EightBitControls = child_setting("ESC SP G");
inline constexpr ChildSettingBits TabStops = child_setting("CSI 3 g");
inline constexpr ChildSettingBits ConformanceLevel = child_setting("CSI \" p");
inline constexpr ChildSettingBits ProtectionAttribute = child_setting("CSI \" q");
inline constexpr ChildSettingBits SingleShift = child_setting("SS2");
inline constexpr ChildSettingBits G1Set = child_setting("ESC ) 0");
inline constexpr ChildSettingBits G2Set = child_setting("ESC * 0");
inline constexpr ChildSettingBits G3Set = child_setting("ESC + 0");
inline constexpr ChildSettingBits RightShift = child_setting("ESC ~");
inline constexpr ChildSettingBits ColumnsPerPage = child_setting("CSI $ |");
inline constexpr ChildSettingBits WindowSize = child_setting("CSI 8 t");
inline constexpr ChildSettingBits FullScreen = child_setting("CSI 10 t");
inline constexpr ChildSettingBits TitleModes = child_setting("CSI > t");
inline constexpr ChildSettingBits SpecialColours = child_setting("OSC 5");
// Any of the screens the child may have entered.
inline constexpr ChildSettingBits AlternateScreen = child_setting("?1049") | child_setting("?1047") | child_setting("?47");
inline constexpr ChildSettingBits EveryColour = every_child_setting(SettingKind::Colour);
inline constexpr ChildSettingBits EveryAnsiMode = every_child_setting(SettingKind::AnsiMode);
inline constexpr ChildSettingBits EveryModifyKeys = every_child_setting(SettingKind::ModifyKeys);
// The function-key modes: setting one resets the others.
inline constexpr ChildSettingBits FunctionKeyModes = child_setting("?1050") | child_setting("?1051") |
                                                     child_setting("?1052") | child_setting("?1053") |
                                                     child_setting("?1060") | child_setting("?1061");

}  // namespace vantok::overlay
