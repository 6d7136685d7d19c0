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
  ReaderPlainForm(Reading reading, std::string& out) : reading_(reading), out_(out) {}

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
      number_ = plain_number(number_, b - '0', reading_);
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
    if (kind_ == overlay::ReaderState::Csi && (b == 'h' || b == 'l')) {
      switch_plain_screens(sequence_, b == 'h', reading_, alternate_, out_);
    }
  }
  void put(std::string_view text) {
    if (!c1_text(text)) payload_ += text;
  }
  void finish() {
    if (kind_ == overlay::ReaderState::Osc) write_plain_osc(payload_, reading_, out_);
    payload_.clear();
  }
  void drop() { payload_.clear(); }
  void invalid() {}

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
  Reading reading_;
  std::string& out_;
  overlay::ReaderState kind_ = overlay::ReaderState::Ground;
  std::string sequence_;
  std::string payload_;
  std::uint64_t number_ = 0;
  bool in_number_ = false;
  bool alternate_ = false;
};

}  // namespace vantok::test_support
