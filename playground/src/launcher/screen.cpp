// The launcher screen, drawn from scratch every frame.

#include "launcher/screen.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <fmt/format.h>

#include "launcher/fx/effects.hpp"

namespace vantok::playground::launcher {
namespace {

using namespace palette;
using render::Chunk;
using render::Rect;

constexpr PackedColor kSelectedBase = pack_rgb(15, 21, 35);

// Negative places are refused here because u16 would clamp them to 0 and paint the box at the
// chunk's edge instead.
void fill(Chunk& chunk, int x, int y, int w, int h, PackedColor fg, PackedColor bg) {
  if (w <= 0 || h <= 0 || x < 0 || y < 0) return;
  chunk.fill(u16(x), u16(y), u16(w), u16(h), U' ', cell_style(fg, bg));
}

// What the drawing functions of one frame share. It holds references, so it must not outlive the
// draw call that builds it.
struct Frame {
  LauncherApp& app;
  Chunk& chunk;
  const ScreenLayout& layout;
  Accents accents;
  float pulse;  // P
  float wave;
  int w;
  int h;
};

// Support 1 is the level the header calls Unicode mode; level 0 raises no warning.
bool warns(const LauncherApp& app, std::uint8_t kind) { return card_experience(kind).needs_images() && app.support == 1; }

// Four pixel rows fill the header's two text rows, two per cell. The sub-chunk is asked for in
// absolute coordinates, hence the chunk's own origin in x and y.
render::RenderResult<void> draw_logo(Frame& f, int x, int lw_logo) {
  LauncherFrames& frames = f.app.frames;
  logo_shader(static_cast<std::size_t>(lw_logo), 4, f.app.time, f.accents.primary, f.accents.secondary, frames.logo);
  const Rect area = f.chunk.area();
  auto logo = f.chunk.from_area(Rect{u16(area.x + x), area.y, u16(lw_logo), 2});
  if (!logo) return std::unexpected(logo.error());
  return draw_pixels(*logo, frames.header_canvas, frames.logo, static_cast<std::size_t>(lw_logo), 4, kBand);
}

// Lays out the band from both ends: logo and title from the left, the mode badge at its place from
// the layout, the command pill in the second row, and the subtitle in what the pill leaves. tx is
// the column where title and subtitle start. Only the logo can fail, and its error ends the frame.
render::RenderResult<void> draw_header(Frame& f) {
  const int w = f.w;
  const PackedColor a = f.accents.primary;
  const PackedColor b = f.accents.secondary;
  fill(f.chunk, 0, 0, w, 2, kText, kBand);
  int tx = 0;
  if (w >= 42) {
    const int lw_logo = w > 87 ? 8 : w > 63 ? 6 : 4;
    const int lx = w > 49 ? 1 : 0;
    if (auto drawn = draw_logo(f, lx, lw_logo); !drawn) return drawn;
    tx = lx + lw_logo + 2;
  }
  const Rect badge = f.layout.hits.tour_toggle;
  // One column stays free before the badge. The full title needs 17 columns and the short one 6;
  // with less room the title is empty and the loop below draws nothing.
  const int room = badge.x - tx - 1;
  const std::string_view title = room >= 17 ? "VANTOK PLAYGROUND" : room >= 6 ? "VANTOK" : "";
  const double time = f.app.time;
  // Stepping by bytes works because the titles are plain ASCII, one column per byte.
  for (std::size_t k = 0; k < title.size(); ++k) {
    const PackedColor c = lerp_rgb(color_wave(static_cast<float>(k) / static_cast<float>(title.size()), 0.9 * time, a, b),
                                   kText, 0.32f);
    put(f.chunk, tx + static_cast<int>(k), 0, title.substr(k, 1), cell_style(c, kBand, true));
  }
  if (badge.width >= 8 && tx + 4 < badge.x) {
    PackedColor bg, symbol, label;
    std::string_view text;
    if (f.app.tour_on) {
      const float d = 0.5f * std::sin(3.2f * static_cast<float>(time)) + 0.5f;
      bg = lerp_rgb(kBand, a, 0.22f + 0.08f * d);
      symbol = lighten(a, 0.35f + 0.35f * d);
      label = lerp_rgb(kText, a, 0.22f);
      text = badge.width >= 15 ? "✦ AUTO-TOUR" : "✦ TOUR";
    } else {
      bg = lerp_rgb(kBand, b, 0.18f);
      symbol = lerp_rgb(a, b, 0.4f);
      label = kSoft;
      text = badge.width >= 15 ? "● INTERACTIVE" : "● LIVE";
    }
    fill(f.chunk, badge.x, badge.y, badge.width, 1, kText, bg);
    const int tw = width_of(text);
    const int x = tw > badge.width ? badge.x : badge.x + (badge.width - tw) / 2;
    // The text splits at its first space: the symbol takes one column, and the label, still with
    // its leading space, follows at x + 1 in its own colour.
    const std::size_t first = text.find(' ');
    put(f.chunk, x, 0, text.substr(0, first), cell_style(symbol, bg, true));
    put(f.chunk, x + 1, 0, text.substr(first), cell_style(label, bg, true));
  }
  const int edge = w > 49 ? 1 : 0;
  // From 76 columns on, the pill leaves at least 22 columns after tx for the subtitle and is never
  // wider than 48; below that it may take nearly the whole row.
  const int room2 = w < 76 ? w - (tx + edge + 2) : std::min(w - (tx + 22), 48);
  int px = w - edge;
  if (room2 >= 12) {
    const LaunchPlan plan = launch_plan(f.app.selected, f.app.cards[f.app.selected].variant);
    // The 4 columns are the pill's padding: a blank, the dollar sign, a blank before the command
    // and one after it.
    const std::string s = fit_label(plan.command_line, static_cast<std::size_t>(room2 - 4));
    const int pw = width_of(s) + 4;
    px = f.layout.compact ? tx : w - edge - pw;
    if (px + pw <= w) {
      const PackedColor pill = lerp_rgb(pack_rgb(18, 25, 40), a, 0.08f);
      fill(f.chunk, px, 1, pw, 1, kText, pill);
      put(f.chunk, px + 1, 1, "$", cell_style(a, pill, true));
      put(f.chunk, px + 3, 1, s, cell_style(kText, pill));
    }
  }
  // Without a pill px is still the right edge, so the subtitle can use the whole row. Its text
  // starts at tx + 2 and stops two columns short of px.
  if (!f.layout.compact && px - (tx + 2) > 9) {
    static constexpr std::array<std::string_view, 4> kSubtitles{
        "Interactive Terminal Graphics Studio", "Terminal UI, 3D & Overlay · Unicode mode",
        "Terminal UI, 3D & Overlay · Sixel ready", "Terminal UI, 3D & Overlay · Kitty ready"};
    put(f.chunk, tx, 1, "●", cell_style(lerp_rgb(a, b, 0.4f), kBand));
    put(f.chunk, tx + 2, 1, fit_label(kSubtitles[std::min<std::uint8_t>(f.app.support, 3)], static_cast<std::size_t>(px - tx - 4)),
        cell_style(kMuted, kBand));
  }
  if (f.layout.tall) {
    for (int i = 0; i < w; ++i) {
      const float x = static_cast<float>(i) / static_cast<float>(w);
      const PackedColor c = color_wave(x, 0.7 * time, a, b);
      // The rule is brightest in the middle and fades to both sides: strength 0.55 at x = 0.5,
      // down to about 0.165 at x = 0.
      const float k = (1.0f - std::min(std::abs(x - 0.5f) * 1.4f, 0.72f)) * 0.55f;
      put(f.chunk, i, 2, "─", cell_style(lerp_rgb(kScreen, c, k), kScreen));
    }
  }
  return {};
}

// Draws the compact screen's replacement for the cards: one tab per kind, with an underline where
// the layout gives the tab a second row.
void draw_tabs(Frame& f) {
  for (std::uint8_t k = 0; k < kKindCount; ++k) {
    const Rect r = f.layout.hits.cards[k];
    // Besides hiding tabs too narrow for a label, this keeps the divisor r.width - 1 of the
    // underline gradient above zero.
    if (r.is_empty() || r.width <= 1) continue;
    const Card& entry = catalog_entry(k);
    const Accents own = KIND_ACCENTS[k];
    const bool selected = k == f.app.selected;
    const bool hovered = k == f.app.hovered;
    const PackedColor bg = selected ? lerp_rgb(kSelectedBase, own.primary, 0.2f + 0.05f * f.wave) : hovered ? kHover : kBand;
    fill(f.chunk, r.x, r.y, r.width, 1, kText, bg);
    const std::string digit = std::to_string(k + 1);
    const std::array<std::string, 3> labels{fmt::format("{} {} {}", digit, entry.icon, entry.short_name),
                                            fmt::format("{} {}", digit, entry.icon), digit};
    // Labels run from longest to shortest and the first that leaves a column free is drawn; a tab
    // too narrow even for the digit shows only its background.
    for (const std::string& label : labels) {
      const int lw = width_of(label);
      if (lw > r.width - 1) continue;
      const render::Style style = selected ? cell_style(kText, bg, true) : cell_style(hovered ? kSoft : kMuted, bg);
      put(f.chunk, r.x + (r.width - lw) / 2, r.y, label, style);
      break;
    }
    if (r.height == 2) {
      for (int j = 0; j < r.width; ++j) {
        if (selected) {
          const PackedColor c = lerp_rgb(own.primary, own.secondary, static_cast<float>(j) / static_cast<float>(r.width - 1));
          put(f.chunk, r.x + j, r.y + 1, "━", cell_style(c, kScreen));
        } else {
          put(f.chunk, r.x + j, r.y + 1, "─", cell_style(hovered ? kDim : kRule, kScreen));
        }
      }
    }
  }
}

void draw_heading(Frame& f) {
  const Rect r = f.layout.heading;
  if (r.is_empty()) return;
  put(f.chunk, r.x + 1, r.y, "EXPERIENCES", cell_style(kDim, kScreen, true));
  const std::string counter = fmt::format("{}/8", f.app.selected + 1);
  const int cw = width_of(counter);
  // The heading takes columns 1 to 11. A three-column counter such as 3/8 needs a width of at
  // least 18, where it starts at column 14 and so keeps clear of the heading.
  if (cw + 14 < r.width) put(f.chunk, r.x + r.width - 1 - cw, r.y, counter, cell_style(f.accents.primary, kScreen));
  // The rule needs a row of its own, so it is left out when the first card begins directly below
  // the heading.
  if (r.width > 2 && f.layout.hits.cards[0].y >= r.y + 2) {
    for (int i = 0; i <= r.width - 3; ++i) {
      // The colour runs from kRule at the left towards kScreen, so the line fades into the
      // background at its right end.
      const float t = std::min(static_cast<float>(i) / static_cast<float>(std::max(r.width - 2, 1)), 1.0f);
      const PackedColor c = pack_rgb(channel_byte(44 - 35 * t), channel_byte(56 - 44 * t), channel_byte(82 - 62 * t));
      put(f.chunk, r.x + 1 + i, r.y + 1, "─", cell_style(c, kScreen));
    }
  }
}

// Draws one card in one of three looks, selected before hovered before idle. The first row holds
// number, icon, title and a mark or badge; the second holds the variant pill on the selected card
// and a description or warning on the others.
void draw_card(Frame& f, std::uint8_t k) {
  const Rect r = f.layout.hits.cards[k];
  const int x = r.x, y = r.y, w = r.width, h = r.height;
  const Card& entry = catalog_entry(k);
  const Accents own = KIND_ACCENTS[k];
  const bool selected = k == f.app.selected;
  const bool hovered = !selected && k == f.app.hovered;
  const bool warning = warns(f.app, k);
  const PackedColor bg = selected ? lerp_rgb(kSelectedBase, own.primary, 0.15f + 0.04f * f.wave + 0.08f * f.pulse)
                         : hovered ? kHover : kBand;
  fill(f.chunk, x, y, w, h, kText, bg);
  for (int row = 0; row < h; ++row) {
    if (selected) {
      // A card of one row has no gradient to run, and h - 1 would divide by zero.
      const float t = h == 1 ? 0.0f : static_cast<float>(row) / static_cast<float>(h - 1);
      const PackedColor c = lighten(lerp_rgb(own.primary, own.secondary, t), std::clamp(0.28f * f.pulse + 0.14f * f.wave, 0.0f, 1.0f));
      put(f.chunk, x, y + row, "▌", cell_style(c, bg));
    } else if (hovered) {
      put(f.chunk, x, y + row, "▎", cell_style(lerp_rgb(kRule, own.primary, 0.55f), bg));
    } else {
      put(f.chunk, x, y + row, "│", cell_style(kRule, bg));
    }
  }
  put(f.chunk, x + 2, y, std::to_string(k + 1), cell_style(selected ? own.primary : hovered ? kSoft : kDim, bg, true));
  put(f.chunk, x + 4, y, entry.icon,
      cell_style(selected ? lighten(own.primary, 0.2f) : lerp_rgb(bg, own.primary, 0.68f), bg, true));
  const int badge_width = width_of(entry.badge);
  // The title starts at column 6, and its room depends on what stands at the right. With width 40
  // and a badge of 5 columns it gets 27, columns 6 to 32; the badge then starts at 34. The limit
  // of 28 must match the w > 27 test that draws the badge.
  const int title_room = selected ? w - 9 : w < 28 ? w - 8 : w - (badge_width + 8);
  const PackedColor title_colour = selected ? kText : hovered ? kHoverTitle : warning ? kMuted : kIdleTitle;
  put(f.chunk, x + 6, y, fit_label(entry.title, static_cast<std::size_t>(std::max(title_room, 0))),
      cell_style(title_colour, bg, selected));
  if (selected && w > 9) {
    put(f.chunk, x + w - 2, y, "▸", cell_style(lighten(own.primary, 0.25f * f.wave), bg));
  } else if (!selected && w > 27) {
    put(f.chunk, x + w - badge_width - 1, y, entry.badge, cell_style(warning ? kWarningBadge : kDim, bg));
  } else if (!selected && hovered && w > 9) {
    put(f.chunk, x + w - 2, y, "›", cell_style(kMuted, bg));
  }
  if (h < 2) return;
  if (selected) {
    // Six columns of blanks and arrows surround the name and the pill starts at column 4, so a
    // name of at most w - 12 leaves two columns free at the right.
    const std::string name = fit_label(variant_name(k, f.app.cards[k].variant), static_cast<std::size_t>(std::max(w - 12, 0)));
    const std::string s = fmt::format(" ◂ {} ▸ ", name);
    const int pw = std::min(width_of(s), w - 6);
    if (pw > 0) {
      const PackedColor pill = lerp_rgb(kScreen, own.primary, 0.24f);
      fill(f.chunk, x + 4, y + 1, pw, 1, kText, pill);
      // The label goes into a sub-chunk exactly as wide as the pill, which matters on narrow cards
      // where pw was cut to w - 6.
      auto inner = f.chunk.from_area(Rect{u16(f.chunk.area().x + x + 4), u16(f.chunk.area().y + y + 1), u16(pw), 1});
      if (inner) put(*inner, 0, 0, s, cell_style(lerp_rgb(kText, own.primary, 0.18f), pill));
      // Both arrows are already in the label; they are drawn again in a brighter colour at the
      // same cells, the pill's second and second to last.
      if (pw > 4) {
        const PackedColor arrow = lighten(own.primary, 0.35f);
        put(f.chunk, x + 5, y + 1, "◂", cell_style(arrow, pill));
        put(f.chunk, x + 2 + pw, y + 1, "▸", cell_style(arrow, pill));
      }
    }
    return;
  }
  const std::string_view line = warning ? "Needs Kitty or Sixel terminal" : entry.description;
  put(f.chunk, x + 4, y + 1, fit_label(line, static_cast<std::size_t>(std::max(w - 6, 0))),
      cell_style(warning ? kWarning : kMuted, bg));
}

void draw_launch_row(Frame& f) {
  const Rect r = f.layout.launch_row;
  if (r.is_empty()) return;
  put(f.chunk, r.x + 1, r.y, " ↵ Enter ", cell_style(kText, lerp_rgb(kKeyBox, f.accents.primary, 0.25f), true));
  // The key box covers columns 1 to 9, so the text starts at 11 after a gap and leaves the last
  // column free. With fewer than 6 columns only the key is shown.
  if (r.width - 12 >= 6) {
    const std::string text = fmt::format("Launch {}", catalog_entry(f.app.selected).title);
    put(f.chunk, r.x + 11, r.y, fit_label(text, static_cast<std::size_t>(r.width - 12)),
        cell_style(lerp_rgb(kSoft, f.accents.secondary, 0.35f), kScreen));
  }
}

}  // namespace

// Draws key hints from left to right until one no longer fits, so narrow widths lose hints from
// the end of the list. The row is the chunk's last, and chunks under 8 columns are left untouched.
void draw_footer(render::Chunk& chunk, const LauncherApp& app, PackedColor accent) {
  const int w = chunk.area().width;
  const int y = chunk.area().height - 1;
  if (w < 8) return;
  fill(chunk, 0, y, w, 1, kText, kFooter);
  const int ml = w > 49 ? 1 : 0;
  struct Entry {
    std::string_view key;
    std::string_view label;
  };
  std::vector<Entry> entries;
  if (w < 72) {
    entries = {{"↑↓", "Switch"}, {"↵", "Launch"}, {"Space", "Act"}, {"a", "Tour"}, {"q", "Quit"}};
  } else if (w < 98) {
    entries = {{"↑↓", "Move"}, {"↵", "Launch"}, {"Space", "Interact"}, {"←→", "Variant"}, {"a", "Tour"}, {"q", "Quit"}};
  } else {
    entries = {{"↑↓", "Move"},    {"Enter", "Launch"}, {"Space", "Interact"}, {"←→", "Variant"},
               {"a", app.tour_on ? "Pause Tour" : "Auto-Tour"}, {"1-8", "Jump"}, {"q", "Quit"}};
  }
  // Holds the column just after the last label. At width 60 the first hint, of 2 and 6 columns,
  // ends at 1 + 2 + 3 + 6 = 12; the dot goes to 13 and the next key box starts at 15.
  int x = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    const int kw = width_of(e.key);
    const int lw = width_of(e.label);
    const bool launch = e.key == "↵" || e.key == "Enter";
    const PackedColor box = launch ? lerp_rgb(kKeyBox, accent, 0.3f) : kKeyBox;
    const PackedColor key_colour = launch ? kText : kKeyText;
    int box_x = 0;
    if (i == 0) {
      if (kw + ml + 3 + lw > w - ml) return;
      box_x = ml;
      x = ml + kw + 3 + lw;
    } else {
      // The 6 extra columns are three for the gap with its dot, two for the key box's padding and
      // one between box and label.
      if (x + kw + lw + 6 > w - ml) return;
      put(chunk, x + 1, y, "·", cell_style(kDim, kFooter));
      box_x = x + 3;
      x += kw + lw + 6;
    }
    fill(chunk, box_x, y, kw + 2, 1, key_colour, box);
    put(chunk, box_x + 1, y, e.key, cell_style(key_colour, box, true));
    put(chunk, box_x + kw + 3, y, e.label, cell_style(kMuted, kFooter));
  }
}

