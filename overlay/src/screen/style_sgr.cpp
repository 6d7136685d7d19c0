#include "screen/style_sgr.hpp"

#include <fmt/format.h>

namespace vantok::overlay::screen {
namespace {

void append_color(std::string& out, PackedColor c, int base) {
  switch (c >> 24) {
    case 1: fmt::format_to(std::back_inserter(out), ";{};5;{}", base, c & 0xFF); break;
    case 2:
      fmt::format_to(std::back_inserter(out), ";{};2;{};{};{}", base, c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
      break;
    default: break;
  }
}

}  // namespace

void append_style(std::string& out, const Pen& pen) {
  out += "\x1b[0";
  if (pen.attrs & Bold) out += ";1";
  if (pen.attrs & Dim) out += ";2";
  if (pen.attrs & Italic) out += ";3";
  if (pen.attrs & Underline) out += ";4";
  if (pen.attrs & Inverse) out += ";7";
  append_color(out, pen.fg, 38);
  append_color(out, pen.bg, 48);
  out += 'm';
}

}  // namespace vantok::overlay::screen
