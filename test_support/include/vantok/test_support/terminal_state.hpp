#pragma once
// What a terminal keeps from one program to the next, read from every byte
// written to it: the pen, the title and the private modes through libvterm,
// which also asks itself for each mode as a shell's program would; the
// keyboard-protocol flags, the title stack and the modes libvterm does not
// know from the sequences themselves. Kitty graphics commands, which libvterm
// would show as text, never reach it. Given a terminal's reading, the bytes
// reach it as that terminal reads them (test_support/terminal_reading.hpp).

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <vterm.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vantok/test_support/terminal_reading.hpp"

namespace vantok::test_support {

class TerminalState {
 public:
  // Setting name to value; two terminals are in the same state when these
  // are equal.
  using Settings = std::map<std::string, std::string>;

  TerminalState(int rows, int columns, std::optional<Reading> reading = std::nullopt)
      : vt_(vterm_new(rows, columns), vterm_free) {
    if (reading) reading_.emplace(*reading);
    vterm_set_utf8(vt_.get(), 1);
    vterm_output_set_callback(vt_.get(), &TerminalState::on_reply, this);
    screen_ = vterm_obtain_screen(vt_.get());
    static const VTermScreenCallbacks callbacks = [] {
      VTermScreenCallbacks c{};
      c.settermprop = &TerminalState::on_property;
      return c;
    }();
    vterm_screen_set_callbacks(screen_, &callbacks, this);
    vterm_screen_enable_altscreen(screen_, 1);
    properties_ = {{"title", ""}, {"alternate screen", "reset"}};
    vterm_screen_reset(screen_, 1);
  }

  void feed(std::string_view bytes) {
    std::string plain;
    if (reading_) {
      reading_->feed(bytes, plain);
      bytes = plain;
    }
    std::string passed;
    for (const char c : bytes) scan(c, passed);
    vterm_input_write(vt_.get(), passed.data(), passed.size());
  }

  // The flags on top of the keyboard-protocol stack of the screen shown:
  // what the terminal answers to their query.
  std::uint32_t keyboard_flags() const { return keyboard().empty() ? 0 : keyboard().back(); }

  // The cells of the screen with a background colour of their own.
  int painted_cells() const {
    int rows = 0, columns = 0, painted = 0;
    vterm_get_size(vt_.get(), &rows, &columns);
    for (int row = 0; row < rows; ++row) {
      for (int column = 0; column < columns; ++column) {
        VTermScreenCell cell{};
        vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
        painted += !VTERM_COLOR_IS_DEFAULT_BG(&cell.bg);
      }
    }
    return painted;
  }

  Settings settings() {
    Settings out;
    VTermState* state = vterm_obtain_state(vt_.get());
    static constexpr std::pair<VTermAttr, const char*> kPen[] = {
        {VTERM_ATTR_BOLD, "bold"},   {VTERM_ATTR_UNDERLINE, "underline"},   {VTERM_ATTR_ITALIC, "italic"},
        {VTERM_ATTR_BLINK, "blink"}, {VTERM_ATTR_REVERSE, "reverse"},       {VTERM_ATTR_STRIKE, "strike"},
        {VTERM_ATTR_FONT, "font"},   {VTERM_ATTR_FOREGROUND, "foreground"}, {VTERM_ATTR_BACKGROUND, "background"}};
    for (const auto& [attribute, name] : kPen) {
      VTermValue value{};
      vterm_state_get_penattr(state, attribute, &value);
      const bool colour = attribute == VTERM_ATTR_FOREGROUND || attribute == VTERM_ATTR_BACKGROUND;
      out[std::string("pen ") + name] = colour ? describe(value.color) : std::to_string(value.number);
    }
    for (const auto& [property, value] : properties_) out[property] = value;
    // The modes libvterm reports; the others as the sequences left them.
    std::map<int, bool> modes = private_modes_;
    for (const int mode : kReported) {
      replies_.clear();
      const std::string request = fmt::format("\x1b[?{}$p", mode);
      vterm_input_write(vt_.get(), request.data(), request.size());
      const std::string set = fmt::format("\x1b[?{};1$y", mode), reset = fmt::format("\x1b[?{};2$y", mode);
      if (replies_ == set || replies_ == reset) modes[mode] = replies_ == set;
    }
    for (const auto& [mode, on] : modes) {
      if (on || libvterm_knows(mode)) out[fmt::format("mode ?{}", mode)] = on ? "set" : "reset";
    }
    out["keyboard stack"] = fmt::format("{}", fmt::join(keyboard_[0], " "));
    out["alternate keyboard stack"] = fmt::format("{}", fmt::join(keyboard_[1], " "));
    out["title stack"] = std::to_string(titles_);
    return out;
  }

