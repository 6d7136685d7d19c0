#pragma once
// Test helpers for terminal byte strings: expected bytes are written with
// "ESC" standing for 0x1B, and actual bytes are shown the same way.

#include <string>
#include <string_view>

namespace vantok::render::testing {

// "ESC[2;4H" -> "\x1b[2;4H".
inline std::string esc(std::string_view notation) {
  std::string out;
  for (std::size_t i = 0; i < notation.size(); ++i) {
    if (notation.substr(i, 3) == "ESC") {
      out += '\x1b';
      i += 2;
    } else {
      out += notation[i];
    }
  }
  return out;
}

// The inverse, for readable failure messages: control bytes other than ESC
// as \xNN, \r and \n escaped.
inline std::string readable(std::string_view bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c == 0x1b) {
      out += "ESC";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c < 0x20 || c == 0x7f) {
      static const char* hex = "0123456789abcdef";
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace vantok::render::testing
