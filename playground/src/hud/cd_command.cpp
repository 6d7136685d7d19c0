/*
 * Builds the input line that makes a given shell change directory. The path is checked first, then
 * the shell's base name picks the quoting rule, and the result is framed by the clearing prefix
 * and a carriage return. Failures return one of the fixed messages, which are literals and so
 * outlive the call.
 */
#include "hud/cd_command.hpp"

#include <algorithm>
#include <array>

#include "hud/state.hpp"
#include "vantok/render/text.hpp"

namespace vantok::playground::hud {
namespace {

constexpr std::string_view kNotPrintable = "cd needs a printable UTF-8 path";
constexpr std::string_view kUnavailable = "cd is unavailable for this shell";
constexpr std::string_view kCmdCannotQuote = "cmd cannot quote this path literally";
constexpr std::string_view kUnsupportedQuote = "Unsupported quote in path";

constexpr std::array<std::string_view, 7> kPosixShells = {"sh", "ash", "ksh", "zsh", "dash", "bash", "mksh"};

// Inserted text is not scanned again, so a replacement may itself contain the replaced character.
std::string replace_all(std::string_view text, char from, std::string_view to) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (c == from) {
      out += to;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::string command_line(std::string_view body) {
  std::string line(kClearLine);
  line += body;
  line += '\r';
  return line;
}

}  // namespace

// "/usr/bin/Bash" gives "bash" and "pwsh.exe" gives "pwsh". A leading dot is part of the name, and
// a path ending in a slash gives an empty stem, which the caller rejects.
std::string shell_stem(std::string_view shell) {
  const std::size_t slash = shell.rfind('/');
  std::string_view name = slash == std::string_view::npos ? shell : shell.substr(slash + 1);
  if (name == "..") return {};
  const std::size_t dot = name.rfind('.');
  if (dot != std::string_view::npos && dot != 0) name = name.substr(0, dot);
  std::string stem(name);
  std::ranges::transform(stem, stem.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
  return stem;
}

std::expected<std::string, std::string_view> cd_command(std::string_view path, std::string_view shell) {
  if (!is_printable_utf8(path)) return std::unexpected(kNotPrintable);
  const std::string stem = shell_stem(shell);
  if (stem.empty() || !render::text::is_valid_utf8(stem)) return std::unexpected(kUnavailable);
  if (std::ranges::find(kPosixShells, stem) != kPosixShells.end()) {
    // Nothing can be escaped inside POSIX single quotes, so each quote closes the string, adds an
    // escaped quote and reopens it: it's becomes 'it'\''s'.
    return command_line("cd '" + replace_all(path, '\'', "'\\''") + "'");
  }
  if (stem == "fish") {
    // Backslashes go first; otherwise those added for quotes would be doubled too.
    return command_line("cd '" + replace_all(replace_all(path, '\\', "\\\\"), '\'', "\\'") + "'");
  }
  if (stem == "cmd") {
    // cmd can expand % and ! even within double quotes, and a double quote would end the string.
    if (path.find_first_of("%!\"") != std::string_view::npos) return std::unexpected(kCmdCannotQuote);
    return command_line("cd /d \"" + std::string(path) + "\"");
  }
  if (stem == "pwsh" || stem == "powershell") {
    // PowerShell also reads these curly marks as single quotes, so doubling only the plain one
    // would not be enough.
    for (const std::string_view quote : {"\u2018", "\u2019", "\u201A", "\u201B"}) {
      if (path.find(quote) != std::string_view::npos) return std::unexpected(kUnsupportedQuote);
    }
    return command_line("Set-Location -LiteralPath '" + replace_all(path, '\'', "''") + "'");
  }
  return std::unexpected(kUnavailable);
}

}  // namespace vantok::playground::hud
