#pragma once
// What an overlay terminal reader finds, written in the plain form the
// tests' readings of real terminals write (terminal_reading.hpp): text and
// controls as they came, each sequence in 7-bit form with its numbers as the
// terminal took them, an OSC closed by ESC \, every other string dropped. A
// reader and its reading fed the same bytes write the same plain form.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "vantok/overlay/terminal_reader.hpp"
#include "vantok/test_support/terminal_reading.hpp"

namespace vantok::test_support {

class ReaderPlainForm {
 public:
  ReaderPlainForm(Reading reading, std::string& out) : kitty_(reading == Reading::Kitty), out_(out) {}

  void print(std::string_view text) {
    if (!c1_text(text)) out_ += text;
  }
  void execute(unsigned char b) {
    if (b < 0x80) {
      out_ += static_cast<char>(b);
      return;
    }
    const char* seven = b == 0x84 ? "\x1b" "D" : b == 0x85 ? "\x1b" "E" : b == 0x88 ? "\x1b" "H" : b == 0x8D ? "\x1b" "M" : "";
    out_ += seven;
  }
  void begin(overlay::ReaderState s) {
    kind_ = s;
    sequence_ = s == overlay::ReaderState::Csi ? "\x1b[" : "\x1b";
    number_ = 0;
    in_number_ = false;
    payload_.clear();
  }
  void collect(unsigned char b) {
    if (kind_ == overlay::ReaderState::Csi && b >= '0' && b <= '9') {
      number_ = number_ * 10 + (b - '0');
      number_ = kitty_ ? number_ & 0xFFFF'FFFFu : std::min<std::uint64_t>(number_, 65535);
      in_number_ = true;
      return;
    }
    close_number();
    sequence_ += static_cast<char>(b);
  }
  void dispatch(unsigned char b) {
    close_number();
    if (kind_ != overlay::ReaderState::Csi) {
      // ST alone does nothing; RIS leaves the alternate screen.
      if (sequence_ == "\x1b" && b == '\\') return;
      if (sequence_ == "\x1b" && b == 'c') alternate_ = false;
    }
    out_ += sequence_;
    out_ += static_cast<char>(b);
    if (kind_ == overlay::ReaderState::Csi && (b == 'h' || b == 'l')) switch_screens(b == 'h');
  }
  void put(std::string_view text) {
    if (!c1_text(text)) payload_ += text;
  }
  void finish() {
    if (kind_ == overlay::ReaderState::Osc) close_osc();
    payload_.clear();
  }
  void drop() { payload_.clear(); }

 private:
  // An encoded C1 control read as a character shows nothing.
  static bool c1_text(std::string_view t) {
    return t.size() == 2 && t[0] == '\xc2' && static_cast<unsigned char>(t[1]) <= 0x9F;
  }
  void close_number() {
    if (in_number_) sequence_ += std::to_string(number_);
    number_ = 0;
    in_number_ = false;
  }
  void close_osc() {
    std::size_t digits = 0;
    std::uint64_t number = 0;
    while (digits < payload_.size() && payload_[digits] >= '0' && payload_[digits] <= '9') {
      number = number * 10 + static_cast<unsigned>(payload_[digits++] - '0');
      number = kitty_ ? number & 0xFFFF'FFFFu : std::min<std::uint64_t>(number, 65535);
    }
    out_ += "\x1b]";
    if (digits > 0) out_ += std::to_string(number);
    out_ += std::string_view(payload_).substr(digits);
    out_ += "\x1b\\";
  }
  // kitty homes the cursor on entering the alternate screen.
  void switch_screens(bool set) {
    std::string_view modes(sequence_);
    if (!modes.starts_with("\x1b[?") || modes.find_first_not_of("0123456789;", 3) != std::string_view::npos) return;
    bool home = false;
    for (std::size_t at = 3; at <= modes.size();) {
      const std::size_t end = std::min(modes.find(';', at), modes.size());
      const std::string_view mode = modes.substr(at, end - at);
      if (mode == "47" || mode == "1047" || mode == "1049") {
        home |= set && !alternate_;
        alternate_ = set;
      }
      at = end + 1;
    }
    if (home && kitty_) out_ += "\x1b[H";
  }

  bool kitty_;
  std::string& out_;
  overlay::ReaderState kind_ = overlay::ReaderState::Ground;
  std::string sequence_;
  std::string payload_;
  std::uint64_t number_ = 0;
  bool in_number_ = false;
  bool alternate_ = false;
};

}  // namespace vantok::test_support