// Computes the layout, clears the chunk and draws the parts over it. A header or preview error
// ends the frame at once, leaving what was already drawn in the chunk.
render::RenderResult<render::Size> LauncherApp::draw(render::Chunk& chunk) {
  const std::uint16_t width = chunk.area().width;
  const std::uint16_t height = chunk.area().height;
  const ScreenLayout screen = compute_layout(width, height, selected);
  // Stored before the early returns, so the app's hit areas match the current size even when
  // little or nothing is drawn.
  layout = screen.hits;
  viewport_rows = height;
  if (width == 0 || height == 0) return render::Size{width, height};
  fill(chunk, 0, 0, width, height, kText, kScreen);
  if (screen.tiny) {
    put(chunk, 0, 0, "vantok", cell_style(kText, kScreen, true));
    return render::Size{width, height};
  }
  // The wave swings between 0 and 1 about every 2.1 seconds; tabs and cards use it to make the
  // selected entry breathe.
  Frame f{*this, chunk, screen, frame_accents(*this), pulse_envelope(*this),
          0.5f * std::sin(3.0f * static_cast<float>(time)) + 0.5f, width, height};
  if (auto drawn = draw_header(f); !drawn) return std::unexpected(drawn.error());
  if (screen.compact) {
    draw_tabs(f);
  } else {
    draw_heading(f);
    for (std::uint8_t k = 0; k < kKindCount; ++k) {
      const Rect r = screen.hits.cards[k];
      // Title text begins at column 6 of a card, so narrower rectangles are skipped.
      if (!r.is_empty() && r.width > 7) draw_card(f, k);
    }
    draw_launch_row(f);
  }
  if (auto drawn = draw_preview_panel(*this, screen.hits.preview, f.accents, chunk); !drawn) {
    return std::unexpected(drawn.error());
  }
  if (screen.footer) draw_footer(chunk, *this, f.accents.primary);
  return render::Size{width, height};
}

}  // namespace vantok::playground::launcher
