#include "screen/style_sgr.hpp"

#include <fmt/format.h>

#include "vantok/render/control_sequence.hpp"

namespace vantok::overlay::screen {
namespace {

// Parameters (sub-parameters included) one SGR carries at most: some
// terminals overflow beyond 16, so a longer style goes in two.
constexpr int kMaxParams = 16;

class SgrWriter {
 public:
  explicit SgrWriter(std::string& out) : out_(out) { (out_ += render::CSI) += '0'; }
  // Appends a code of `params` parameters.
  template <class... Args>
  void add(int params, fmt::format_string<Args...> code, Args&&... args) {
    if (count_ + params > kMaxParams) {
      (out_ += 'm') += render::CSI;
      count_ = 0;
    } else {
      out_ += ';';
    }
    count_ += params;
    fmt::format_to(std::back_inserter(out_), code, std::forward<Args>(args)...);
  }
  void color(PackedColor c, int base) {
    switch (c >> 24) {
      case 1: add(3, "{};5;{}", base, c & 0xFF); break;
      case 2: add(5, "{};2;{};{};{}", base, c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); break;
      default: break;
    }
  }
  // Colons: a terminal without underline colours skips the whole code; read
  // with semicolons, its 5 or 2 would turn on blink or dim.
  void underline_color(PackedColor c) {
    switch (c >> 24) {
      case 1: add(3, "58:5:{}", c & 0xFF); break;
      case 2: add(6, "58:2::{}:{}:{}", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); break;
      default: break;
    }
  }
  void finish() { out_ += 'm'; }

 private:
  std::string& out_;
  int count_ = 1;
};

}  // namespace

void append_style(std::string& out, const Pen& pen, const Decoration& decoration) {
  SgrWriter sgr(out);
  if (pen.attrs & Bold) sgr.add(1, "1");
  if (pen.attrs & Dim) sgr.add(1, "2");
  if (pen.attrs & Italic) sgr.add(1, "3");
  if (pen.attrs & Underline) {
    // Double as 21: terminals that know no underline styles (xterm) draw
    // nothing for 4:2 but draw 21 double.
    if (decoration.underline_style == 0) {
      sgr.add(1, "4");
    } else if (decoration.underline_style == 2) {
      sgr.add(1, "21");
    } else {
      sgr.add(2, "4:{}", decoration.underline_style);
    }
  }
  if (pen.attrs & Blink) sgr.add(1, "5");
  if (pen.attrs & Inverse) sgr.add(1, "7");
  if (pen.attrs & Conceal) sgr.add(1, "8");
  if (pen.attrs & Strike) sgr.add(1, "9");
  sgr.color(pen.fg, 38);
  sgr.color(pen.bg, 48);
  sgr.underline_color(decoration.underline_color);
  if (decoration.overline) sgr.add(1, "53");
  sgr.finish();
}

void append_link(std::string& out, const std::string& link) {
  out += "\x1b]8;";
  out += link.empty() ? std::string_view(";") : std::string_view(link);
  out += "\x1b\\";
}

}  // namespace vantok::overlay::screen
