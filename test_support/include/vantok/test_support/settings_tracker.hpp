#pragma once
// The terminal settings a host stream leaves behind, read the way a terminal
// reads them (xterm's or kitty's reading, see terminal_reading.hpp): numbers
// with any number of leading zeros, a cursor save that keeps origin mode and
// the pen (per screen), a title stack of ten, a keyboard protocol stack per
// screen, XTSAVE and XTRESTORE, the ANSI modes, the XTMODKEYS resources, the colours (the
// palette, the special colours, 10 to 19) and the cursor shape, the
// character set (ESC % @), 8-bit controls, VT52 mode (in which it reads
// nothing but ESC <) and the tab stops across `columns` (the cursor's column
// followed through CR, CUF, CUP and the cursor save). A mode xterm starts
// set (as DECRQM answers with nothing configured) is changed when reset. It
// knows nothing of the program that wrote the stream.
//
// As xterm 379 (a VT340) was measured, in xterm's reading only: G2 and G3
// with what GL and GR hold (DECCIR: every set ASCII, GL G0, GR G2), a single
// shift pending until a character, DECSCA's attribute until a soft reset
// (DECSTR, DECSCL, RIS), the conformance level (63), the size (DECSCPP to 80
// or 132 columns, DECSLPP, CSI 8 t, a size in pixels unknown; ESC < leaving
// VT52 mode at level 61 and 80 columns), full screen (CSI 10 t), the title
// modes, the special colours (OSC 105 resets none), and the cursor style
// with its blink (?12) as DECRQSS answers it. In both: G0 and G1, the title
// and icon with their stack (a title changed counts with
// TrackerStart::titles), and the cursor style against the one the
// terminal started with (kitty: a blinking block).

#include <array>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "vantok/test_support/terminal_reading.hpp"

namespace vantok::test_support {

// What the terminal answered before the stream: the cursor style as
// DECRQSS gives it (0 for the reading's own), the size.
struct TrackerStart {
  unsigned long cursor_style = 0;
  int rows = 24;
  // A title or icon set counts as changed (where the writer means to put
  // them back).
  bool titles = false;
};

class SettingsTracker {
 public:
  explicit SettingsTracker(Reading reading = Reading::Xterm, int columns = 80, TrackerStart start = {});

  void feed(std::string_view bytes);

  // What is still changed, by name; empty when all is back at its default.
  std::vector<std::string> changed() const;

 private:
  struct Cursor {
    bool origin = false;
    bool rendition = false;
    int column = 0;
  };

  void read(std::string_view plain);
  void save(int screen) { saved_[screen] = cursor_; }
  // Nothing saved puts the defaults back.
  void restore(int screen) { cursor_ = saved_[screen].value_or(Cursor{}); }
  void private_mode(unsigned long m, bool set);
  void keyboard(char marker, std::string_view params);
  void control(std::string_view params, char final_byte);
  void osc(std::string_view payload);
  void escape(char intermediate, char final_byte);
  std::set<int> default_tabs() const;
  // DECSTR, and the soft reset DECSCL makes.
  void soft_reset();
  // CSI Ps t: the title stack and the size.
  void window_op(const std::vector<unsigned long>& n);
  void cursor_style(unsigned long style);
  void xterm_changes(std::vector<std::string>& out) const;

  TerminalReading reading_;
  Reading kind_;
  std::map<unsigned long, bool> modes_;
  std::map<unsigned long, bool> ansi_modes_;
  // What XTSAVE saved, for XTRESTORE.
  std::map<unsigned long, bool> saved_modes_;
  std::set<std::string> colours_;
  unsigned long shape_ = 0;  // as DECRQSS answers it
  // XTMODKEYS resource to its value; -1 disabled.
  std::map<unsigned long, long> modify_keys_;
  int screen_ = 0;
  Cursor cursor_;
  std::array<std::optional<Cursor>, 2> saved_;
  int columns_;
  std::set<int> tabs_;
  bool other_charset_ = false;
  bool eight_bit_ = false;
  bool vt52_ = false;
  // xterm's Tektronix window: it reads nothing but ESC ETX, which leaves it.
  bool tek_ = false;
  // G0 to G3 as designated (the intermediate and the final), what GL and GR
  // hold, a single shift pending.
  std::array<std::string, 4> charsets_{"(B", ")B", "*B", "+B"};
  int gl_ = 0;
  int gr_ = 2;
  bool single_shift_ = false;
  bool protection_ = false;
  unsigned long level_ = 63;
  bool full_screen_ = false;
  int start_rows_;
  int rows_;
  int width_;
  bool size_unknown_ = false;
  unsigned title_modes_ = 0;
  std::array<std::string, 5> special_;
  unsigned long start_style_;
  bool track_titles_;
  // Title and icon, and the stack of both.
  std::string title_;
  std::string icon_;
  std::vector<std::pair<std::string, std::string>> title_stack_;
  // Per screen: the flags below every push first.
  std::array<std::vector<unsigned long>, 2> keyboard_{std::vector<unsigned long>{0}, std::vector<unsigned long>{0}};
};

}  // namespace vantok::test_support
