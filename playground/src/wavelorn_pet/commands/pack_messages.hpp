/*
 * Builds the texts shown when a pack breaks a rule. Each function takes a `chinese` flag, picks
 * one of two wordings and returns a new string; nothing is stored. Inserted names and patterns go
 * in verbatim, since nothing here quotes them.
 */
#pragma once
// The pack's validation messages, in English or Chinese. Commands and
// patterns arrive already written for display.

#include <cstdint>
#include <string>
#include <string_view>

#include <fmt/format.h>

namespace vantok::playground::wavelorn_pet::pack_messages {

// Both wordings format the same argument, so a placeholder added to one needs its argument in that
// call as well.
inline std::string unsupported_version(std::uint32_t version, bool chinese) {
  return chinese ? fmt::format("不支持的规则版本 {}", version) : fmt::format("unsupported rules version {}", version);
}

inline std::string bad_reply_lines(std::string_view name, bool chinese) {
  return chinese ? fmt::format("{} 需要至少一句台词，每句须非空、无控制字符且不重复", name)
                 : fmt::format("{} must contain at least one unique, non-empty line without control characters", name);
}

inline std::string family_needs_single_words(std::string_view commands, bool chinese) {
  return chinese ? fmt::format("families 只接受单词工具名：{}", commands)
                 : fmt::format("families only accept single-word command names: {}", commands);
}

inline std::string empty_commands(bool chinese) {
  return chinese ? "commands 至少需要一个匹配项" : "commands must contain at least one pattern";
}

inline std::string invalid_pattern(std::string_view pattern, bool chinese) {
  return chinese ? fmt::format("无效的命令匹配项 {}", pattern) : fmt::format("invalid command pattern {}", pattern);
}

// The message carries the pattern but not where either copy stands.
inline std::string duplicate_pattern(std::string_view pattern, bool chinese) {
  return chinese ? fmt::format("规则文件中有重复匹配项 {}", pattern) : fmt::format("duplicate command pattern {}", pattern);
}

}  // namespace vantok::playground::wavelorn_pet::pack_messages
