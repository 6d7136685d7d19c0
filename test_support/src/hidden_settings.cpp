#include "vantok/test_support/hidden_settings.hpp"

namespace vantok::test_support {
namespace {

std::string sequence(const HiddenSetting& s, std::string_view number, bool c1) {
  std::string out = s.osc ? (c1 ? "\xc2\x9d" : "\x1b]") : (c1 ? "\xc2\x9b" : "\x1b[");
  out += s.before;
  out += number;
  out += s.after;
  if (s.osc) out += c1 ? "\xc2\x9c" : "\x1b\\";
  return out;
}

// The setting's own number in a form; the same modulo 2^32.
std::string number_in(unsigned number, HiddenForm form) {
  const std::string plain = std::to_string(number);
  if (form == HiddenForm::Wrapped) return std::to_string(4294967296ULL + number);
  if (form == HiddenForm::LongDigits) return "4294967296" + std::string(190 - plain.size(), '0') + plain;
  return plain;
}

std::string settings_in(HiddenForm form, const HiddenSetting* only) {
  std::string out;
  for (const HiddenSetting& s : kHiddenSettings) {
    if (only != nullptr && std::string_view(only->name) != s.name) continue;
    out += sequence(s, number_in(s.number, form), form == HiddenForm::Utf8C1);
  }
  return out;
}

std::string wrapped(HiddenForm form, const std::string& inside) {
  switch (form) {
    case HiddenForm::OscEscape: return "\x1b]0;x" + inside + "\x07";
    case HiddenForm::DcsEscape: return "\x1bPx" + inside + "\x1b\\";
    case HiddenForm::ApcEscape: return "\x1b_x" + inside + "\x1b\\";
    case HiddenForm::PmEscape: return "\x1b^x" + inside + "\x1b\\";
    case HiddenForm::UnterminatedOsc: return "\x1b]0;x" + inside;
    case HiddenForm::UnterminatedDcs: return "\x1bPx" + inside;
    default: return inside;
  }
}

}  // namespace

const char* hidden_form_name(HiddenForm form) {
  static constexpr const char* kNames[] = {"osc_escape",       "dcs_escape",       "apc_escape",
                                           "pm_escape",        "unterminated_osc", "unterminated_dcs",
                                           "utf8_c1",          "wrapped",          "long_digits"};
  return kNames[static_cast<int>(form)];
}

bool acted_on(const HiddenSetting& setting, HiddenForm form, Reading reading) {
  switch (form) {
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
