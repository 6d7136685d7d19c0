// Where the launcher puts its parts at every viewport size.

#include <algorithm>

#include "launcher/screen.hpp"

namespace vantok::playground::launcher {
namespace {

using render::Rect;

// Every card in a row of tabs, the selected one widest, while each other tab
// keeps two columns (its digit and a gap); else a window of four around the
// selected card.
void compact_tabs(ScreenLayout& out, int inner, int m, int th, std::uint8_t selected) {
  const int others = kKindCount - 1;
  const int sw = inner > 53 ? 15 : inner > 39 ? 12 : inner * 171 / 512;
  const int rest = inner - sw;
  if (inner >= 24 && (others == 0 || rest / others >= 2)) {
    int x = m;
    int other = 0;
    for (int k = 0; k < kKindCount; ++k) {
      int w = sw;
      if (k != selected) {
        w = rest / others + (other < rest % others ? 1 : 0);
        ++other;
      }
      out.hits.cards[k] = Rect{u16(x), 2, u16(w), u16(th)};
      x += w;
    }
    return;
  }
  const int shown = std::min<int>(4, kKindCount);
  const int s = std::min(std::max(selected - 2, 0), kKindCount - shown);
  int x = m;
  for (int i = 0; i < shown; ++i) {
    const int w = inner / shown + (i < inner % shown ? 1 : 0);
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
  // The heading and a row per card; two rows per card when they fit, and a
  // gap and the launch row when those fit too.
  if (body >= kKindCount + 1) {
    out.heading = Rect{u16(m), u16(top), u16(lw), 1};
    const int height = body >= 2 * kKindCount + 1 ? 2 : 1;
    const bool launch_row = body >= 2 * kKindCount + 3;
    const int first = launch_row ? top + 2 : top + 1;
    for (int k = 0; k < kKindCount; ++k) out.hits.cards[k] = Rect{u16(m), u16(first + height * k), u16(lw), u16(height)};
    if (launch_row) out.launch_row = Rect{u16(m), u16(top + body - 1), u16(lw), 1};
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
