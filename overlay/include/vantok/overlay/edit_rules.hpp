#pragma once
// Which of the VT420's page edits a terminal acts on, so that a mirror
// following it changes what the terminal changes. xterm (at its default
// level, VT420) has left and right margins (DECLRMM, DECSLRM), the rectangle
// edits (DECFRA, DECERA, DECSERA, DECCRA) and the protection attribute
// (DECSCA) that the selective erases (DECSED, DECSEL, DECSERA) spare; tmux
// has none of them and ignores the selective erases; kitty has none of them
// but erases as ED and EL do at a selective erase. xterm also has the VT420's
// column edits (DECIC, DECDC, DECBI, DECFI), the sideways scrolls (SL, SR, at
// every level) and the VT52 mode, which tmux and kitty ignore.

#include <cstdint>
#include <string_view>

#include "vantok/overlay/resize_reading.hpp"

namespace vantok::overlay {

// What a selective erase (CSI ? J, CSI ? K) does.
enum class SelectiveErase : std::uint8_t { Ignored, ErasesAll, SparesProtected };

struct EditRules {
  bool margins = true;
  bool rectangles = true;
  bool protection = true;
  SelectiveErase selective_erase = SelectiveErase::SparesProtected;
  // Columns inserted and deleted in the scrolling region within the margins
  // (DECIC, DECDC), and by the back and forward index at a margin (DECBI,
  // DECFI), which elsewhere move the cursor.
  bool column_edits = true;
  // The region scrolled sideways within the margins (SL, SR).
  bool side_scrolls = true;
  // CSI ? 2 l enters VT52 mode, left by ESC <, whose sequences move the
  // cursor and erase.
  bool vt52 = true;
  // CSI ? 3 h and l, where CSI ? 40 h allows them, make the screen 132 and
  // 80 columns wide at once, clear it and home the cursor (xterm resizes its
  // window: the new size reaches the session only after the child's next
  // bytes may have been laid out).
  bool column_mode = false;
  // Where CSI ? 3 changes no width, it still clears the screen as ED 2 does
  // and homes the cursor (inside the region under origin mode), whatever
  // CSI ? 40 says; the region and origin mode stay.
  bool column_mode_clears = false;
  // A pending wrap outlives the line feeds (LF, IND, RI, VPA), the erases
  // and the character and line edits: the cursor stands past the last
  // column, where ICH, DCH, ECH and the erases to its right change nothing
  // on its row, and from where BS and CUB count. IL and DL keep the
  // cursor's column.
  bool wrap_outlives_edits = false;
  // DECSTBM homes the cursor to the screen's top left corner, under origin
  // mode too.
  bool margins_home_to_corner = false;
  // CUD from above the scrolling region stops at its bottom, CUU from below
  // it at its top.
  bool moves_stop_at_region = false;
  // A tab back (CBT) keeps a pending wrap, as xterm does; tmux and kitty
  // drop it (measured).
  bool back_tab_keeps_wrap = false;
  // A regional indicator with no second one to make a flag takes two
  // columns, as kitty draws it; xterm and tmux give it one (measured).
  bool lone_regional_wide = false;
  // IL and DL outside the scrolling region act on the lines from the
  // cursor's to the screen's last, where xterm and kitty do nothing; tmux's
  // IL there blanks only the lines it moved from, so that with more lines
  // asked than moved those between keep what they held, and with all of
  // them asked nothing changes (measured).
  bool line_edits_outside_region = false;
  // HPR and VPR (CSI a, CSI e) move the cursor; tmux ignores them (measured).
  bool relative_moves = true;
  // CHT (CSI I) moves to the n-th tab stop on; tmux ignores it (measured).
  bool forward_tab_sequence = true;
  // REP repeats only an ASCII character, never past the right edge and not
  // from a pending wrap, and a sequence the terminal ignores (HPR, VPR, CHT
  // above) leaves the character to repeat, as tmux does (measured); xterm
  // repeats any character and wraps.
  bool ascii_repeat_within_line = false;
  // REP repeats the last character printed, whatever came after it, as
  // kitty does (measured): moves, controls, strings and REP itself.
  bool repeat_outlives_sequences = false;
  // SU and SD with a parameter of 0 scroll one line as with none; else they
  // do nothing (measured: xterm scrolls up, not down; kitty neither; tmux
  // both).
  bool zero_scrolls_up = true;
  bool zero_scrolls_down = false;
  // ICH blanks only the cells it moved from, as tmux does: with more cells
  // asked than moved, those between keep what they held, and with all of
  // them asked nothing changes (measured).
  bool insert_keeps_unmoved = false;

  friend bool operator==(const EditRules&, const EditRules&) = default;
};

// The rules of the terminal `reading` names. `conformance` is the terminal's
// answer to the conformance level query ("64;1\"p"), empty when none came:
// xterm below level 4 (a VT340 or VT220 identity) has no margins and no
// rectangles. A terminal known by nothing gets xterm's: a child sends these
// only to a terminal that told it it has them, and sparing protected cells
// loses nothing.
EditRules edit_rules(TerminalKind reading, std::string_view conformance = {});

}  // namespace vantok::overlay