 private:
  enum class Scan { Ground, Escape, Csi, String, StringEscape, Apc, ApcEscape, Request, RequestEscape };

  // The private modes libvterm answers a request for.
  static constexpr int kReported[] = {1, 5, 6, 7, 12, 25, 69, 1000, 1002, 1003, 1004, 1005, 1006, 1015, 2004};

  bool alternate() const {
    const auto mode = private_modes_.find(1049);
    return mode != private_modes_.end() && mode->second;
  }
  std::vector<std::uint32_t>& keyboard() { return keyboard_[alternate() ? 1 : 0]; }
  const std::vector<std::uint32_t>& keyboard() const { return keyboard_[alternate() ? 1 : 0]; }

  static bool libvterm_knows(int mode) { return std::ranges::find(kReported, mode) != std::end(kReported); }

  static std::string describe(const VTermColor& c) {
    if (VTERM_COLOR_IS_DEFAULT_FG(&c) || VTERM_COLOR_IS_DEFAULT_BG(&c)) return "default";
    if (VTERM_COLOR_IS_INDEXED(&c)) return fmt::format("index {}", c.indexed.idx);
    return fmt::format("rgb {} {} {}", c.rgb.red, c.rgb.green, c.rgb.blue);
  }

  // Follows the sequences byte by byte and passes on to libvterm all but
  // the Kitty graphics commands. An escape is held until the byte after it
  // shows whether one starts.
  void scan(char c, std::string& passed) {
    if ((c == '\x18' || c == '\x1a') && scan_ != Scan::Ground) {
      if (scan_ == Scan::Escape) passed += '\x1b';
      if (scan_ == Scan::Request || scan_ == Scan::RequestEscape) passed += request_;
      scan_ = Scan::Ground;
      passed += c;
      return;
    }
    switch (scan_) {
      case Scan::Ground:
        if (c == '\x1b') {
          scan_ = Scan::Escape;
          return;
        }
        break;
      case Scan::Escape:
        escape(c, passed);
        return;
      case Scan::Csi:
        if (c == '\x1b') {
          scan_ = Scan::Escape;
          return;
        }
        if (c >= 0x40 && c <= 0x7e) {
          control(c);
          scan_ = Scan::Ground;
        } else {
          csi_ += c;
        }
        break;
      case Scan::String:
        if (c == '\x07') scan_ = Scan::Ground;
        if (c == '\x1b') scan_ = Scan::StringEscape;
        break;
      case Scan::StringEscape:
        // The string's terminator, or an escape that ends it all the same.
        scan_ = Scan::Ground;
        if (c != '\\') {
          escape(c, passed);
          return;
        }
        break;
      case Scan::Request:
        if (c == '\x1b') {
          scan_ = Scan::RequestEscape;
          return;
        }
        request_ += c;
        if (c == '\x07') end_request(passed);
        return;
      case Scan::RequestEscape:
        if (c == '\\') {
          request_ += "\x1b\\";
          end_request(passed);
          return;
        }
        // An escape that ends the string all the same.
        end_request(passed);
        escape(c, passed);
        return;
      case Scan::Apc:
        if (c == '\x1b') scan_ = Scan::ApcEscape;
        return;
      case Scan::ApcEscape:
        scan_ = c == '\\' ? Scan::Ground : Scan::Apc;
        return;
    }
    passed += c;
  }

  // The byte after an escape whose own byte is not passed on yet.
  void escape(char c, std::string& passed) {
    scan_ = Scan::Ground;
    if (c == '_') {
      scan_ = Scan::Apc;
      return;
    }
    if (c == '[') {
      scan_ = Scan::Csi;
      csi_.clear();
    } else if (c == 'P') {
      scan_ = Scan::Request;
      request_ = "\x1bP";
      return;
    } else if (c == ']' || c == '^' || c == 'X') {
      scan_ = Scan::String;
    }
    passed += '\x1b';
    passed += c;
  }

