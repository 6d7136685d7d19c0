#pragma once
// The launcher screen: layout, header, cards, launch row, footer, and the
// drawing helpers the preview panel shares.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "launcher/catalog.hpp"
#include "launcher/launcher_app.hpp"
#include "launcher/packed_color.hpp"
#include "vantok/render/chunk.hpp"
#include "vantok/render/style.hpp"

namespace vantok::playground::launcher {

namespace palette {
inline constexpr PackedColor kScreen = pack_rgb(9, 12, 20);
inline constexpr PackedColor kBand = pack_rgb(13, 18, 30);
inline constexpr PackedColor kHover = pack_rgb(19, 26, 42);
inline constexpr PackedColor kText = pack_rgb(242, 247, 255);
inline constexpr PackedColor kMuted = pack_rgb(112, 127, 155);
inline constexpr PackedColor kDim = pack_rgb(74, 88, 116);
inline constexpr PackedColor kRule = pack_rgb(44, 56, 82);
inline constexpr PackedColor kSoft = pack_rgb(176, 190, 214);
inline constexpr PackedColor kIdleTitle = pack_rgb(194, 206, 226);
inline constexpr PackedColor kHoverTitle = pack_rgb(224, 232, 246);
inline constexpr PackedColor kFooter = pack_rgb(11, 15, 25);
inline constexpr PackedColor kKeyBox = pack_rgb(27, 36, 56);
inline constexpr PackedColor kKeyText = pack_rgb(218, 228, 246);
inline constexpr PackedColor kWarning = pack_rgb(150, 122, 98);
inline constexpr PackedColor kWarningBadge = pack_rgb(198, 138, 92);
}  // namespace palette

render::Color to_color(PackedColor c);
PackedColor lighten(PackedColor c, float t);
// Foreground and background, bold on request.
render::Style cell_style(PackedColor fg, PackedColor bg, bool bold = false);

// Display width in columns (tabs 4, no East Asian widening).
std::size_t label_width(std::string_view text);
inline int width_of(std::string_view text) { return static_cast<int>(label_width(text)); }
// A layout coordinate as a cell coordinate: negative is 0, past the range its end.
inline std::uint16_t u16(int v) { return static_cast<std::uint16_t>(std::clamp(v, 0, 0xFFFF)); }
// `text` at (x, y); nothing when the place is off the chunk's top or left.
void put(render::Chunk& chunk, int x, int y, std::string_view text, const render::Style& style);
// The text cut to `max_width` columns with "…" where it was cut.
std::string fit_label(std::string_view text, std::size_t max_width);

// An RGB image, one pixel per column and two per row, on the half-block canvas.
render::RenderResult<void> draw_pixels(render::Chunk& chunk, canvas::Canvas& canvas, const PixelBuffer& pixels,
                                       std::size_t width, std::size_t height, PackedColor background);

// The frame's accents: the selected kind's, gliding during a transition.
Accents frame_accents(const LauncherApp& app);
// The selected card's pulse envelope over 1.4 s.
float pulse_envelope(const LauncherApp& app);

// Where everything of the screen goes in a width × height viewport.
struct ScreenLayout {
  LauncherLayout hits;  // cards, preview, mode badge
  bool tiny = false;
  bool compact = false;
  bool tall = false;
  bool footer = false;
  std::uint16_t top = 0;   // first body row
  std::uint16_t body = 0;  // body rows
  render::Rect heading{};
  render::Rect launch_row{};
};
ScreenLayout compute_layout(std::uint16_t width, std::uint16_t height, std::uint8_t selected);

void draw_footer(render::Chunk& chunk, const LauncherApp& app, PackedColor accent);

render::RenderResult<void> draw_preview_panel(LauncherApp& app, const render::Rect& rect, Accents accents,
                                              render::Chunk& chunk);

}  // namespace vantok::playground::launcher
