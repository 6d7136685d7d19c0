/*
 * Decides between English and Chinese for a locale name and for the whole environment.
 * classify_locale reduces one name to a class, and resolve_language asks it about each source in
 * turn until one settles the matter. An explicit choice beats the environment, and the variables
 * beat the interface languages. The order of the sources is the precedence, so moving a step
 * changes the result. English is the answer when nothing decides.
 */
#include "program/language.hpp"

#include <algorithm>

#include "common/white_space.hpp"

namespace vantok::playground {
namespace {

std::string_view cut_at(std::string_view s, char c) { return s.substr(0, s.find(c)); }

// Folds only A to Z, so the result does not depend on the process locale.
bool equals_ignore_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::ranges::equal(a, b, [](char x, char y) {
           const auto lower = [](char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch; };
           return lower(x) == lower(y);
         });
}

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// English, Chinese and Neutral decide; true for Chinese.
std::optional<bool> decides(LocaleClass c) {
  switch (c) {
    case LocaleClass::Chinese: return true;
    case LocaleClass::English:
    case LocaleClass::Neutral: return false;
    default: return std::nullopt;
  }
}

}  // namespace

// Strips modifier and encoding, then judges the part before the first '_' or '-': "zh_CN.UTF-8"
// becomes "zh_CN", then "zh", and gives Chinese. None means the text names no language, so callers
// go on to the next source; Other is a plausible name of some other language.
LocaleClass classify_locale(std::string_view text) {
  std::string_view s = trim_white_space(text);
  if (s.empty()) return LocaleClass::None;
  s = trim_white_space(cut_at(cut_at(s, '@'), '.'));
  if (s.empty()) return LocaleClass::None;
  // A bare encoding such as "UTF-8" would otherwise be cut at the hyphen and read as a language.
  if (equals_ignore_case(s, "utf8") || equals_ignore_case(s, "utf-8")) return LocaleClass::None;
  if (s.front() == '_' || s.front() == '-') return LocaleClass::None;
  const std::string_view lang = s.substr(0, s.find_first_of("_-"));
  if (!std::ranges::all_of(lang, is_ascii_letter)) return LocaleClass::None;
  const auto is = [&](std::string_view name) { return equals_ignore_case(lang, name); };
  switch (lang.size()) {
    case 1: return is("c") ? LocaleClass::Neutral : LocaleClass::None;
    case 2: return is("en") ? LocaleClass::English : is("zh") ? LocaleClass::Chinese : LocaleClass::Other;
    case 3: return is("yue") || is("cmn") ? LocaleClass::Chinese : LocaleClass::Other;
    case 5: return is("posix") ? LocaleClass::Neutral : LocaleClass::None;
    case 7: return is("english") ? LocaleClass::English : is("chinese") ? LocaleClass::Chinese : LocaleClass::None;
    default: return LocaleClass::None;
  }
}

std::optional<std::vector<std::string>> platform_ui_languages() { return std::nullopt; }

bool resolve_language(wavelorn_pet::Language lang, const Environment& env, const UiLanguages& ui_languages) {
  using wavelorn_pet::Language;
  if (lang == Language::En) return false;
  if (lang == Language::Zh) return true;

  const auto class_of = [&](std::string_view name) {
    const auto value = env.text(name);
    return value ? classify_locale(*value) : LocaleClass::None;
  };
  // LC_ALL comes before LC_MESSAGES. The first one that names a language ends the search, even
  // with Other, which gives English; unset or unusable values fall through.
  for (std::string_view name : {"LC_ALL", "LC_MESSAGES"}) {
    const LocaleClass c = class_of(name);
    if (c != LocaleClass::None) return c == LocaleClass::Chinese;
  }
  const LocaleClass lang_class = class_of("LANG");
  // A LANG of "C" or "POSIX" settles on English before LANGUAGE is read.
  if (lang_class == LocaleClass::Neutral) return false;

  // LANGUAGE is a colon-separated list in order of preference. "fr:zh_CN" skips "fr" as Other and
  // returns true at "zh_CN"; "fr:de" ends undecided but with saw_other set, so it gives English
  // even when LANG is Chinese.
  if (const auto language = env.text("LANGUAGE")) {
    bool saw_other = false;
    std::string_view rest = *language;
    while (true) {
      const std::size_t colon = rest.find(':');
      const LocaleClass c = classify_locale(rest.substr(0, colon));
      if (const auto verdict = decides(c)) return *verdict;
      saw_other = saw_other || c == LocaleClass::Other;
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
    if (saw_other) return false;
  }
  if (lang_class != LocaleClass::None) return lang_class == LocaleClass::Chinese;

  const auto entries = ui_languages ? ui_languages() : std::nullopt;
  if (!entries) return false;
  for (const std::string& entry : *entries) {
    if (entry.empty()) continue;
    if (const auto verdict = decides(classify_locale(entry))) return *verdict;
  }
  return false;
}

bool resolve_language(wavelorn_pet::Language lang) {
  return resolve_language(lang, ProcessEnvironment(), platform_ui_languages);
}

}  // namespace vantok::playground
