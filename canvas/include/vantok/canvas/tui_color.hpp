#pragma once
// The TUI framework's colour value. It lives here, below the TUI library,
// because the dot canvas takes it for lines and must convert it without
// depending on the framework.

#include <cstdint>

#include "vantok/render/style.hpp"

namespace vantok::tui {

class TuiColor {
 public:
  enum class Kind : std::uint8_t { Black, Red, Green, Yellow, Blue, Magenta, Cyan, White, Rgb, Indexed };

  constexpr explicit TuiColor(Kind kind) : kind_(kind) {}
  static constexpr TuiColor rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return TuiColor(Kind::Rgb, {r, g, b}); }
  static constexpr TuiColor indexed(std::uint8_t index) { return TuiColor(Kind::Indexed, {index, 0, 0}); }

  constexpr Kind kind() const { return kind_; }
  // The channels of an Rgb colour (zeros for other kinds).
  constexpr render::Rgb rgb_value() const { return kind_ == Kind::Rgb ? value_ : render::Rgb{}; }
  // The palette index of an Indexed colour (0 for other kinds).
  constexpr std::uint8_t index() const { return kind_ == Kind::Indexed ? value_.r : 0; }

  friend constexpr bool operator==(const TuiColor&, const TuiColor&) = default;

 private:
  constexpr TuiColor(Kind kind, render::Rgb value) : kind_(kind), value_(value) {}
  Kind kind_;
  render::Rgb value_{};
};

// The named colours are the terminal's standard (non-bright) ones, except
// white, which is the bright white.
constexpr render::Color to_color(const TuiColor& c) {
  using K = TuiColor::Kind;
  switch (c.kind()) {
    case K::Black: return render::Color::Black;
    case K::Red: return render::Color::DarkRed;
    case K::Green: return render::Color::DarkGreen;
    case K::Yellow: return render::Color::DarkYellow;
    case K::Blue: return render::Color::DarkBlue;
    case K::Magenta: return render::Color::DarkMagenta;
    case K::Cyan: return render::Color::DarkCyan;
    case K::White: return render::Color::White;
    case K::Rgb: return render::Color::rgb(c.rgb_value());
    case K::Indexed: return render::Color::ansi(c.index());
  }
  return render::Color::Reset;
}

}  // namespace vantok::tui
