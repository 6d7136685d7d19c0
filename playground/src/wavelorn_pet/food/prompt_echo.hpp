#pragma once
// Follows the shell's output cursor just far enough to know where the shell
// echoed the last character the user typed.

#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "vantok/overlay/output_scanner.hpp"

namespace vantok::playground::wavelorn_pet {

// The next ';'-separated decimal parameter (an optional '+', at most 65535)
// split off `params`; none on an empty one, a lone sign or another byte.
std::optional<std::uint16_t> next_u16_param(std::string_view& params);

struct EchoAnswer {
  static constexpr std::uint8_t kNone = 0;     // no visible character at a known place
  static constexpr std::uint8_t kVisible = 1;  // one at (col, row)
  static constexpr std::uint8_t kNoAnswer = 2;
  std::uint8_t tag = kNoAnswer;
  std::uint16_t col = 0;
  std::uint16_t row = 0;
  friend bool operator==(const EchoAnswer&, const EchoAnswer&) = default;
};

struct PromptEchoTracker {
  overlay::OutputScanner scanner;
  std::string sequence;  // at most 64 bytes
  bool cursor_known = true;
  std::uint16_t col = 1;
  std::uint16_t row = 1;
  std::array<bool, 2> saved_echo{true, true};
  bool echo = true;

  EchoAnswer feed(std::string_view bytes, std::uint16_t cols, std::uint16_t rows);

 private:
  void draw(std::uint16_t width, bool blank, std::uint16_t cols, std::uint16_t rows, EchoAnswer& answer);
  void judge(std::uint16_t cols, std::uint16_t rows, EchoAnswer& answer);
};

}  // namespace vantok::playground::wavelorn_pet
