/*
 * Reduces the dots of one canvas cell to a single character with at most a foreground and a
 * background colour. encode_cell chooses the rule by paint mode: braille and quadrant cells share
 * one path and differ in slot count and glyph mapping, while half blocks use a fixed chain of
 * cases. On the shared path a mask with bit i for slot i is built first, from occupancy or from
 * colour clusters, and then mapped to a glyph. Nothing is kept between calls.
 */
#include "vantok/canvas/encoder.hpp"

#include <array>
#include <span>

#include "vantok/canvas/braille.hpp"
#include "vantok/canvas/color.hpp"

namespace vantok::canvas {
namespace {

using render::ColorPair;
using render::Stylized;
using render::Symbol;
using OptColor = std::optional<Color>;

// With both colours absent the style gets no ColorPair at all, which differs from a pair holding
// two empty colours.
Stylized glyph(char32_t c, OptColor fg, OptColor bg) {
  Stylized out{Symbol::scalar(c), {}};
  if (fg || bg) out.style.colors = ColorPair{fg, bg};
  return out;
}

// Braille dot bit of each slot. Slots count from the bottom-left dot, rows
// of the glyph from the top.
constexpr std::array<unsigned, 8> kBrailleBit = [] {
  std::array<unsigned, 8> bits{};
  for (std::size_t slot = 0; slot < bits.size(); ++slot) {
    // Turns the upward slot count into downward glyph rows: slot 0 becomes column 0, row 3, and
    // slot 6 becomes column 0, row 0.
    const BrailleDot dot{static_cast<int>(slot % 2), 3 - static_cast<int>(slot / 2)};
    for (std::size_t k = 0; k < kBrailleDots.size(); ++k) {
      if (kBrailleDots[k].column == dot.column && kBrailleDots[k].row == dot.row) bits[slot] = 1u << k;
    }
  }
  return bits;
}();

// Indexed by slot mask: bit 0 is bottom left, bit 1 bottom right, bit 2 top left, bit 3 top right.
// Mask 9 (bits 0 and 3) gives U+259E, the rising diagonal.
constexpr std::array<char32_t, 16> kQuadrantGlyph = {
    U' ',     U'\u2596', U'\u2597', U'\u2584', U'\u2598', U'\u258C', U'\u259A', U'\u2599',
    U'\u259D', U'\u259E', U'\u2590', U'\u259F', U'\u2580', U'\u259B', U'\u259C', U'\u2588',
};

// How a cell of n slots maps slot bits to a glyph.
struct Shape {
  std::size_t slots;
  char32_t (*glyph_of)(unsigned slot_mask);
};

char32_t braille_glyph(unsigned slot_mask) {
  unsigned bits = 0;
  for (std::size_t i = 0; i < 8; ++i) {
    if (slot_mask & (1u << i)) bits |= kBrailleBit[i];
  }
  return kBrailleBase + bits;
}

char32_t quadrant_glyph(unsigned slot_mask) { return kQuadrantGlyph[slot_mask & 0xF]; }

struct Split {
  ResolvedColor fg;
  ResolvedColor bg;
};

// Two-means clustering seeded with the most distant pair; absent when every
// pair is at distance 0.
std::optional<Split> cluster(std::span<const ResolvedColor> colors) {
  std::uint32_t best = 0;
  std::size_t bi = 0, bj = 0;
  for (std::size_t i = 0; i < colors.size(); ++i) {
    for (std::size_t j = i + 1; j < colors.size(); ++j) {
      const auto d = color_distance(colors[i], colors[j]);
      // Strictly greater, so the first pair in index order wins a tie and the seeds do not depend
      // on anything but dot order.
      if (d > best) {
        best = d;
        bi = i;
        bj = j;
      }
    }
  }
  if (best == 0) return std::nullopt;

  ResolvedColor a = colors[bi];
  ResolvedColor b = colors[bj];
  for (int round = 0; round < 4; ++round) {
    // Eight places fit the largest cell, so the span passed in must not hold more colours than
    // that.
    std::array<ResolvedColor, 8> group_a, group_b;
    std::size_t na = 0, nb = 0;
    for (const ResolvedColor& c : colors) {
      if (color_distance(c, b) <= color_distance(c, a)) {
        group_b[nb++] = c;
      } else {
        group_a[na++] = c;
      }
    }
    // summary_color has no value for an empty group, so a group that lost its members keeps its
    // old centre instead of being dereferenced.
    const Color next_a = na ? *summary_color(std::span<const ResolvedColor>(group_a.data(), na)) : a.color;
    const Color next_b = nb ? *summary_color(std::span<const ResolvedColor>(group_b.data(), nb)) : b.color;
    const bool settled = next_a == a.color && next_b == b.color;
    a = ResolvedColor(next_a);
    b = ResolvedColor(next_b);
    if (settled) break;
  }
  // On equal brightness b becomes the foreground.
  if (brightness(a) > brightness(b)) return Split{a, b};
  return Split{b, a};
}

// The shared rule of braille and quadrant cells.
Stylized encode_clustered(const Shape& shape, const DotSlots& dots, OptColor background) {
  const std::span<const Dot> used(dots.data(), shape.slots);
  unsigned occupied = 0;
  bool all_colored = true;
  std::array<ResolvedColor, 8> colors;
  for (std::size_t i = 0; i < used.size(); ++i) {
    if (used[i].is_empty()) {
      all_colored = false;
      continue;
    }
    occupied |= 1u << i;
    if (used[i].is_colored()) {
      colors[i] = ResolvedColor(used[i].color());
    } else {
      all_colored = false;
    }
  }
  if (occupied == 0) return glyph(U' ', std::nullopt, background);
  // One empty or plain dot is enough to skip clustering: the occupied dots then share one summary
  // colour over the canvas background.
  if (!all_colored) return glyph(shape.glyph_of(occupied), summary_color(used), background);

  const std::span<const ResolvedColor> all(colors.data(), shape.slots);
  const unsigned full = (1u << shape.slots) - 1;
  // Also covers the cell whose dots are all equal.
  const auto split = cluster(all);
  if (!split) {
    const OptColor summary = summary_color(all);
    return glyph(shape.glyph_of(full), summary, summary);
  }
  unsigned lit = 0;
  for (std::size_t i = 0; i < all.size(); ++i) {
    // Dots are assigned afresh to the final centres, which may have moved since the last grouping
    // in cluster. A tie lights the dot.
    if (color_distance(all[i], split->fg) <= color_distance(all[i], split->bg)) lit |= 1u << i;
  }
  return glyph(shape.glyph_of(lit), split->fg.color, split->bg.color);
}

Stylized encode_half_block(const Dot& bottom, const Dot& top, OptColor background) {
  const auto color_of = [](const Dot& d) { return d.is_colored() ? OptColor(d.color()) : std::nullopt; };
  if (bottom.is_empty() && top.is_empty()) return glyph(U' ', std::nullopt, background);
  if (bottom.is_empty()) return glyph(U'\u2580', color_of(top), background);
  if (top.is_empty()) return glyph(U'\u2584', color_of(bottom), background);
  if (!bottom.is_colored() && !top.is_colored()) return glyph(U'\u2588', std::nullopt, background);
  // The plain half is drawn as the glyph with no foreground set, which leaves the background free
  // to carry the other half's colour.
  if (!bottom.is_colored()) return glyph(U'\u2584', std::nullopt, top.color());
  if (!top.is_colored()) return glyph(U'\u2580', std::nullopt, bottom.color());
  // The background takes the colour too: some terminals draw the block glyph a
  // little short of the cell, and the gap would show the default background.
  if (bottom.color() == top.color()) return glyph(U'\u2588', top.color(), top.color());
  return glyph(U'\u2580', top.color(), bottom.color());
}

}  // namespace

Stylized encode_cell(PaintMode mode, const DotSlots& dots, OptColor background) {
  switch (mode) {
    case PaintMode::Braille: return encode_clustered({8, braille_glyph}, dots, background);
    case PaintMode::Quadrant: return encode_clustered({4, quadrant_glyph}, dots, background);
    case PaintMode::HalfBlock: return encode_half_block(dots[0], dots[1], background);
  }
  return glyph(U' ', std::nullopt, background);
}

}  // namespace vantok::canvas
