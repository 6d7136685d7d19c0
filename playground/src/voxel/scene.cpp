/*
 * Draws the world as the player sees it and turns mouse input on it into app messages. Each frame
 * fills the background, ray-casts a pixel picture with two pixels per cell row, paints it through
 * a half-block canvas, then writes the crosshair, aim, hotbar and status lines over and around it.
 * The order matters, as later steps overwrite earlier cells and the crosshair takes its background
 * from the finished picture. A window below the minimum size gets the title and a resize hint
 * instead. The world is only read here; changes leave as messages.
 */
#include "voxel/scene.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include <fmt/format.h>

#include <vantok/canvas/canvas.hpp>
#include <vantok/tui/event_ctx.hpp>
#include <vantok/tui/render_ctx.hpp>
#include <vantok/tui/whole_pieces.hpp>

#include "voxel/msg.hpp"
#include "voxel/pointer.hpp"
#include "voxel/texture.hpp"

namespace vantok::playground::voxel {
namespace {

using render::Color;
using render::Style;

constexpr double kViewReach = 58.0;
// 32 columns hold eight hotbar slots at their narrowest width of 4. Ten rows leave three for the
// picture after the title and the six HUD rows.
constexpr std::uint16_t kMinWidth = 32;
constexpr std::uint16_t kMinHeight = 10;
// Rows below the picture: hearts, three hotbar rows, status and key help.
constexpr std::uint16_t kHudRows = 6;

constexpr render::Rgb kText{236, 236, 219};
constexpr render::Rgb kBackground{28, 30, 26};
constexpr render::Rgb kSubtitle{149, 167, 125};
constexpr render::Rgb kHearts{229, 79, 65};
constexpr render::Rgb kMode{190, 189, 150};
constexpr render::Rgb kStatus{194, 205, 163};
constexpr render::Rgb kKeyHelp{150, 158, 134};
constexpr render::Rgb kCrosshair{255, 255, 240};
constexpr render::Rgb kSlotSelected{240, 228, 167};
constexpr render::Rgb kSlotOther{103, 107, 91};
constexpr render::Rgb kSlotSelectedBg{92, 92, 70};
constexpr render::Rgb kSlotOtherBg{48, 50, 43};
constexpr render::Rgb kSlotNameSelected{236, 236, 219};
constexpr render::Rgb kSlotNameOther{167, 171, 151};

constexpr render::Rgb kSleeve{56, 157, 167};
constexpr render::Rgb kHand{193, 140, 98};
constexpr render::Rgb kHandle{113, 79, 40};
constexpr render::Rgb kHead{183, 194, 187};
// Kept in floating point, unlike the text colours, because the outline still passes through the
// fog blend.
constexpr Rgbf kOutline{248, 244, 209};
// Picture rows plotted and drawn per pass, even so that both pixels of a cell
// fall in one band: the canvas of one band stays small and is reused.
constexpr std::uint16_t kBandRows = 16;

Style colors(render::Rgb fg, render::Rgb bg) {
  Style s;
  s.fg(Color::rgb(fg)).bg(Color::rgb(bg));
  return s;
}

// Texts start only inside the area and are cut at its right edge; a cell
// that cannot be written is skipped.
void put(render::Chunk& chunk, std::size_t x, std::size_t y, std::string_view text, const Style& style) {
  // The test runs on the wide values before they are narrowed to 16 bits, so a large offset cannot
  // wrap round to a visible column.
  if (x >= chunk.area().width || y >= chunk.area().height) return;
  (void)chunk.set_string(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), text, style);
}

// Works on the fraction above the floor, so both sides of a boundary count: 12.98 and 13.02 are
// each within 0.025 of 13.
bool near_edge(double v) {
  const double f = v - std::floor(v);
  return f < 0.025 || f > 0.975;
}

// The aimed cell's outline: at least two of the hit point's coordinates lie
// near a cube edge.
bool on_outline(Vec3 p) { return int{near_edge(p.x)} + int{near_edge(p.y)} + int{near_edge(p.z)} >= 2; }

struct Camera {
  Vec3 eye;
  Vec3 forward;
  Vec3 right;
  Vec3 up;
};

// Builds three perpendicular unit vectors from yaw and pitch. At zero for both, forward is +z,
// right is +x and up is +y, the same axes walking uses, so W moves towards the picture's centre.
Camera camera_of(const World& world) {
  const double sy = std::sin(world.yaw);
  const double cy = std::cos(world.yaw);
  const double sp = std::sin(world.pitch);
  const double cp = std::cos(world.pitch);
  return {world.eye(), {sy * cp, sp, cy * cp}, {cy, 0.0, -sy}, {-sy * sp, cp, -cy * sp}};
}

// The held tool in sprite coordinates; none where the scene shows through.
std::optional<render::Rgb> tool_pixel(double lx, double ly) {
  // The first match wins, which sets what lies in front: the sleeve over the hand, the hand over
  // the handle, and the handle over the head.
  if (lx >= 18 && lx < 30 && ly > 24) return kSleeve;
  if (lx >= 16 && lx < 25 && ly >= 18 && ly < 26) return kHand;
  if (ly >= 4 && ly < 25 && std::abs(lx - 0.65 * ly) < 1.9) return kHandle;
  if ((lx >= 1 && lx < 7 && ly >= 1 && ly < 8) || (lx >= 5 && lx < 16 && ly >= 0 && ly < 4) ||
      (lx >= 13 && lx < 18 && ly >= 2 && ly < 10)) {
    return kHead;
  }
  return std::nullopt;
}

// An edit swings the tool left and down while its flash decays.
void draw_tool(Picture& picture, double flash) {
  const double pw = picture.width;
  const double ph = picture.height;
  // The sprite scales with the tighter picture side. An 80 x 34 picture gives min(0.62, 0.57) =
  // 0.57, placing the sprite's origin about 15 pixels from the right and bottom edges at rest.
  const double s = std::clamp(std::min(pw / 130.0, ph / 60.0), 0.35, 2.0);
  const double left = pw - 27.0 * s - 5.0 * flash;
  // The sine is zero at flash 0 and 1 and peaks at 0.5, where the tool sits 6 pixels lower and 2.5
  // further left, so the dip begins and ends smoothly.
  const double top = ph - 27.0 * s + 6.0 * std::sin(std::numbers::pi * flash);
  for (std::uint16_t r = 0; r < picture.height; ++r) {
    const double ly = (r - top) / s;
    for (std::uint16_t c = picture.width / 2; c < picture.width; ++c) {
      if (const auto color = tool_pixel((c - left) / s, ly)) picture.pixels[std::size_t{r} * picture.width + c] = *color;
    }
  }
}

void draw_picture(const Picture& picture, render::Chunk& chunk) {
  auto area = chunk.shrink(1, kHudRows, 0, 0);
  if (!area) return;
  canvas::Canvas canvas(canvas::PaintMode::HalfBlock);
  canvas.fixed_bounds = true;
  // The vertical bound counts cells, two pixel rows each: 34 pixel rows give 0 to 16. The
  // picture's height must therefore be even.
  canvas.set_bounds(0, picture.width - 1, 0, picture.height / 2 - 1);
  canvas.reserve(std::size_t{picture.width} * (kBandRows / 2));
  // Without a background the canvas draws only the cells plotted since it
  // was cleared, each at its place in the whole picture.
  for (std::uint16_t top = 0; top < picture.height; top += kBandRows) {
    canvas.clear();
    const std::uint16_t end = std::min<std::uint16_t>(top + kBandRows, picture.height);
    for (std::uint16_t r = top; r < end; ++r) {
      for (std::uint16_t c = 0; c < picture.width; ++c) {
        // Picture rows count down from the top while the canvas counts up, so row 0 of 34 is
        // plotted at 33.
        canvas.plot_int(c, picture.height - 1 - r, Color::rgb(picture.at(c, r)));
      }
    }
    (void)canvas.render(*area);
  }
}

// The size a too small window needs, in `room` columns: the words before
// the numbers go first, so the numbers show wherever they fit.
std::string resize_message(std::size_t room) {
  // The size takes 7 characters, so the full text needs 26 columns, the shorter one 17 and the
  // bare size 7. Below that the result is empty.
  const std::string size = fmt::format("{} x {}", kMinWidth, kMinHeight);
  for (const std::string_view lead : {"Resize to at least ", "Resize to ", ""}) {
    if (lead.size() + size.size() <= room) return fmt::format("{}{}", lead, size);
  }
  return {};
}

void draw_title(render::Chunk& chunk, std::uint16_t w) {
  const Style text = colors(kText, kBackground);
  put(chunk, 1, 0, "V O X E L  S A N D B O X", text);
  if (w > 71) put(chunk, 28, 0, "a little voxel world / VANTOK", colors(kSubtitle, kBackground));
  // The label is 28 characters long and so ends exactly at the right edge. At the smallest width
  // that shows it, 100, it starts at column 72, clear of the subtitle that ends at 56.
  if (w > 99) put(chunk, w - 28, 0, "CREATIVE  /  [?] field guide", text);
}

void draw_aim(const World& world, const std::optional<RayHit>& aim, render::Chunk& chunk, std::uint16_t w) {
  const Style text = colors(kText, kBackground);
  const std::string target =
      aim ? fmt::format("{}  /  {:.1f}m", display_name(aim->block), aim->distance) : std::string("No block in reach");
  put(chunk, 2, 2, fmt::format(" {} ", target), text);
  if (w >= 90) {
    // Coordinates are rounded, not floored: x = 12.6 shows as 13 although the player stands in
    // cell 12.
    put(chunk, w - 27, 2,
        fmt::format(" XYZ {:02.0f} / {:02.0f} / {:02.0f} ", world.player.x, world.player.y, world.player.z), text);
  }
}

void draw_hotbar(const World& world, render::Chunk& chunk, std::uint16_t w, std::uint16_t h) {
  const auto [sw, x0] = hotbar_geometry(w);
  put(chunk, x0, h - 6, "♥ ♥ ♥ ♥ ♥ ♥ ♥ ♥ ♥ ♥", colors(kHearts, kBackground));
  // Starts 22 columns before the hotbar's right end. At width 80 that is column 58, leaving 22
  // columns for the 24 of the flying label, so only FLYING shows; at width 100 there are 32 and
  // all of it fits.
  const std::size_t mode_x = std::size_t{x0} + 8 * sw - 22;
  if (w > 71 && mode_x < w) {
    // Where the label would pass the right edge, its hint goes before its mode.
    const std::string_view mode = world.flying ? "FLYING / Space up C down" : "CREATIVE / infinite blocks";
    put(chunk, mode_x, h - 6, tui::text::whole_pieces(mode, " / ", w - mode_x, chunk.buffer().metrics()),
        colors(kMode, kBackground));
  }
  for (std::size_t i = 0; i < kHotbar.size(); ++i) {
    const Block block = kHotbar[i];
    const bool selected = i == world.selected_slot;
    const render::Rgb bg = selected ? kSlotSelectedBg : kSlotOtherBg;
    const Style box = colors(selected ? kSlotSelected : kSlotOther, bg);
    const std::size_t x = x0 + i * sw;
    // One column less than the slot leaves a gap between neighbours. The fill does not go through
    // put, so it needs its own edge check.
    if (x < w) chunk.fill(static_cast<std::uint16_t>(x), h - 5, sw - 1, 3, U' ', box);
    put(chunk, x, h - 5, fmt::format("{}{}", selected ? '>' : ' ', i + 1), box);
    const render::Rgb swatch = swatch_color(block);
    // The upper half block shows the block's colour and the cell's lower half the same colour at
    // 65%, so a channel of 200 becomes 130 below.
    put(chunk, x + 2, h - 5, "▀", colors(swatch, to_rgb8(Rgbf{double(swatch.r), double(swatch.g), double(swatch.b)} * 0.65)));
    const std::string_view label = hotbar_label(block);
    // The label starts one column in and is cut to end with the box: 8 characters for a slot of
    // 10. Slots are at least 4 wide, so the length never goes below 2.
    put(chunk, x + 1, h - 4, label.substr(0, sw - 2u), colors(selected ? kSlotNameSelected : kSlotNameOther, bg));
    std::string underline;
    for (int k = 0; k < sw - 3; ++k) underline += "─";
    put(chunk, x + 1, h - 3, underline, box);
  }
}

void draw_status(const World& world, render::Chunk& chunk, std::uint16_t w, std::uint16_t h) {
  const std::string status =
      world.status_timer > 0.0
          ? world.status
          : fmt::format("{} selected  /  mined {}  /  placed {}", display_name(kHotbar[world.selected_slot]),
                        world.mined, world.placed);
  put(chunk, 1, h - 2, status, colors(kStatus, kBackground));
  put(chunk, 1, h - 1,
      w >= 110 ? "WASD walk   Arrows look   Space jump   E mine / R place   1-8 blocks   F fly   N day/night   ? help   Q quit"
               : "WASD move  Arrows look  E mine  R place  1-8 blocks  ? help  Q quit",
      colors(kKeyHelp, kBackground));
}

}  // namespace

