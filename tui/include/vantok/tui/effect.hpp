#pragma once
// Cell effects as values: what a widget or a theme preset describes. How
// each kind transforms a cell is the visual engine's business.

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <variant>
#include <vector>

#include "vantok/canvas/tui_color.hpp"

namespace vantok::tui {

// The cell an effect transforms and the context of one compositing pass.
struct EffectCell;
struct EffectContext;
using CustomEffectFn = std::function<void(EffectCell&, const EffectContext&)>;

class Effect {
 public:
  struct Fade {
    double from = 0, to = 1;
    friend bool operator==(const Fade&, const Fade&) = default;
  };
  struct Gradient {
    TuiColor from_color{TuiColor::Kind::Black}, to_color{TuiColor::Kind::White};
    std::uint8_t direction = 0;  // 0 horizontal, 1 vertical, 2 diagonal
    bool on_background = false;
    double phase = 0;
    friend bool operator==(const Gradient&, const Gradient&) = default;
  };
  struct Scatter {
    std::uint64_t noise = 0;
    double spread_x = 0, spread_y = 0;
    bool fade_out = false;
    friend bool operator==(const Scatter&, const Scatter&) = default;
  };
  struct Zoom {
    double start_scale = 0;
    std::uint8_t anchor = 4;  // 0..8 on a 3 × 3 grid, 9 the custom point
    double custom_x = 0, custom_y = 0;
    friend bool operator==(const Zoom&, const Zoom&) = default;
  };
  struct Wipe {
    std::uint8_t direction = 0;  // 0..7
    bool reverse = false;
    double softness = 0;
    friend bool operator==(const Wipe&, const Wipe&) = default;
  };
  struct RandomDissolve {
    bool reverse = false;
    std::uint64_t noise = 0;
    friend bool operator==(const RandomDissolve&, const RandomDissolve&) = default;
  };
  struct Wave {
    bool vertical = false;
    double amplitude = 0, wavelength = 0, phase = 0;
    friend bool operator==(const Wave&, const Wave&) = default;
  };
  struct Glitch {
    std::uint64_t noise = 0;
    double intensity = 0;
    friend bool operator==(const Glitch&, const Glitch&) = default;
  };
  struct Scanlines {
    double spacing = 0.5, strength = 0.35, offset = 0;
    friend bool operator==(const Scanlines&, const Scanlines&) = default;
  };
  struct Typewriter {
    bool grouped = false, cursor = false;
    friend bool operator==(const Typewriter&, const Typewriter&) = default;
  };
  struct Decay {
    bool forward = true;
    double strength = 0;
    friend bool operator==(const Decay&, const Decay&) = default;
  };
  struct Shine {
    std::uint8_t direction = 0;  // 0 horizontal, 1 vertical, 2 diagonal
    TuiColor color{TuiColor::Kind::White};
    double width = 0.18;
    friend bool operator==(const Shine&, const Shine&) = default;
  };
  struct Sparkle {
    TuiColor color{TuiColor::Kind::White};
    std::uint64_t noise = 0;
    double density = 0.08;
    friend bool operator==(const Sparkle&, const Sparkle&) = default;
  };
  struct Chain {
    std::vector<Effect> effects;
    friend bool operator==(const Chain&, const Chain&) = default;
  };
  struct Group {
    std::vector<Effect> effects;
    friend bool operator==(const Group&, const Group&) = default;
  };
  struct Stagger {
    std::uint8_t mode = 0;  // 0 rows, 1 columns, 2 both
    double step = 0;
    std::shared_ptr<const Effect> inner;  // never null
    friend bool operator==(const Stagger& a, const Stagger& b) {
      return a.mode == b.mode && a.step == b.step && *a.inner == *b.inner;
    }
  };
  struct Custom {
    std::shared_ptr<const CustomEffectFn> fn;
    // The same function object.
    friend bool operator==(const Custom& a, const Custom& b) { return a.fn == b.fn; }
  };
  using Variant = std::variant<Fade, Gradient, Scatter, Zoom, Wipe, RandomDissolve, Wave, Glitch, Scanlines,
                               Typewriter, Decay, Shine, Sparkle, Chain, Group, Stagger, Custom>;

  template <class T>
    requires std::is_constructible_v<Variant, T>
  Effect(T value) : value_(std::move(value)) {}  // NOLINT: every kind is an effect

  static Effect stagger(std::uint8_t mode, double step, Effect inner) {
    return Stagger{mode, step, std::make_shared<const Effect>(std::move(inner))};
  }
  static Effect custom(CustomEffectFn fn) { return Custom{std::make_shared<const CustomEffectFn>(std::move(fn))}; }

  const Variant& value() const { return value_; }
  std::size_t tag() const { return value_.index(); }
  template <class T>
  const T* get() const { return std::get_if<T>(&value_); }
  // Floating-point fields compare numerically (a NaN is never equal).
  friend bool operator==(const Effect&, const Effect&) = default;

 private:
  Variant value_;
};

// The theme's effect presets, in reference order; `Count` is none, it counts them.
enum class EffectPreset : std::uint8_t { Enter = 0, Exit = 1, Cascade = 2, Dissolve = 3, Shine = 4, Wipe = 5, Count };

}  // namespace vantok::tui
