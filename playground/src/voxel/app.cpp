/*
 * Sets up the runtime that drives the voxel world: theme and input settings first, then view and
 * update. voxel_builder holds the settings, build_voxel adds the behaviour, and headless_voxel
 * chains both on a manual clock with a fixed size.
 */
#include "voxel/app.hpp"

#include "voxel/app_view.hpp"
#include "voxel/update.hpp"

namespace vantok::playground::voxel {
namespace {

// Gives each style the same background, so the restyled parts blend into one surface.
tui::ThemeStyle on_background(tui::TuiColor fg) { return tui::ThemeStyle{fg, tui::TuiColor::rgb(28, 30, 26), 0}; }

}  // namespace

tui::Theme voxel_theme() {
  using tui::PaletteStyle;
  tui::Theme theme = tui::Theme::dark();
  const tui::TuiColor text = tui::TuiColor::rgb(236, 236, 219);
  theme.style(PaletteStyle::text) = on_background(text);
  theme.style(PaletteStyle::base) = on_background(text);
  theme.style(PaletteStyle::panel) = on_background(text);
  theme.style(PaletteStyle::border_focused) = on_background(tui::TuiColor::rgb(151, 166, 113));
  return theme;
}

VoxelBuilder voxel_builder(World world) {
  return VoxelBuilder(std::move(world))
      .theme(voxel_theme())
      .exit_key(tui::ExitKeySetting::disabled())
      .quit_key(is_quit_key)
      .key_releases(true)
      .focus_events(true)
      .on_frame(frame_message)
      // A frozen game drops its frames: it gets none, and sleeps until input.
      .frames_while([](const World& world) { return !world.frozen(); })
      .input_observer(map_input);
}

VoxelRuntime build_voxel(VoxelBuilder builder, UpdateSeam seam) {
  auto view = [](const World& world) { return voxel_view(world); };
  // Without a seam the update runs directly and spares the two copies made below.
  if (!seam) {
    return std::move(builder).build(view, [](World& world, Msg message, tui::UpdateContext& ctx) {
      voxel_update(world, std::move(message), ctx);
    });
  }
  return std::move(builder).build(view, [seam = std::move(seam)](World& world, Msg message, tui::UpdateContext& ctx) {
    // Both copies must be made before the update, which changes the world in place and is handed
    // the message by move. The seam may still alter the updated world.
    const World before = world;
    const Msg seen = message;
    voxel_update(world, std::move(message), ctx);
    seam(before, world, seen);
  });
}

VoxelRuntime headless_voxel(World world, const tui::ManualClock& clock, std::uint16_t width, std::uint16_t height,
                            UpdateSeam seam) {
  // The clock is set on the builder, before the runtime exists; the size is applied to the
  // finished runtime.
  VoxelRuntime runtime = build_voxel(voxel_builder(std::move(world)).clock(clock), std::move(seam));
  runtime.resize(width, height);
  return runtime;
}

}  // namespace vantok::playground::voxel