HotbarGeometry hotbar_geometry(std::uint16_t width) {
  // Width 100 gives slots of 10 starting at column 10, and width 45 gives slots of 5 starting at
  // 2. Below 32 the slots stay 4 wide and start at 0, because the centring difference would be
  // negative. Pointer handling works out slots by the same rule, so a change here must be made
  // there too.
  const auto sw = static_cast<std::uint16_t>(std::clamp(width / 8, 4, 10));
  return {sw, static_cast<std::uint16_t>(width > 8 * sw ? (width - 8 * sw) / 2 : 0)};
}

Picture render_picture(const World& world, std::uint16_t width, std::uint16_t height) {
  Picture picture{width, height, std::vector<render::Rgb>(std::size_t{width} * height)};
  const Camera cam = camera_of(world);
  // The aiming ray passes through water, while the pixel rays below stop at it. A target seen
  // through water therefore gets no outline, as those pixels hit the water cell instead.
  const std::optional<RayHit> aim = world.raycast(cam.eye, cam.forward, World::kReach, false);
  // The distance to the image plane in pixels, which sets the view angle: half the width over 0.62
  // of the width gives about 39 degrees to each side. Both axes divide by it, so blocks keep their
  // proportions whatever the window's shape.
  const double f = 0.62 * width;
  for (std::uint16_t r = 0; r < height; ++r) {
    const double b = (height / 2.0 - r - 0.5) / f;
    for (std::uint16_t c = 0; c < width; ++c) {
      // The half shifts the sample to the pixel's centre. At width 80, f is 49.6 and the first
      // column gets (0.5 - 40) / 49.6 = -0.80, the last +0.80.
      const double a = (c + 0.5 - width / 2.0) / f;
      // Unit length makes the hit distance come out in blocks, which the reach and the fog both
      // rely on.
      const Vec3 direction = (cam.forward + cam.right * a + cam.up * b).normalized();
      // Kept as a lambda so that the sky is worked out only for rays that miss or hits far enough
      // away for fog.
      const auto sky = [&] { return sky_color(direction, cam.eye, world.elapsed, world.night); };
      Rgbf color;
      if (const auto hit = world.raycast(cam.eye, direction, kViewReach, true)) {
        color = block_texel_color(*hit, world.elapsed, world.night);
        // The outline replaces the block colour before the fog step, so fog would fade it like the
        // face it lies on.
        if (aim && aim->cell == hit->cell && on_outline(hit->point)) color = kOutline;
        if (hit->distance > kFogStart) color = fog_blend(color, sky(), hit->distance);
      } else {
        color = sky();
      }
      picture.pixels[std::size_t{r} * width + c] = to_rgb8(color);
    }
  }
  draw_tool(picture, world.action_flash);
  return picture;
}

