#pragma once
// Settings a child switches on in forms some terminal acts on and a reader
// that reads less permissively misses: inside a string another terminal ends
// at its ESC, as UTF-8-encoded C1 controls, with numbers that wrap at 32 bits,
// with a C1 control inside the sequence (one terminal skips it), after an
// ESC X (one terminal opens no string there).

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "vantok/test_support/terminal_reading.hpp"

namespace vantok::test_support {

struct HiddenSetting {
  const char* name;
  bool osc;                 // an OSC string, else a CSI
  std::string_view before;  // between the introducer and the number
  unsigned number;
  std::string_view after;
  // The number is a value the setting takes, not what it selects: a number
  // clamped as xterm clamps it still sets something.
  bool number_is_value = false;
  // An escape sequence, ESC `before` `after`, without a number.
  bool escape = false;
  // Only xterm knows it.
  bool xterm_only = false;
};

inline constexpr std::array kHiddenSettings = {
    HiddenSetting{"reverse_video", false, "?", 5, "h"},
    HiddenSetting{"alternate_screen", false, "?", 1049, "h"},
    HiddenSetting{"origin_mode", false, "?", 6, "h"},
    HiddenSetting{"mouse", false, "?", 1000, "h"},
    HiddenSetting{"title_push", false, "", 22, "t"},
    HiddenSetting{"keyboard_push", false, ">", 1, "u", true},
    HiddenSetting{"modified_keys", false, ">", 4, ";2m"},
    HiddenSetting{"background", true, "", 11, ";rgb:00/00/00"},
    HiddenSetting{"meta_sends_escape", false, "?", 1036, "h"},
    HiddenSetting{"alt_sends_escape", false, "?", 1039, "h"},
    HiddenSetting{"backarrow_sends_backspace", false, "?", 67, "h"},
    HiddenSetting{"tab_stops_cleared", false, "", 3, "g"},
    HiddenSetting{"character_set", false, "%", 0, "@", false, true},
    HiddenSetting{"eight_bit_controls", false, " ", 0, "G", false, true},
    // Last: xterm reads nothing else in VT52 mode.
    HiddenSetting{"vt52", false, "?", 2, "l", false, false, true},
};

enum class HiddenForm {
  OscEscape,        // inside an OSC that a BEL ends later
  DcsEscape,        // inside a DCS, an APC, a PM that ESC \ ends later
  ApcEscape,
  PmEscape,
  UnterminatedOsc,  // inside a string never ended
  UnterminatedDcs,
  Utf8C1,           // introduced and ended by UTF-8-encoded C1 controls
  Wrapped,          // its number plus 2^32
  LongDigits,       // its number plus 2^32 times 10^190: hundreds of digits
  C1InsideUtf8,     // a UTF-8-encoded ST inside the sequence (an OSC: opened
  C1InsideRaw,      // by a C1 control inside a CSI), or a raw one
  AfterSos,         // after ESC X, introduced by UTF-8-encoded C1 controls
};

inline constexpr std::array kHiddenForms = {
    HiddenForm::OscEscape,       HiddenForm::DcsEscape, HiddenForm::ApcEscape, HiddenForm::PmEscape,
    HiddenForm::UnterminatedOsc, HiddenForm::UnterminatedDcs, HiddenForm::Utf8C1, HiddenForm::Wrapped,
    HiddenForm::LongDigits,      HiddenForm::C1InsideUtf8, HiddenForm::C1InsideRaw, HiddenForm::AfterSos,
};

const char* hidden_form_name(HiddenForm form);
// Whether a terminal of `reading` acts on a setting in `form`.
bool acted_on(const HiddenSetting& setting, HiddenForm form, Reading reading);
// One setting in a form.
std::string hide(const HiddenSetting& setting, HiddenForm form);
// Every setting, in order, in a form.
std::string hide_all(HiddenForm form);

}  // namespace vantok::test_support
