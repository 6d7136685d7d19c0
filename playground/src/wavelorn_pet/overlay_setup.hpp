#pragma once
// What the pet hands the overlay session: its options from the pet's
// options, the feature set and the terminal's graphics probe, and the probe
// failure's message.

#include <string>

#include <fmt/format.h>

#include "vantok/overlay/overlay_options.hpp"
#include "vantok/render/io_error.hpp"
#include "vantok/render/terminal_probe.hpp"
#include "wavelorn_pet/feature_set.hpp"
#include "wavelorn_pet/options.hpp"

namespace vantok::playground::wavelorn_pet {

// Forage needs the restore mirror, so it keeps restoring on.
inline overlay::OverlayOptions pet_overlay_options(const Options& options, const FeatureSet& features,
                                                   const render::RasterSupport& probe) {
  overlay::OverlayOptions out = overlay::OverlayOptions::defaults();
  out.cell_pixels = probe.kind == render::RasterSupport::Kind::Kitty
                        ? overlay::CellPixelsSetting::kitty(probe.cell_pixels)
                        : overlay::CellPixelsSetting::sixel(probe.cell_pixels);
  out.alt_screen = options.alt_screen;
  out.restore = !options.no_restore || features.contains(PetFeature::Forage);
  out.mouse_capture = features.contains(PetFeature::Mouse);
  out.command = options.command;
  return out;
}

// The probe's error, kept by kind, in the pet's language.
inline IoError probe_failure(const IoError& error, bool chinese) {
  const std::string message = error.message();
  return IoError(error.kind(),
                 chinese ? fmt::format("无法确认终端图形协议或字符格像素尺寸，未启动子进程：{}", message)
                         : fmt::format("failed to detect terminal graphics protocol or cell pixel size; child process "
                                       "not started: {}",
                                       message));
}

}  // namespace vantok::playground::wavelorn_pet
