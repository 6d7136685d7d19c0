/*
 * Parses the command line into PlotterOptions. parse_plotter_options walks the arguments once
 * through a Reader, and each option that takes values has a read function that pulls them from the
 * same Reader and checks them before storing. Failures travel as message strings in std::expected,
 * and the first one ends the parse.
 */
#include "function_plotter/options.hpp"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include <fmt/format.h>

#include "common/outside_text.hpp"
#include "function_plotter/plot/grid_panel.hpp"

namespace vantok::playground::function_plotter {
namespace {

using Parsed = std::expected<void, std::string>;

Parsed fail(std::string text) { return std::unexpected(std::move(text)); }

// The platform's decimal syntax (strtod), the whole text consumed.
std::optional<double> parse_number(const std::string& text) {
  // strtod consumes nothing from an empty string, so the end check below would pass and yield 0.
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  errno = 0;
  const double value = std::strtod(text.c_str(), &end);
  // "1.5x" stops at the x and is refused. "inf" and "nan" are valid to strtod, so read_x_range has
  // to reject them itself.
  if (end != text.c_str() + text.size()) return std::nullopt;
  return value;
}

// Digits with an optional leading "+", at most 65535.
std::optional<std::uint16_t> parse_u16(std::string_view text) {
  // Only one sign is removed: "+80" gives 80, while "++80" fails at the second plus and "+" alone
  // is empty.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
    // Checking after each digit also rules out overflow: the value before a step is at most 65535,
    // so the step yields at most 655359.
    if (value > 65535) return std::nullopt;
  }
  return static_cast<std::uint16_t>(value);
}

// A forward cursor over the arguments. It holds a reference, so the vector must outlive it. take()
// requires that done() is false; value() makes that check and returns null at the end.
class Reader {
 public:
  explicit Reader(const std::vector<std::string>& args) : args_(args) {}
  bool done() const { return next_ == args_.size(); }
  const std::string& take() { return args_[next_++]; }
  const std::string* value() { return done() ? nullptr : &take(); }

 private:
  const std::vector<std::string>& args_;
  std::size_t next_ = 0;
};

Parsed read_x_range(Reader& in, PlotterOptions& o) {
  double bounds[2];
  for (double& bound : bounds) {
    // The next argument is taken whatever it looks like, so a negative MIN such as -5 is not
    // mistaken for an option.
    const std::string* text = in.value();
    if (text == nullptr) return fail("--x-range needs MIN MAX");
    const auto number = parse_number(*text);
    if (!number) return fail("invalid x range number");
    bound = *number;
  }
  const auto [min, max] = bounds;
  // !(min < max) refuses equal bounds too. The span needs its own check: -1e308 and 1e308 are both
  // finite, but their difference overflows to infinity.
  if (!std::isfinite(min) || !std::isfinite(max) || !(min < max) || !std::isfinite(max - min)) {
    return fail("--x-range needs finite MIN < MAX with a finite span");
  }
  o.x_range = std::pair{min, max};
  return {};
}

Parsed read_cell_pixels(Reader& in, PlotterOptions& o) {
  const std::string* text = in.value();
  if (text == nullptr) return fail("--cell-pixels needs WxH");
  // Splits at the first x: "8x16" gives 8 and 16, while "8x16x2" fails because "16x2" is not a
  // number.
  const std::size_t x = text->find('x');
  if (x == std::string::npos) return fail("expected WxH");
  const auto width = parse_u16(std::string_view(*text).substr(0, x));
  if (!width) return fail("invalid cell width");
  const auto height = parse_u16(std::string_view(*text).substr(x + 1));
  if (!height) return fail("invalid cell height");
  o.cell_pixels = std::pair{*width, *height};
  return {};
}

Parsed read_backend(Reader& in, PlotterOptions& o) {
  const std::string* name = in.value();
  if (name == nullptr) return fail("--backend needs auto, kitty or sixel");
  if (*name == "auto") o.backend = render::RasterBackend::Auto;
  else if (*name == "kitty") o.backend = render::RasterBackend::Kitty;
  else if (*name == "sixel") o.backend = render::RasterBackend::Sixel;
  else return fail("expected auto, kitty or sixel");
  return {};
}

Parsed read_expression(Reader& in, PlotterOptions& o) {
  const std::string* text = in.value();
  if (text == nullptr) return fail("--expr needs an expression");
  if (text->size() > kMaxExpressionBytes) return fail("Expression exceeds 4096 bytes");
  o.expressions.push_back(*text);
  o.initial_expression = *text;
  return {};
}

}  // namespace

std::expected<PlotterOptions, std::string> parse_plotter_options(const std::vector<std::string>& args) {
  PlotterOptions o;
  Reader in(args);
  while (!in.done()) {
    const std::string& arg = in.take();
    // Starts out as success, so the plain flags need not set it. --help does not stop the loop,
    // and a bad argument after it still fails the parse.
    Parsed step;
    if (arg == "-h" || arg == "--help") o.help = true;
    else if (arg == "--grid") o.grid = true;
    else if (arg == "--headless") o.headless = true;
    else if (arg == "--expr") step = read_expression(in, o);
    else if (arg == "--backend") step = read_backend(in, o);
    else if (arg == "--x-range") step = read_x_range(in, o);
    else if (arg == "--cell-pixels") step = read_cell_pixels(in, o);
    // The argument is shown escaped: it must not reach the terminal as a
    // control sequence, nor make the message invalid UTF-8.
    else step = fail(fmt::format("unknown option: {}", outside_text(arg)));
    if (!step) return std::unexpected(std::move(step.error()));
  }
  return o;
}

}  // namespace vantok::playground::function_plotter
