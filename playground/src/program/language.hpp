#pragma once
// The pet's language: English or Chinese, from its `--lang` value, the
// locale variables and, last, the user's interface languages.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/environment.hpp"
#include "wavelorn_pet/options.hpp"

namespace vantok::playground {

enum class LocaleClass { English, Chinese, Neutral, Other, None };

// The verdict on one locale or language name ("zh_CN.UTF-8", "en-US", "C").
LocaleClass classify_locale(std::string_view text);

// The user's preferred interface languages in order, or nothing when they
// cannot be read.
using UiLanguages = std::function<std::optional<std::vector<std::string>>()>;

// The interface languages of this platform: the locale variables are all
// it has, and they are read before, so it offers none.
std::optional<std::vector<std::string>> platform_ui_languages();

// True for Chinese.
bool resolve_language(wavelorn_pet::Language lang, const Environment& env, const UiLanguages& ui_languages);
bool resolve_language(wavelorn_pet::Language lang);

}  // namespace vantok::playground
