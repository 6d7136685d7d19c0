// Where the launcher puts its parts at every viewport size.

#include <algorithm>

#include "launcher/screen.hpp"

namespace vantok::playground::launcher {
namespace {

using render::Rect;

void compact_tabs(ScreenLayout& out, int inner, int m, int th, std::uint8_t selected) {
  if (inner >= 24) {
    const int sw = inner > 53 ? 15 : inner > 39 ? 12 : inner * 171 / 512;
    const int rest = inner - sw;
    int x = m;
    int other = 0;
    for (int k = 0; k < kKindCount; ++k) {
      int w = sw;
      if (k != selected) {
        w = rest / 7 + (other < rest % 7 ? 1 : 0);
        ++other;
      }
      out.hits.cards[k] = Rect{u16(x), 2, u16(w), u16(th)};
      x += w;
    }
    return;
  }
  const int s = std::min(std::max(selected - 2, 0), 4);
  int x = m;
  for (int i = 0; i < 4; ++i) {
    const int w = inner / 4 + (i < inner % 4 ? 1 : 0);
    out.hits.cards[s + i] = Rect{u16(x), 2, u16(w), u16(th)};
    x += w;
  }
}

void wide_list(ScreenLayout& out, int w, std::uint8_t selected) {
  const int inner = w >= 82 ? w - 2 : w;
  const int m = w >= 82 ? 1 : 0;
  const int gap = w >= 104 ? 1 : 0;
  const int lw = std::min({std::max(inner * 34 / 100, 30), 36, std::max(inner - 25 - gap, 0)});
  const int top = out.top;
  const int body = out.body;
  out.hits.preview = Rect{u16(m + lw + 1 + gap), u16(top), u16(inner - (gap + lw + 1)), u16(body)};
  if (body >= 9) {
    out.heading = Rect{u16(m), u16(top), u16(lw), 1};
    const int height = body >= 17 ? 2 : 1;
    const int first = body > 18 ? top + 2 : top + 1;
    for (int k = 0; k < kKindCount; ++k) out.hits.cards[k] = Rect{u16(m), u16(first + height * k), u16(lw), u16(height)};
    if (body > 18) out.launch_row = Rect{u16(m), u16(top + body - 1), u16(lw), 1};
    return;
  }
  if (body < 1) return;
  const int s = std::min(std::max(selected - body / 2, 0), kKindCount - body);
  for (int k = 0; k < body; ++k) out.hits.cards[s + k] = Rect{u16(m), u16(top + k), u16(lw), 1};
}

}  // namespace

ScreenLayout compute_layout(std::uint16_t width, std::uint16_t height, std::uint8_t selected) {
  ScreenLayout out;
  const int w = width;
  const int h = height;
  if (w == 0 || h == 0) return out;
  if (w < 10 || h < 4) {
    out.tiny = true;
    return out;
  }
  out.compact = w < 76 || h < 10;
  out.tall = !out.compact && h >= 16;
  out.top = static_cast<std::uint16_t>(2 + (out.tall ? 1 : 0));
  out.footer = h >= 4 + (out.tall ? 1 : 0);
  out.body = u16(h - out.top - (out.footer ? 1 : 0));
  const int bw = std::min(w >= 52 ? 15 : 10, w / 2);
  out.hits.tour_toggle = Rect{u16(w > 49 ? w - bw - 1 : w - bw), 0, u16(bw), 1};
  if (out.compact) {
    const int m = w > 49 ? 1 : 0;
    const int inner = w - 2 * m;
    const int body = out.body;
    const int th = body >= 6 ? 2 : body >= 2 ? 1 : 0;
    if (body >= 2) compact_tabs(out, inner, m, th, selected);
    const int b = body - th;
    if (b >= 3) out.hits.preview = Rect{u16(m), u16(2 + th), u16(inner), u16(b)};
    return out;
  }
  wide_list(out, w, selected);
  return out;
}

}  // namespace vantok::playground::launcher
