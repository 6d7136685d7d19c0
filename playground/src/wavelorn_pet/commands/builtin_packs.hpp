#pragma once
// The two packs built into the program, as YAML documents.

#include <string_view>

namespace vantok::playground::wavelorn_pet {

extern const std::string_view kBuiltinPackEnglish;
extern const std::string_view kBuiltinPackChinese;

inline std::string_view builtin_pack_text(bool chinese) { return chinese ? kBuiltinPackChinese : kBuiltinPackEnglish; }

}  // namespace vantok::playground::wavelorn_pet
