/*
 * Builds a TerminalProfile from environment variables and the window metrics, before any graphics
 * probe runs. TERM, TERM_PROGRAM and SHELL go through a filter for control characters on their way
 * in. The terminal's name is settled before the color depth, because a known name is enough to
 * prove truecolor. The shorter overloads supply the state of the real process to those that take
 * it as parameters.
 */
#include "doctor/profile.hpp"

#include <algorithm>
#include <array>

#include "common/terminal.hpp"
#include "vantok/render/text.hpp"

namespace vantok::playground::doctor {
namespace {

std::string ascii_lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

// Environment values end up on the user's screen: a control character in
// them must not reach the terminal as one.
std::string printable(std::string_view value) {
  std::string out;
  for (std::size_t i = 0; i < value.size();) {
    const auto [c, len] = render::text::decode(value.substr(i));
    // The test is on decoded code points, not bytes: U+011B is stored as C4 9B, and a bytewise
    // test would mistake its second byte for a control character.
    const bool control = c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0);
    if (control) {
      render::text::append_utf8(out, U'\uFFFD');
    } else {
      out.append(value.substr(i, len));
    }
    i += len;
  }
  return out;
}

// The first match wins, so a variable set by a terminal itself mostly outranks TERM_PROGRAM;
// ALACRITTY_SOCKET counts only when TERM_PROGRAM is absent. `term` is returned as it is because
// the caller has already filtered it.
std::string detect_terminal_name(const Environment& env, const std::optional<std::string>& term_program,
                          const std::string& term) {
  if (env.is_set("KITTY_WINDOW_ID")) return "Kitty";
  if (env.is_set("GHOSTTY_RESOURCES_DIR")) return "Ghostty";
  if (env.is_set("WEZTERM_EXECUTABLE")) return "WezTerm";
  if (env.is_set("WT_SESSION")) return "Windows Terminal";
  if (term_program) return printable(*term_program);
  if (env.is_set("ALACRITTY_SOCKET")) return "Alacritty";
  return term;
}

}  // namespace

std::string_view display_name(RasterStatus status) {
  switch (status) {
    case RasterStatus::Unprobed: return "Unprobed";
    case RasterStatus::UnicodeOnly: return "Unicode Only";
    case RasterStatus::Sixel: return "Sixel";
    case RasterStatus::Kitty: return "Kitty";
    case RasterStatus::KittyAndSixel: return "Kitty + Sixel";
  }
  return "Unprobed";
}

std::optional<CellPixels> cell_pixels_from(const WindowSize& w) {
  if (w.columns == 0 || w.rows == 0 || w.pixel_width == 0 || w.pixel_height == 0) return std::nullopt;
  // A remainder means the pixel area is not made of whole cells, so a quotient would mislead: 800
  // pixels over 80 columns give 10, while 804 are rejected.
  if (w.pixel_width % w.columns != 0 || w.pixel_height % w.rows != 0) return std::nullopt;
  return CellPixels{static_cast<std::uint16_t>(w.pixel_width / w.columns),
                    static_cast<std::uint16_t>(w.pixel_height / w.rows)};
}

TerminalProfile TerminalProfile::detect(const Environment& env, const std::expected<WindowSize, IoError>& window) {
  TerminalProfile p;
  // A failed window query leaves the default grid of 100 by 28 in place.
  if (window) {
    p.columns = window->columns;
    p.rows = window->rows;
  }
  p.term = printable(env.text("TERM").value_or("unknown"));
  const std::string colorterm = ascii_lower(env.text("COLORTERM").value_or(""));
  p.terminal_name = detect_terminal_name(env, env.text("TERM_PROGRAM"), p.term);

  static constexpr std::array<std::string_view, 6> kTruecolorTerminals = {
      "Kitty", "Ghostty", "WezTerm", "Alacritty", "iTerm.app", "Windows Terminal"};
  // Names are compared exactly, so each entry must match the spelling detect_terminal_name
  // returns; "iTerm.app" can only come from TERM_PROGRAM or TERM.
  p.truecolor = colorterm.find("truecolor") != std::string::npos || colorterm.find("24bit") != std::string::npos ||
                std::ranges::find(kTruecolorTerminals, p.terminal_name) != kTruecolorTerminals.end();

  if (env.is_set("TMUX")) {
    p.multiplexer = "tmux";
  } else if (env.is_set("ZELLIJ")) {
    p.multiplexer = "zellij";
  } else if (env.is_set("STY")) {
    p.multiplexer = "GNU screen";
  }
  // The user's shell on this platform.
  p.shell = printable(env.text("SHELL").value_or("/bin/sh"));
  if (window) p.cell_pixels = cell_pixels_from(*window);
  return p;
}

TerminalProfile TerminalProfile::detect() {
  return detect(ProcessEnvironment(), render::Terminal::standard().window_size());
}

bool is_interactive_terminal(std::string_view term, bool stdio_terminals) {
  if (!stdio_terminals) return false;
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  // ASCII case is ignored, so "DUMB" is refused too, while an empty `term` passes.
  return !(term.size() == 4 && std::ranges::equal(term, std::string_view("dumb"), {}, lower));
}

bool is_interactive_terminal(std::string_view term) { return is_interactive_terminal(term, stdio_are_terminals()); }

}  // namespace vantok::playground::doctor