  // A status request (DECRQSS) stays from libvterm: for a setting it does not
  // know (DECSCL, a window report) its answer reads a format argument it was
  // never given. The terminal's answers come from the fake terminal anyway.
  void end_request(std::string& passed) {
    scan_ = Scan::Ground;
    if (!std::string_view(request_).starts_with("\x1bP$q")) passed += request_;
    request_.clear();
  }

  static std::vector<std::uint32_t> numbers(std::string_view s) {
    std::vector<std::uint32_t> out;
    std::uint32_t n = 0;
    bool any = false;
    for (const char c : s) {
      if (c == ';' || c == ':') {
        out.push_back(n);
        n = 0;
        any = false;
      } else if (c >= '0' && c <= '9') {
        n = n * 10 + static_cast<std::uint32_t>(c - '0');
        any = true;
      }
    }
    if (any || !out.empty()) out.push_back(n);
    return out;
  }

  void control(char final_byte) {
    const char leader = csi_.empty() ? '\0' : csi_.front();
    const std::vector<std::uint32_t> args = numbers(leader >= '<' && leader <= '?' ? csi_.substr(1) : csi_);
    const std::uint32_t first = args.empty() ? 0 : args.front();
    if (leader == '?' && (final_byte == 'h' || final_byte == 'l')) {
      for (std::uint32_t mode : args) {
        // One alternate screen, whichever mode switched it.
        if (mode == 47 || mode == 1047) mode = 1049;
        // A number xterm clamped: no mode.
        if (mode < 65535) private_modes_[static_cast<int>(mode)] = final_byte == 'h';
      }
    } else if (final_byte == 'u' && leader == '>') {
      keyboard().push_back(first);
    } else if (final_byte == 'u' && leader == '<') {
      for (std::uint32_t i = 0; i < std::max<std::uint32_t>(first, 1) && !keyboard().empty(); ++i) {
        keyboard().pop_back();
      }
    } else if (final_byte == 'u' && leader == '=' && !keyboard().empty()) {
      const std::uint32_t how = args.size() > 1 ? args[1] : 1;
      std::uint32_t& top = keyboard().back();
      top = how == 1 ? first : how == 2 ? top | first : top & ~first;
    } else if (final_byte == 't' && leader == '\0' && (first == 22 || first == 23)) {
      if (first == 22) ++titles_;
      if (first == 23 && titles_ > 0) --titles_;
    }
  }

  static void on_reply(const char* bytes, std::size_t length, void* self) {
    static_cast<TerminalState*>(self)->replies_.append(bytes, length);
  }

  static int on_property(VTermProp property, VTermValue* value, void* self) {
    auto& properties = static_cast<TerminalState*>(self)->properties_;
    switch (property) {
      case VTERM_PROP_TITLE:
        properties["title"] = value->string ? value->string : "";
        break;
      case VTERM_PROP_ALTSCREEN:
        properties["alternate screen"] = value->boolean ? "set" : "reset";
        break;
      case VTERM_PROP_CURSORVISIBLE:
        properties["cursor visible"] = value->boolean ? "set" : "reset";
        break;
      default:
        break;
    }
    return 1;
  }

  std::optional<TerminalReading> reading_;
  std::unique_ptr<VTerm, void (*)(VTerm*)> vt_;
  VTermScreen* screen_ = nullptr;
  std::map<std::string, std::string> properties_;
  std::string replies_;
  Scan scan_ = Scan::Ground;
  std::string csi_;
  std::string request_;  // a DCS held until it shows whether it is a status request
  // The modes xterm 379 and kitty start set (DECRQM with nothing configured),
  // and the switching of screens, which xterm allows from the start.
  std::map<int, bool> private_modes_{{8, true},    {35, true},   {1010, true}, {1034, true},
                                     {1035, true}, {1040, true}, {1046, true}, {1070, true}};
  // The main screen's and the alternate screen's, kept apart as kitty does.
  std::array<std::vector<std::uint32_t>, 2> keyboard_;
  int titles_ = 0;
};

}  // namespace vantok::test_support
