#pragma once
// The desk's animated pictures, drawn into braille dot canvases: the lens
// (a torus morphing into a helix), the orbit, and two signal strips. Each
// draw procedure is a pure function of values captured when the view builds
// its canvas, so a picture freezes exactly when its clock stops.

#include <array>
#include <cstdint>
#include <optional>
#include <utility>

#include <vantok/canvas/canvas.hpp>
#include <vantok/tui/widgets/world_canvas.hpp>

#include "desk/state.hpp"
#include "desk/ui/palette.hpp"

namespace vantok::playground::desk {

using tui::TuiColor;

// ---- Lens ----

inline constexpr int kLensRings = 28;
inline constexpr int kLensTube = 12;
inline constexpr std::size_t kLensSamples = kLensRings * kLensTube;

struct LensValues {
  double t = 0;
  double px = 0.5;
  double py = 0.5;
  double morph = 0;  // 0 torus, 1 helix
  double ripple_age = 0;
  TuiColor background{TuiColor::Kind::Black};
  TuiColor surface{TuiColor::Kind::Black};
  TuiColor border{TuiColor::Kind::Black};
  TuiColor accent{TuiColor::Kind::Black};
  TuiColor calm{TuiColor::Kind::Black};
  TuiColor curious{TuiColor::Kind::Black};
  bool backdrop = false;  // painted on the page background, fainter
};

struct LensOrientation {
  double yaw = 0;
  double pitch = 0;
};

// Where the samples land: the scale in dots and the centre.
struct LensFrame {
  double scale = 0;
  double cx = 0;
  double cy = 0;
};

// One projected sample of the surface; larger depth is nearer the viewer.
struct LensPoint {
  int i = 0;  // ring, 0..27
  int j = 0;  // tube, 0..11
  double sx = 0;
  double sy = 0;
  double depth = 0;
};

using LensPoints = std::array<LensPoint, kLensSamples>;

// The orientation for a pointer position in 0..1 and the scene time.
LensOrientation lens_orientation(double px, double py, double t);
LensPoint lens_project(int i, int j, const LensOrientation& turn, const LensFrame& frame, double morph);
// Ring by ring (i outer, j inner).
LensPoints lens_points(const LensOrientation& turn, const LensFrame& frame, double morph);
void lens_scene(canvas::Canvas& canvas, double dw, double dh, const LensValues& values);

struct LensDraw {
  LensValues values;
  void operator()(canvas::Canvas& canvas, double dw, double dh) const { lens_scene(canvas, dw, dh, values); }
};

using LensCanvas = tui::WorldCanvas<LensDraw>;

// The lens over 0..1 world coordinates, reporting the pointer to the desk;
// the caller sets the key.
LensCanvas lens_canvas(const DeskApp& app, const DeskPalette& palette, bool backdrop);

// ---- Orbit ----

struct OrbitValues {
  std::optional<std::pair<double, double>> pointer;
  double clock = 0;
  double ripple_age = 10.0;
  TuiColor surface{TuiColor::Kind::Black};
  TuiColor border{TuiColor::Kind::Black};
  TuiColor accent{TuiColor::Kind::Black};
  TuiColor calm{TuiColor::Kind::Black};
  TuiColor curious{TuiColor::Kind::Black};
};

void orbit_scene(canvas::Canvas& canvas, double dw, double dh, const OrbitValues& values);

struct OrbitDraw {
  OrbitValues values;
  void operator()(canvas::Canvas& canvas, double dw, double dh) const { orbit_scene(canvas, dw, dh, values); }
};

using OrbitCanvas = tui::WorldCanvas<OrbitDraw>;

// Keyed "orbit"; pointer events become `OrbitPointer`.
OrbitCanvas orbit_canvas(const DeskApp& app, const DeskPalette& palette);

// ---- Signals ----

struct SignalValues {
  double t = 0;
  TuiColor surface{TuiColor::Kind::Black};
  TuiColor border{TuiColor::Kind::Black};
  TuiColor accent{TuiColor::Kind::Black};
  TuiColor calm{TuiColor::Kind::Black};
};

SignalValues signal_values(double t, const DeskPalette& palette);

// Two drifting waves over three dotted guide lines.
void signal_scene(canvas::Canvas& canvas, double dw, double dh, const SignalValues& values);
// A wave whose brightness trails a moving scan bar, a second wave, guides.
void live_signal_scene(canvas::Canvas& canvas, double dw, double dh, const SignalValues& values);

struct SignalDraw {
  SignalValues values;
  void operator()(canvas::Canvas& canvas, double dw, double dh) const { signal_scene(canvas, dw, dh, values); }
};

struct LiveSignalDraw {
  SignalValues values;
  void operator()(canvas::Canvas& canvas, double dw, double dh) const { live_signal_scene(canvas, dw, dh, values); }
};

// Content size 1 × 1, growing: the pages fix what they need.
inline tui::SizeSpec scene_size() { return tui::SizeSpec{1.0F, std::nullopt, std::nullopt, 1, 1}; }

}  // namespace vantok::playground::desk