void draw_voxel_view(const World& world, render::Chunk& chunk) {
  const std::uint16_t w = chunk.area().width;
  const std::uint16_t h = chunk.area().height;
  if (w == 0 || h == 0) return;
  Style fill;
  fill.bg(Color::rgb(kBackground));
  chunk.fill(0, 0, w, h, U' ', fill);
  draw_title(chunk, w);
  if (w < kMinWidth || h < kMinHeight) {
    const Style text = colors(kText, kBackground);
    // One column less than the window, since the text starts at column 1.
    const std::size_t room = w > 1 ? w - 1u : 0u;
    put(chunk, 1, 2, resize_message(room), text);
    put(chunk, 1, 3, tui::text::whole_pieces("Q quit / ? controls", " / ", room, chunk.buffer().metrics()), text);
    return;
  }
  // Two pixel rows for each cell row left after the title and HUD: a height of 24 gives 34 pixels
  // over 17 rows. The minimum size check above keeps this positive.
  const Picture picture = render_picture(world, w, static_cast<std::uint16_t>(2 * h - 2 * (kHudRows + 1)));
  draw_picture(picture, chunk);
  // Takes the pixel at the picture's centre as background, so the cross seems to float on the
  // scene. At height 24 that is pixel row 17, in the picture's ninth cell row, which is screen row
  // 9 below the title.
  Style cross = colors(kCrosshair, picture.at(w / 2, h - 7));
  cross.attribute(render::Attribute::Bold);
  (void)chunk.set_char(w / 2, static_cast<std::uint16_t>((h - 7) / 2 + 1), U'+', cross);
  draw_aim(world, world.raycast(world.eye(), world.view_direction(), World::kReach, false), chunk, w);
  draw_hotbar(world, chunk, w, h);
  draw_status(world, chunk, w, h);
}

