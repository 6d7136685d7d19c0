/*
 * Checks how locale text is sorted into classes and how resolve_language turns settings into a yes
 * or no for Chinese. An explicit language decides at once; Auto goes through the environment and
 * asks the system's UI languages only when the environment leaves the question open.
 * MapEnvironment and a lambda stand in for both sources, so the results do not depend on the
 * machine.
 */
#include <gtest/gtest.h>

#include "program/language.hpp"

namespace vantok::playground {
namespace {

using wavelorn_pet::Language;

TEST(ClassifyLocale, Table) {
  // Surrounding space is dropped, Unicode spaces included, and the language part before the
  // territory, codeset or modifier decides. Other is a plausible language that is neither Chinese
  // nor English, while None is text that names no language, such as a bare codeset or the four
  // letters of "fran".
  const std::vector<std::pair<std::string, LocaleClass>> cases = {
      {"zh_CN.UTF-8", LocaleClass::Chinese},
      {"  zh-Hans\t", LocaleClass::Chinese},
      {"\u3000zh-Hans\u00A0", LocaleClass::Chinese},
      {"zh_TW@pinyin", LocaleClass::Chinese},
      {"cmn-Hans-CN", LocaleClass::Chinese},
      {"yue", LocaleClass::Chinese},
      {"Chinese", LocaleClass::Chinese},
      {"en_US.UTF-8", LocaleClass::English},
      {"English_United States.1252", LocaleClass::English},
      {"C", LocaleClass::Neutral},
      {"C.UTF-8", LocaleClass::Neutral},
      {"POSIX", LocaleClass::Neutral},
      {"fr_FR", LocaleClass::Other},
      {"deu", LocaleClass::Other},
      {"UTF-8", LocaleClass::None},
      {"utf8", LocaleClass::None},
      {"", LocaleClass::None},
      {"   ", LocaleClass::None},
      {".UTF-8", LocaleClass::None},
      {"_CN", LocaleClass::None},
      {"x", LocaleClass::None},
      {"fran", LocaleClass::None},
      {"z1", LocaleClass::None},
      {"Chinese (Simplified)_China.936", LocaleClass::None},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(classify_locale(text), expected) << '"' << text << '"';
}

struct Chain {
  const char* name;
  MapEnvironment env;
  // nullopt means that the query failed, which differs from a list that decides nothing.
  std::optional<std::vector<std::string>> ui;
  bool chinese;
  bool asks_ui;
};

TEST(ResolveLanguage, Chain) {
  using V = std::vector<std::string>;
  // LANGUAGE overrides LANG unless LANG is neutral. With LANG=zh_CN and LANGUAGE=fr:de the result
  // is false: LANG is not used as a fallback, nor is the UI list asked.
  const std::vector<Chain> cases = {
      {"LC_ALL decides", {{"LC_ALL", "fr_FR"}, {"LANG", "zh_CN"}}, V{"zh-CN"}, false, false},
      {"empty LC_ALL is unset", {{"LC_ALL", ""}, {"LANG", "zh_CN"}}, std::nullopt, true, false},
      {"LC_MESSAGES next", {{"LC_MESSAGES", "zh_TW"}, {"LANG", "en_US"}}, std::nullopt, true, false},
      {"only LANG", {{"LANG", "zh_CN.UTF-8"}}, V{"en-US"}, true, false},
      {"neutral LANG stops", {{"LANG", "C"}, {"LANGUAGE", "zh"}}, std::nullopt, false, false},
      {"LANGUAGE over LANG", {{"LANG", "en_US"}, {"LANGUAGE", "zh_CN:en"}}, std::nullopt, true, false},
      {"LANGUAGE of others", {{"LANG", "zh_CN"}, {"LANGUAGE", "fr:de"}}, std::nullopt, false, false},
      {"others passed over", {{"LANGUAGE", "fr:zh"}}, V{"en-US"}, true, false},
      {"other LANG", {{"LANG", "fr_FR"}}, V{"zh-CN"}, false, false},
      {"invalid UTF-8 is unset", {{"LC_ALL", "zh_CN\xff"}}, V{"ja-JP"}, false, true},
      {"ui list", {}, V{"fr-FR", "zh-CN"}, true, true},
      {"ui list undecided", {}, V{"ja-JP"}, false, true},
      {"ui list skips empty entries", {}, V{"", "zh-CN"}, true, true},
      {"ui query fails", {}, std::nullopt, false, true},
  };
  for (const auto& c : cases) {
    // Records whether the query ran, since a right answer alone would not show a needless call.
    bool asked = false;
    const UiLanguages ui = [&] {
      asked = true;
      return c.ui;
    };
    EXPECT_EQ(resolve_language(Language::Auto, c.env, ui), c.chinese) << c.name;
    EXPECT_EQ(asked, c.asks_ui) << c.name;
  }
  const MapEnvironment chinese{{"LANG", "zh_CN"}};
  // The UI source is null here, so an explicit choice has to be settled without calling it.
  EXPECT_FALSE(resolve_language(Language::En, chinese, nullptr));
  EXPECT_TRUE(resolve_language(Language::Zh, MapEnvironment{}, nullptr));
}

}  // namespace
}  // namespace vantok::playground
