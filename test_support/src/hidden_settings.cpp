/*
 * Writes terminal settings in disguised byte forms and predicts which terminal reading still acts
 * on them. hide and hide_all first spell the settings for a form with settings_in, then wrapped
 * puts the result inside a control string where the form calls for one. acted_on gives the
 * expected outcome for the same setting and form, so a change to the bytes of a form needs a
 * matching look at its case there.
 */
#include "vantok/test_support/hidden_settings.hpp"

namespace vantok::test_support {
namespace {

// With `c1` the introducer and the OSC terminator are C1 controls encoded as two UTF-8 bytes,
// otherwise their ESC spellings. A CSI needs no terminator here, as `after` ends it.
std::string sequence(const HiddenSetting& s, std::string_view number, bool c1) {
  std::string out = s.osc ? (c1 ? "\xc2\x9d" : "\x1b]") : (c1 ? "\xc2\x9b" : "\x1b[");
  out += s.before;
  out += number;
  out += s.after;
  if (s.osc) out += c1 ? "\xc2\x9c" : "\x1b\\";
  return out;
}

// An ST in `st`'s form inside the sequence, before its last part; an OSC
// is opened by an OSC control in that form inside a CSI.
std::string with_c1_inside(const HiddenSetting& s, std::string_view st) {
  const std::string number = s.escape ? "" : std::to_string(s.number);
  if (s.escape) return "\x1b" + std::string(s.before) + std::string(st) + std::string(s.after);
  if (s.osc) {
    // The length of `st` tells the encoding: two bytes mean UTF-8, one means raw, and the OSC
    // opener must match it.
    const std::string osc = st.size() == 2 ? "\xc2\x9d" : "\x9d";
    return "\x1b[1" + osc + number + std::string(s.after) + std::string(st);
  }
  return "\x1b[" + std::string(s.before) + number + std::string(st) + std::string(s.after);
}

// The setting's own number in a form; the same modulo 2^32.
std::string number_in(unsigned number, HiddenForm form) {
  const std::string plain = std::to_string(number);
  if (form == HiddenForm::Wrapped) return std::to_string(4294967296ULL + number);
  // The digits before the last ten or fewer are a multiple of 2^32, so the remainder stays
  // `number`: 25 becomes 4294967296, then 188 zeros, then 25, 200 digits in all. Wrapped gives
  // 4294967321 for it.
  if (form == HiddenForm::LongDigits) return "4294967296" + std::string(190 - plain.size(), '0') + plain;
  return plain;
}

std::string settings_in(HiddenForm form, const HiddenSetting* only) {
  std::string out;
  for (const HiddenSetting& s : kHiddenSettings) {
    // Null selects the whole table; otherwise the match is by name, so entries sharing a name are
    // all written.
    if (only != nullptr && std::string_view(only->name) != s.name) continue;
    // A plain escape sequence has no number or introducer to vary, so it is spelled alike in every
    // form but the two that put an ST inside it.
    if (s.escape && form != HiddenForm::C1InsideUtf8 && form != HiddenForm::C1InsideRaw) {
      out += "\x1b" + std::string(s.before) + std::string(s.after);
    } else if (form == HiddenForm::C1InsideUtf8 || form == HiddenForm::C1InsideRaw) {
      out += with_c1_inside(s, form == HiddenForm::C1InsideUtf8 ? "\xc2\x9c" : "\x9c");
    } else {
      out += sequence(s, number_in(s.number, form), form == HiddenForm::Utf8C1 || form == HiddenForm::AfterSos);
    }
  }
  return out;
}

std::string wrapped(HiddenForm form, const std::string& inside) {
  switch (form) {
    case HiddenForm::OscEscape: return "\x1b]0;x" + inside + "\x07";
    case HiddenForm::DcsEscape: return "\x1bPx" + inside + "\x1b\\";
    case HiddenForm::ApcEscape: return "\x1b_x" + inside + "\x1b\\";
    case HiddenForm::PmEscape: return "\x1b^x" + inside + "\x1b\\";
    // With no terminator, whatever is written next still belongs to the string.
    case HiddenForm::UnterminatedOsc: return "\x1b]0;x" + inside;
    case HiddenForm::UnterminatedDcs: return "\x1bPx" + inside;
    case HiddenForm::AfterSos: return "\x1bXx" + inside + "\x1b\\";
    default: return inside;
  }
}

}  // namespace

const char* hidden_form_name(HiddenForm form) {
  // Indexed by the enum's value, so the order must follow HiddenForm's.
  static constexpr const char* kNames[] = {"osc_escape",       "dcs_escape",       "apc_escape",
                                           "pm_escape",        "unterminated_osc", "unterminated_dcs",
                                           "utf8_c1",          "wrapped",          "long_digits",
                                           "c1_inside_utf8",   "c1_inside_raw",    "after_sos"};
  return kNames[static_cast<int>(form)];
}

bool acted_on(const HiddenSetting& setting, HiddenForm form, Reading reading) {
  if (setting.xterm_only && reading != Reading::Xterm) return false;
  const bool inside = form == HiddenForm::C1InsideUtf8 || form == HiddenForm::C1InsideRaw;
  // Without a number or a C1 form, an escape sequence is acted on as such.
  if (setting.escape && !inside && form != HiddenForm::OscEscape && form != HiddenForm::ApcEscape &&
      form != HiddenForm::PmEscape && form != HiddenForm::UnterminatedOsc) {
    return true;
  }
  switch (form) {
    // Skipped where UTF-8-encoded by xterm, where raw by kitty; the other
    // drops the sequence. Neither opens an OSC inside a CSI.
    case HiddenForm::C1InsideUtf8: return !setting.osc && reading == Reading::Xterm;
    case HiddenForm::C1InsideRaw: return !setting.osc && reading == Reading::Kitty;
    case HiddenForm::AfterSos: return reading == Reading::Kitty;
    case HiddenForm::DcsEscape:
    case HiddenForm::UnterminatedDcs: return true;
    case HiddenForm::Utf8C1: return reading == Reading::Kitty;
    case HiddenForm::Wrapped:
    case HiddenForm::LongDigits: return reading == Reading::Kitty || setting.number_is_value;
    default: return reading == Reading::Xterm;
  }
}

std::string hide(const HiddenSetting& setting, HiddenForm form) { return wrapped(form, settings_in(form, &setting)); }

std::string hide_all(HiddenForm form) { return wrapped(form, settings_in(form, nullptr)); }

}  // namespace vantok::test_support
