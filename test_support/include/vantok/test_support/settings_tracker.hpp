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

#include <array>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "vantok/test_support/terminal_reading.hpp"

namespace vantok::test_support {

class SettingsTracker {
 public:
  explicit SettingsTracker(Reading reading = Reading::Xterm, int columns = 80);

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

  TerminalReading reading_;
  Reading kind_;
  std::map<unsigned long, bool> modes_;
  std::map<unsigned long, bool> ansi_modes_;
  // What XTSAVE saved, for XTRESTORE.
  std::map<unsigned long, bool> saved_modes_;
  std::set<std::string> colours_;
  unsigned long shape_ = 0;
  // XTMODKEYS resource to its value; -1 disabled.
  std::map<unsigned long, long> modify_keys_;
  int screen_ = 0;
  Cursor cursor_;
  std::array<std::optional<Cursor>, 2> saved_;
  int titles_ = 0;
  int columns_;
  std::set<int> tabs_;
  bool other_charset_ = false;
  bool eight_bit_ = false;
  bool vt52_ = false;
  // Per screen: the flags below every push first.
  std::array<std::vector<unsigned long>, 2> keyboard_{std::vector<unsigned long>{0}, std::vector<unsigned long>{0}};
};

}  // namespace vantok::test_support