void VoxelView::render(tui::Chunk& chunk, const tui::RenderCtx& ctx) const {
  ctx.register_area(render::Rect{0, 0, chunk.area().width, chunk.area().height});
  draw_voxel_view(world_, chunk);
}

void VoxelView::handle_event(const tui::Event& event, tui::EventCtx& ctx) const {
  // The flags are filled by position, so their order must follow the fields of ViewPointer: help
  // overlay, menu overlay, pointer input.
  const ViewPointer pointer{
      world_.help, world_.paused, world_.focused,
      tui::handler<const PointerAction&>([](const PointerAction& action) {
        return std::visit(
            [](const auto& a) -> Msg {
              using A = std::decay_t<decltype(a)>;
              // The last branch takes whatever the others leave, now only the slot cycling. A new
              // action type needs its own branch before it.
              if constexpr (std::is_same_v<A, PointerMine>) return msg::Mine{};
              else if constexpr (std::is_same_v<A, PointerPlace>) return msg::Place{};
              else if constexpr (std::is_same_v<A, PointerLook>) return msg::MouseLook{a.yaw, a.pitch};
              else if constexpr (std::is_same_v<A, PointerSelectSlot>) return msg::SelectSlot{a.slot};
              else return msg::CycleSlot{a.step};
            },
            action);
      })};
  handle_view_pointer(pointer, event, ctx);
}

}  // namespace vantok::playground::voxel
