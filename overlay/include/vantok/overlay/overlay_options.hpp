#pragma once
// What the caller of an overlay session chooses: the child's command, how the
// cell size is learnt, the hot key, the host screen, mouse handling and the
// clock.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vantok/overlay/child_settings.hpp"
#include "vantok/render/cluster_widths.hpp"
#include "vantok/render/terminal_probe.hpp"
#include "vantok/render/clock.hpp"

namespace vantok::overlay {

// The graphics protocol of the terminal together with its cell size.
struct CellPixelsSetting {
  enum class Kind : std::uint8_t { Kitty = 0, Sixel = 1, Auto = 2 };

  Kind kind = Kind::Auto;
  // Given by the caller for Kitty and Sixel; unused for Auto.
  render::CellPixels cell_pixels{};

  static CellPixelsSetting kitty(render::CellPixels cell) { return {Kind::Kitty, cell}; }
  static CellPixelsSetting sixel(render::CellPixels cell) { return {Kind::Sixel, cell}; }
  static CellPixelsSetting automatic() { return {}; }
  friend bool operator==(const CellPixelsSetting&, const CellPixelsSetting&) = default;
};

struct OverlayOptions {
  // Program and arguments; empty runs the default shell.
  std::vector<std::string> command;
  CellPixelsSetting cell_pixels;
  bool hot_key_enabled = true;
  // A key press with this code ends the session (Ctrl+]).
  std::uint8_t hot_key = 0x1D;
  bool alt_screen = false;
  bool restore = true;
  bool mouse_capture = false;
  // How the terminal lays out emoji clusters, for the mirrors. With
  // `learn_cluster_widths` the start learns it from the terminal instead: the
  // answer of a probe just before (StartQueries::cluster_widths), else an
  // exchange of its own; a terminal that does not answer keeps these.
  render::ClusterWidths cluster_widths;
  bool learn_cluster_widths = false;
  // The state of every mode the end puts back, as the terminal had it before
  // the session. With `learn_settings` the start asks the terminal (DECRQM),
  // in the same exchange as the cluster widths or in the answers of a probe
  // just before (StartQueries::modes with kAskedModes); a mode it did not
  // answer for gets its reset from the table.
  SettingsBefore settings_before{};
  // The session's own modes (kSessionAnsweredModes) it answers a child's
  // query for, as the terminal would have: with `learn_settings`, those the
  // terminal answered in the same exchange; a query for another goes on to
  // the terminal.
  SessionModeBits session_modes_answered = kEverySessionMode;
  bool learn_settings = false;
  // Every instant of the session and its frames; a manual clock lets a check
  // decide when intervals have passed. Never null.
  render::SharedClock clock = std::make_shared<const render::SystemClock>();

  static OverlayOptions defaults() { return {}; }
  // Consuming builder: the options with the command replaced.
  OverlayOptions with_command(std::vector<std::string> args) && {
    command = std::move(args);
    return std::move(*this);
  }
  friend bool operator==(const OverlayOptions&, const OverlayOptions&) = default;
};

}  // namespace vantok::overlay
