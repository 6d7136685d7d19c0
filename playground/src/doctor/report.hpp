#pragma once
// The doctor's plain-text capability report and its terminal notes.

#include <string>
#include <string_view>
#include <vector>

#include "doctor/profile.hpp"

namespace vantok::playground::doctor {

// The report lines joined by "\n", with one final "\n".
std::string doctor_report(const TerminalProfile& profile);

// The report's "Experience Readiness" lines, by what each experience needs;
// `images_mark` marks those that need Kitty or Sixel.
std::vector<std::string> readiness_lines(std::string_view images_mark);

// Quirks and advice for this terminal, most specific first; possibly none.
std::vector<std::string> terminal_notes(const TerminalProfile& profile);

}  // namespace vantok::playground::doctor
