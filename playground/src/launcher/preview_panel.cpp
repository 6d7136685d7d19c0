// The framed live preview of the selected experience: frame, labels, tour
// countdown, the scene or the cross-fade, tagline and Space hint.

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

#include "launcher/fx/effects.hpp"
#include "launcher/screen.hpp"

namespace vantok::playground::launcher {
namespace {

using namespace palette;
using render::Chunk;

constexpr PackedColor kSceneBackground = pack_rgb(8, 11, 19);
constexpr PackedColor kPillBase = pack_rgb(12, 17, 29);

// Returns before the u16 conversions when the width is not positive or the origin is negative, so
// such a run simply draws nothing.
void fill(Chunk& chunk, int x, int y, int w, PackedColor bg) {
  if (w <= 0 || x < 0 || y < 0) return;
  chunk.fill(u16(x), u16(y), u16(w), 1, U' ', cell_style(kText, bg));
}

// The result views the caller's own characters, so it must not outlive them. Text without the
// prefix comes back whole.
std::string_view strip_prefix(std::string_view text, std::string_view prefix) {
  return text.starts_with(prefix) ? text.substr(prefix.size()) : text;
}

// The panel's outer box in the chunk's cells; the scene fills its inside.
struct PreviewBox {
  int x0, y0, w, h;
  // The frame takes one cell on each side. Both inner sizes are positive only because
  // draw_preview_panel turns away boxes under 6 × 3.
  int inner_w() const { return w - 2; }
  int inner_h() const { return h - 2; }
};

// The rounded frame, its colour running round from the primary accent to the
// secondary, brighter while it pulses or the pointer is over it.
void draw_preview_border(Chunk& chunk, const PreviewBox& box, Accents accents, float pulse, bool hover) {
  const auto [x0, y0, w, h] = box;
  const PackedColor a = accents.primary;
  const PackedColor b = accents.secondary;
  // s is how far the rule colour moves towards the accents: 0.52 at rest, 0.66 under the pointer,
  // 0.82 at a pulse of 1 and 0.96 with both. e then lightens the result, on a pulse only.
  const float s = std::clamp(0.52f + 0.3f * pulse + (hover ? 0.14f : 0.0f), 0.0f, 1.0f);
  const float e = std::clamp(0.16f * pulse, 0.0f, 1.0f);
  const auto frame_colour = [&](float t) { return lighten(lerp_rgb(kRule, lerp_rgb(a, b, t), s), e); };
  const auto frame = [&](int x, int y, std::string_view glyph, float t) {
    put(chunk, x, y, glyph, cell_style(frame_colour(t), kScreen));
  };
  // t places a cell between the primary accent (0) and the secondary (1). The left corners get 0
  // and 0.25, the right ones 1 and 0.75, so the colour changes gradually round the frame.
  frame(x0, y0, "╭", 0.0f);
  frame(x0 + w - 1, y0, "╮", 1.0f);
  frame(x0, y0 + h - 1, "╰", 0.25f);
  frame(x0 + w - 1, y0 + h - 1, "╯", 0.75f);
  // Only the top edge is drawn here. The bottom one between the corners belongs to
  // draw_preview_tour_bar, which paints all its cells.
  for (int i = 1; i <= w - 2; ++i) frame(x0 + i, y0, "─", static_cast<float>(i) / static_cast<float>(w - 1));
  for (int j = 1; j <= h - 2; ++j) {
    // The left side climbs from 0 towards 0.35 while the right falls from 1 towards 0.65. With h =
    // 11, row j = 5 gets 0.175 on the left and 0.825 on the right.
    const float t = 0.35f * static_cast<float>(j) / static_cast<float>(h - 1);
    frame(x0, y0 + j, "│", t);
    frame(x0 + w - 1, y0 + j, "│", 1.0f - t);
  }
}

// The top edge: the experience's icon, title and variant name, and a dot per
// variant at the right when there is room.
void draw_preview_title(Chunk& chunk, const PreviewBox& box, const LauncherApp& app, Accents accents) {
  const auto [x0, y0, w, h] = box;
  // A panel narrower than 12 cells keeps its plain top edge.
  if (w - 4 <= 7) return;
  const PackedColor a = accents.primary;
  const PackedColor b = accents.secondary;
  const std::uint8_t kind = app.selected;
  const Card& entry = catalog_entry(kind);
  const int count = static_cast<int>(entry.variant_count());
  // The modulo keeps the lit dot among those drawn even when the stored variant number is past the
  // count.
  const int v = static_cast<int>(app.cards[kind].variant % entry.variant_count());
  const bool dots = w - 4 >= 28;
  if (dots) {
    // Dots stand on every second column with a blank on either side. With w = 40 and three
    // variants the first blank is at x0 + 31, the dots at x0 + 32, 34 and 36.
    put(chunk, x0 + w - 3 - 2 * count, y0, " ", cell_style(kText, kScreen));
    for (int i = 0; i < count; ++i) {
      const int x = x0 + w - 2 - 2 * count + 2 * i;
      put(chunk, x, y0, i == v ? "●" : "○", cell_style(i == v ? lighten(a, 0.25f) : kDim, kScreen));
      put(chunk, x + 1, y0, " ", cell_style(kText, kScreen));
    }
  }
  // Cells the label may use from x0 + 2 on, after the dots have taken theirs. For w = 40 and three
  // variants that is 36 - 8 = 28, ending one cell before the blank that precedes the dots.
  const int avail = w - 4 - (dots ? 2 * count + 2 : 1);
  const std::string label = fmt::format(" {} {} ", entry.icon, entry.title);
  const int lw = width_of(label);
  // When icon and title do not fit together, the title is cut to the room left, and both the icon
  // and the variant name are dropped.
  if (lw > avail) {
    put(chunk, x0 + 2, y0, fit_label(fmt::format(" {} ", entry.title), static_cast<std::size_t>(std::max(avail, 0))),
        cell_style(kText, kScreen, true));
    return;
  }
  fill(chunk, x0 + 2, y0, lw, kScreen);
  // The columns repeat the layout measured in label, a blank, the icon, a blank and the title, and
  // count on an icon one cell wide.
  put(chunk, x0 + 3, y0, entry.icon, cell_style(a, kScreen, true));
  put(chunk, x0 + 5, y0, entry.title, cell_style(kText, kScreen, true));
  const std::string_view name = variant_name(kind, app.cards[kind].variant);
  // The separator takes two cells and the closing blank one, hence the 3 taken off for the name.
  // With avail = 28 and lw = 12 the name may fill 13 cells, x0 + 16 to x0 + 28.
  if (avail - lw > 5 && !name.empty()) {
    put(chunk, x0 + 2 + lw, y0, "· ", cell_style(kDim, kScreen));
    const std::string cut = fit_label(name, static_cast<std::size_t>(avail - lw - 3));
    put(chunk, x0 + lw + 4, y0, cut, cell_style(lerp_rgb(a, b, 0.45f), kScreen));
    const int after = x0 + lw + 4 + width_of(cut);
    if (after < x0 + box.inner_w()) put(chunk, after, y0, " ", cell_style(kText, kScreen));
  }
}

// The bottom edge: during the tour its progress bar and countdown, else a
// rule and how to start the tour.
void draw_preview_tour_bar(Chunk& chunk, const PreviewBox& box, const LauncherApp& app, Accents accents,
                           float pulse) {
  const auto [x0, y0, w, h] = box;
  const PackedColor a = accents.primary;
  const PackedColor b = accents.secondary;
  const int n = w - 2;
  const int yb = y0 + h - 1;
  std::string label;
  if (app.tour_on) {
    const double remaining = std::clamp(kTourInterval - app.tour_timer, 0.0, kTourInterval);
    // The label needs 26 inner cells to be made at all, and below it must also leave more than six
    // cells besides itself. Otherwise the bar gets the whole edge.
    if (n >= 26) label = fmt::format(" ✦ NEXT {:.1f}s ", remaining);
    const int lw = width_of(label);
    const bool shown = !label.empty() && lw + 6 < n;
    if (!shown) label.clear();
    // The bar stops right where the label begins. With n = 40 and a label of 13 cells it has 26
    // cells, x0 + 1 to x0 + 26, and the label starts at x0 + 27.
    const int bar = shown ? n - lw - 1 : n;
    const int filled = static_cast<int>(std::round(bar * std::clamp(app.tour_timer / kTourInterval, 0.0, 1.0)));
    const int lit = std::min(filled, bar);
    // Runs over the whole edge and not just the bar, so the cell to the right of the label also
    // gets its rule.
    for (int i = 0; i < n; ++i) {
      if (i < lit) {
        // The last lit cell is a half-length tip while the bar is still growing. At half time a
        // bar of 26 cells has 13 lit: 12 heavy ones and the tip. A full bar has no tip.
        if (i == lit - 1 && filled < bar) {
          put(chunk, x0 + 1 + i, yb, "╸", cell_style(lighten(a, 0.55f), kScreen));
        } else {
          const PackedColor c = color_wave(static_cast<float>(i) / static_cast<float>(std::max(bar, 1)), 1.2 * app.time, a, b);
          put(chunk, x0 + 1 + i, yb, "━", cell_style(c, kScreen));
        }
      } else {
        put(chunk, x0 + 1 + i, yb, "─", cell_style(kRule, kScreen));
      }
    }
  } else {
    const float k = std::clamp(0.36f + 0.3f * pulse, 0.0f, 1.0f);
    for (int i = 0; i < n; ++i) {
      const PackedColor c = lerp_rgb(kRule, lerp_rgb(a, b, static_cast<float>(i) / static_cast<float>(n)), k);
      put(chunk, x0 + 1 + i, yb, "─", cell_style(c, kScreen));
    }
    // The label is 15 cells wide, so this width test is the stricter one: the check below would
    // already let it through at n = 22.
    if (n > 27) label = " [a] AUTO-TOUR ";
    if (width_of(label) + 6 >= n) label.clear();
  }
  if (!label.empty()) {
    // Written after the loops because they paint every cell of the edge, including those under the
    // label. One cell of rule stays between label and corner.
    put(chunk, x0 + w - 2 - width_of(label), yb, label, cell_style(app.tour_on ? a : kMuted, kScreen));
  }
}

// The selected experience's scene inside the frame, or the cross-fade from
// the last one while it runs.
render::RenderResult<void> draw_preview_scene(Chunk& chunk, const PreviewBox& box, LauncherApp& app) {
  const int inner_w = box.inner_w();
  const int inner_h = box.inner_h();
  const std::uint8_t kind = app.selected;
  const std::size_t pw = static_cast<std::size_t>(inner_w);
  // Each cell row carries two pixel rows: an inside of 40 × 12 cells is rendered as 40 × 24
  // pixels.
  const std::size_t ph = 2 * static_cast<std::size_t>(inner_h);
  LauncherFrames& frames = app.frames;
  const PixelBuffer* image = &frames.scene;
  if (app.transition.running()) {
    // The modulo keeps both kinds valid as indexes into the cards and KIND_ACCENTS.
    const std::uint8_t from = app.transition.from % kKindCount;
    const std::uint8_t to = app.transition.to % kKindCount;
    // Both scenes are rendered anew for each frame of the fade, at the same size and time, so both
    // keep moving while they blend. They need separate buffers because blend_transition reads the
    // two together.
    render_scene_preview(app.previews, static_cast<ExperienceKind>(from), pw, ph, app.time, app.cards[from], frames.outgoing);
    render_scene_preview(app.previews, static_cast<ExperienceKind>(to), pw, ph, app.time, app.cards[to], frames.incoming);
    blend_transition(frames.outgoing, frames.incoming, pw, ph, app.transition.progress, KIND_ACCENTS[to].primary, frames.blend);
    image = &frames.blend;
  } else {
    render_scene_preview(app.previews, static_cast<ExperienceKind>(kind), pw, ph, app.time, app.cards[kind], frames.scene);
  }
  const render::Rect area = chunk.area();
  // The box is relative to the chunk, while this rectangle includes the chunk's own origin. The
  // extra 1 steps over the frame.
  auto inner = chunk.from_area(render::Rect{u16(area.x + box.x0 + 1), u16(area.y + box.y0 + 1), u16(inner_w), u16(inner_h)});
  if (!inner) return std::unexpected(inner.error());
  return draw_pixels(*inner, frames.preview_canvas, *image, pw, ph, kSceneBackground);
}

// The last inner row of a roomy panel: the scene's tagline in a pill at the
// left, what Space does at the right.
void draw_preview_tagline(Chunk& chunk, const PreviewBox& box, const LauncherApp& app, PackedColor a) {
  const auto [x0, y0, w, h] = box;
  const int inner_w = box.inner_w();
  if (box.inner_h() < 6 || inner_w < 20) return;
  const std::uint8_t kind = app.selected;
  const int yt = y0 + h - 2;
  // First free column after the pill. It stays at the left margin when no tagline is drawn, and
  // the hint below is placed against it.
  int end = x0 + 2;
  const std::optional<std::string_view> line = tagline(kind, app.time, app.cards[kind]);
  if (line && !line->empty()) {
    std::string_view text = *line;
    std::string_view marker = "✦";
    // A mark at the head of the tagline is taken off the text because the marker is drawn in its
    // own column, in the accent colour.
    if (text.starts_with("✦ ")) {
      text = strip_prefix(text, "✦ ");
    } else if (text.starts_with("~ ")) {
      text = strip_prefix(text, "~ ");
      marker = "~";
    }
    const std::string cut = fit_label(text, static_cast<std::size_t>(inner_w - 6));
    const int tw = width_of(cut);
    // The pill is the text plus four cells: blank, marker, blank, text, blank. A text of 10 cells
    // covers x0 + 2 to x0 + 15 and sets end to x0 + 16.
    if (x0 + tw + 6 < x0 + 1 + inner_w) {
      const PackedColor pill = lerp_rgb(kPillBase, a, 0.12f);
      fill(chunk, x0 + 2, yt, tw + 4, pill);
      put(chunk, x0 + 3, yt, marker, cell_style(a, pill, true));
      put(chunk, x0 + 5, yt, cut, cell_style(kText, pill));
      end = x0 + tw + 6;
    }
  }
  std::string_view hint = catalog_entry(kind).hint;
  // The key is drawn separately, so its name is cut from the hint. A hint that begins with "Space
  // " but has a colon further on is kept whole.
  if (hint.starts_with("Space: ")) {
    hint.remove_prefix(7);
  } else if (hint.find(':') == std::string_view::npos && hint.starts_with("Space ")) {
    hint.remove_prefix(6);
  }
  // Counted back from the right edge. With 60 inner cells and a hint of 10, ev is x0 + 46: the box
  // covers x0 + 42 to x0 + 59, "Space" starts at x0 + 43 and the hint at x0 + 49.
  const int ev = x0 + 1 + inner_w - width_of(hint) - 5;
  const int box_x = ev - 4;
  // The hint gives way to the tagline: it is left out unless at least two free columns remain
  // between the two boxes.
  if (end + 1 < box_x && x0 + 1 < box_x) {
    fill(chunk, box_x, yt, width_of(hint) + 8, kPillBase);
    put(chunk, ev - 3, yt, "Space", cell_style(a, kPillBase, true));
    put(chunk, ev + 3, yt, hint, cell_style(kSoft, kPillBase));
  }
}

}  // namespace

// The order matters: title and tour bar write over the frame's edges, and the tagline goes over
// the scene's last row, so it has to follow the scene. A failure in the scene is returned at once,
// with the frame already drawn and the tagline not.
render::RenderResult<void> draw_preview_panel(LauncherApp& app, const render::Rect& rect, Accents accents, Chunk& chunk) {
  const PreviewBox box{rect.x, rect.y, rect.width, rect.height};
  // Too small a panel counts as success with nothing drawn. The limit also keeps the divisors w -
  // 1, h - 1 and w - 2 in the helpers above zero.
  if (box.w < 6 || box.h < 3) return {};
  const float pulse = pulse_envelope(app);
  draw_preview_border(chunk, box, accents, pulse, app.preview_hover);
  draw_preview_title(chunk, box, app, accents);
  draw_preview_tour_bar(chunk, box, app, accents, pulse);
  if (auto drawn = draw_preview_scene(chunk, box, app); !drawn) return drawn;
  draw_preview_tagline(chunk, box, app, accents.primary);
  return {};
}

}  // namespace vantok::playground::launcher
