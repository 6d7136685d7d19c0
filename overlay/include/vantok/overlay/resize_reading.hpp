#pragma once
// What a terminal does to its screen when the window changes size, so that a
// mirror ends up with what the terminal shows. Terminals differ: tmux and
// kitty join soft-wrapped lines and wrap them again at the new width (tmux
// keeps the cursor's row and lets the lines above go to the scrollback,
// kitty lets the cursor follow its text); xterm does not re-wrap. A mirror
// that learnt nothing keeps every cell past the width, so a wider window
// shows them again.

#include "vantok/render/terminal_kind.hpp"

namespace vantok::overlay {

using render::TerminalKind;

struct ResizeRules {
  // Soft-wrapped lines joined and wrapped again at the new width; otherwise
  // the cells past the width are kept, unseen, for a wider window.
  bool rewrap = false;
  bool rewrap_alternate = false;
  // A line goes on into a row the child emptied since (tmux ends it there).
  bool joins_empty_rows = false;
  // The scrollback and the screen are laid out apart: a line that goes on
  // from the one into the other stays cut there (kitty).
  bool splits_at_scrollback = false;
  // After a re-wrap the cursor stays on its row and the lines its text no
  // longer fills go to the scrollback; otherwise it follows its text.
  bool cursor_keeps_row = false;
  // A taller screen takes rows back from the scrollback.
  bool pulls_history = false;
  // An erase of the display (ED 2) scrolls the primary screen's rows down
  // to the last one written into the scrollback, and a taller screen then
  // takes back only rows scrolled there since (tmux's scroll-on-clear,
  // measured).
  bool erase_scrolls_into_history = false;
  // A line scrolled off the top of a scrolling region goes to the scrollback
  // also where the region starts below the screen's top (tmux, measured: LF,
  // IND and SU at the bottom of rows 3 to 21 put the region's top rows into
  // its history).
  bool region_scrolls_into_history = false;
  bool keeps_pending_wrap = false;
  // The scrolling region outlives a change of the width alone.
  bool keeps_region_on_width = false;
  // A narrower screen loses the cells past its width; rows off the screen
  // (the scrollback, and those the resize itself pushes there) keep theirs
  // for a wider one (xterm resized by its window, measured).
  bool cuts_screen_cells = false;
  // The alternate screen keeps the rows a lower window pushes off its top,
  // and a taller one takes them back, as the primary screen's scrollback
  // does; an erase of the scrollback (CSI 3 J) drops them (xterm, measured).
  bool alternate_keeps_pushed = false;
  // While the alternate screen is shown, the primary screen loses to a lower
  // window the rows the alternate's cursor pushes off, and its saved cursor
  // keeps its row (xterm, measured: the alternate's cursor on the last of 30
  // rows, 26 rows, and the primary's top four rows go to the scrollback,
  // wherever its own cursor stands). A taller window then drops as many of
  // the scrollback's newest rows as the alternate takes back, and moves the
  // saved cursor down by as many.
  bool hidden_primary_follows_active = false;
  // An erase of the display (ED 2) copies nothing into the scrollback, so a
  // repaint may begin with one: in xterm it is the one erase that takes a
  // Sixel picture off wherever the terminal has moved it, which rows
  // inserted, deleted or erased one by one after a resize leave standing
  // (measured).
  bool erase_keeps_scrollback = false;
  // Before laying the primary screen out again, the lines from the first
  // prompt mark above the cursor down are blanked, for the shell to draw
  // again; an output mark met first stops the search.
  bool blanks_from_prompt = false;

  friend bool operator==(const ResizeRules&, const ResizeRules&) = default;
};

ResizeRules resize_rules(TerminalKind reading);

}  // namespace vantok::overlay
