/*
 * Draws a scene as one picture and returns it as a raster. Mesh points are turned, projected to
 * pixel positions and given a depth. Surface triangles write colour and depth straight into the
 * image and canvas, while box, axis and curve segments only append fragments to the canvas.
 * Compositing has to come last, since a fragment can be tested only once the surfaces have left
 * their final depths. Between renders on a thread, the canvas buffers are handed on through a
 * thread-local slot.
 */
#include "function_plotter/plot/spatial/spatial_renderer.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <utility>

#include "function_plotter/plot/pixel_image.hpp"
#include "vantok/render/panic.hpp"

namespace vantok::playground::function_plotter {
namespace {

constexpr double kSqrt2 = 1.4142135623730951;
constexpr double kSqrt6 = 2.449489742783178;
constexpr double kSqrt3 = 1.7320508075688772;
constexpr double kLineReach = 1.25;  // px: solid within 0.25, faded out at 1.25

// (value − min)/(max − min) · extent, halved when the span overflows.
double scale_onto(double value, double min, double max, double extent) {
  // With bounds of ±1e308 the difference is infinite; the halved form then puts 0 at
  // (5e307)/(1e308) = 0.5 of the extent.
  const double span = max - min;
  if (std::isfinite(span)) return extent * (value - min) / span;
  return extent * ((value / 2 - min / 2) / (max / 2 - min / 2));
}

// Turns a point about z by the stored angle, then takes its coordinates along three perpendicular
// unit axes: two on the screen and one towards the viewer. At angle 0 the point (1, 1, 1) gives u
// = 0, v = 0 and depth √3, so it lies on the line of sight through the origin. Since v grows
// upwards and pixel rows grow downwards, v is subtracted from the bottom edge.
struct Projection {
  double cos_a;
  double sin_a;
  PlotFrame frame;

  ProjectedPoint operator()(const Point3& p) const {
    const double x = p.x * cos_a - p.y * sin_a;
    const double y = p.y * cos_a + p.x * sin_a;
    const double u = (x - y) / kSqrt2;
    const double v = (2 * p.z - x - y) / kSqrt6;
    const double depth = (p.z + x + y) / kSqrt3;
    return {frame.left + scale_onto(u, frame.x_min, frame.x_max, frame.right - frame.left),
            frame.bottom - scale_onto(v, frame.y_min, frame.y_max, frame.bottom - frame.top), depth};
  }
};

// The canvas of the last render on this thread, kept (when small) so that a
// turning view does not allocate and fault in its buffers every frame.
constexpr std::size_t kKeptDepth = std::size_t{1} << 21;
SpatialCanvas& kept_canvas() {
  thread_local SpatialCanvas canvas;
  return canvas;
}

bool finite(const Point3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }
bool finite(const ProjectedPoint& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.depth); }

// Lights a triangle by the angle between its normal and a fixed unit vector. The absolute value
// makes winding irrelevant, so brightness runs from 0.35 to 1; a level triangle gets 0.35 + 0.65 ·
// 0.866 ≈ 0.91. The normal comes from the unturned mesh points, so the shading stays with the
// surface as the view turns.
render::Rgb shade(render::Rgb colour, const Point3& a, const Point3& b, const Point3& c, bool& visible) {
  const Point3 e1{b.x - a.x, b.y - a.y, b.z - a.z}, e2{c.x - a.x, c.y - a.y, c.z - a.z};
  const Point3 n{e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x};
  const double nn = n.x * n.x + n.y * n.y + n.z * n.z;
  visible = nn != 0;
  const double dot = n.x * 0.3 + n.y * -0.4 + n.z * 0.8660254037844386;
  const double s = 0.35 + 0.65 * std::fabs(dot) / std::sqrt(nn);
  auto channel = [s](std::uint8_t v) { return static_cast<std::uint8_t>(std::clamp(v * s, 0.0, 255.0)); };
  return {channel(colour.r), channel(colour.g), channel(colour.b)};
}

// [first, last) of candidate cells along one axis, clipped to [0, size).
std::pair<std::int64_t, std::int64_t> cell_span(double lo, double hi, std::uint32_t size) {
  // For lo 2.3, hi 5.1 and size 5 this gives [2, 5), cells 2 to 4. A span wholly outside gives
  // first ≥ last, so the callers' loops do not run.
  const std::int64_t first = std::max<std::int64_t>(to_i32(std::floor(lo)), 0);
  const std::int64_t last = std::min<std::int64_t>(std::max<std::int64_t>(to_i32(std::ceil(hi)), 0), size);
  return {first, last};
}

void draw_triangle(SpatialCanvas& canvas, PixelImage& image, const SpatialMesh& mesh,
                   const std::vector<ProjectedPoint>& projected, std::size_t ia, std::size_t ib, std::size_t ic) {
  const Point3 &a = mesh.points[ia], &b = mesh.points[ib], &c = mesh.points[ic];
  if (!finite(a) || !finite(b) || !finite(c)) return;
  bool visible = false;
  const render::Rgb colour = shade(mesh.colour, a, b, c, visible);
  if (!visible) return;
  const ProjectedPoint &pa = projected[ia], &pb = projected[ib], &pc = projected[ic];
  if (!finite(pa) || !finite(pb) || !finite(pc)) return;
  // Twice the signed pixel area. Its sign follows the winding and cancels in the divisions below,
  // so both windings pass the same inside test. Triangles seen edge on come out near zero and are
  // skipped before anything is divided by it.
  const double d = (pc.y - pa.y) * (pb.x - pa.x) - (pc.x - pa.x) * (pb.y - pa.y);
  if (!std::isfinite(d) || std::fabs(d) < 1e-12) return;
  const auto [row0, row1] = cell_span(std::min({pa.y, pb.y, pc.y}), std::max({pa.y, pb.y, pc.y}), canvas.height);
  const auto [col0, col1] = cell_span(std::min({pa.x, pb.x, pc.x}), std::max({pa.x, pb.x, pc.x}), canvas.width);
  for (std::int64_t r = row0; r < row1; ++r) {
    const double py = static_cast<double>(r) + 0.5;
    for (std::int64_t col = col0; col < col1; ++col) {
      const double px = static_cast<double>(col) + 0.5;
      // Barycentric weights of the pixel centre. For corners (0,0), (2,0), (0,2) d is 4, and the
      // centre (0.5, 0.5) gets wa = 0.5, wb = 0.25, wc = 0.25.
      const double wa = ((py - pb.y) * (pc.x - pb.x) - (px - pb.x) * (pc.y - pb.y)) / d;
      const double wb = ((py - pc.y) * (pa.x - pc.x) - (px - pc.x) * (pa.y - pc.y)) / d;
      const double wc = 1 - wa - wb;
      // The small tolerance lets both neighbours claim a centre on their shared edge, so rounding
      // leaves no hole there.
      if (wa < -1e-10 || wb < -1e-10 || wc < -1e-10) continue;
      const double depth = wa * pa.depth + wb * pb.depth + wc * pc.depth;
      if (!std::isfinite(depth)) continue;
      const std::size_t k = static_cast<std::size_t>(r) * canvas.width + static_cast<std::size_t>(col);
      // Depth starts at minus infinity, so the first finite value passes; on a tie the later
      // triangle wins.
      if (depth >= canvas.depth[k]) {
        canvas.depth[k] = depth;
        image[k] = colour;
      }
    }
  }
}

// The difference is taken as int and may be negative: from 200 towards 100 at coverage 0.25 gives
// 175.
std::uint8_t blend(std::uint8_t c, std::uint8_t e, double coverage) {
  return static_cast<std::uint8_t>(std::clamp(std::round(c + (e - c) * coverage), 0.0, 255.0));
}

}  // namespace

void composite_fragments(SpatialCanvas& canvas, PixelImage& image) {
  auto& fragments = canvas.fragments;
  // Brings the fragments of one pixel together. Being stable, it keeps them in drawing order,
  // which the depth sort below relies on for ties.
  std::ranges::stable_sort(fragments, {}, &LineFragment::pixel);
  std::vector<LineFragment> entries;
  for (std::size_t start = 0; start < fragments.size();) {
    const std::uint32_t k = fragments[start].pixel;
    std::size_t end = start;
    entries.clear();
    for (; end < fragments.size() && fragments[end].pixel == k; ++end) {
      const LineFragment& f = fragments[end];
      // Equal depth passes, so a line lying exactly on a surface stays visible.
      if (!std::isfinite(f.depth) || !(f.depth >= canvas.depth[k])) continue;
      // Consecutive curve segments overlap at their joint. Blending the same colour twice at
      // coverage 0.5 would give 0.75 and show as a dot, so one entry per colour takes the largest
      // depth and the largest coverage, possibly from different fragments.
      auto same = std::ranges::find(entries, f.colour, &LineFragment::colour);
      if (same == entries.end()) {
        entries.push_back(f);
      } else {
        same->depth = std::max(same->depth, f.depth);
        same->coverage = std::max(same->coverage, f.coverage);
      }
    }
    start = end;
    // Farthest first, so nearer lines are blended over it. At equal depth the later drawn colour
    // ends on top, which puts an axis over the box edge it coincides with.
    std::ranges::stable_sort(entries, {}, &LineFragment::depth);
    render::Rgb pixel = image[k];
    for (const LineFragment& e : entries) {
      pixel = {blend(pixel.r, e.colour.r, e.coverage), blend(pixel.g, e.colour.g, e.coverage),
               blend(pixel.b, e.colour.b, e.coverage)};
    }
    image[k] = pixel;
  }
}

// Clips the segment to the canvas grown by the line's reach, then measures the distance from each
// pixel centre in the remaining box to the clipped segment. It changes no pixel itself; fragments
// wait for compositing.
void draw_segment(SpatialCanvas& canvas, const ProjectedPoint& p0, const ProjectedPoint& p1, render::Rgb colour) {
  if (!finite(p0) || !finite(p1) || canvas.width == 0 || canvas.height == 0) return;
  const double dx = p1.x - p0.x, dy = p1.y - p0.y, dd = p1.depth - p0.depth;
  if (!std::isfinite(dx) || !std::isfinite(dy) || !std::isfinite(dd)) return;
  double s0 = 0, s1 = 1;
  // Narrows the shared range [s0, s1] of the segment parameter by one axis. Start −10, delta 40
  // and size 20 leave 0.21875 to 0.78125. A delta of 0 cannot be divided by, so the segment is
  // then either wholly within this axis or dropped. After both calls, s0 > s1 means it misses the
  // canvas.
  auto clip = [&](double start, double delta, double size) {
    if (delta == 0) return start >= -kLineReach && start <= size + kLineReach;
    const double sa = (-kLineReach - start) / delta, sb = (size + kLineReach - start) / delta;
    s0 = std::max(s0, std::min(sa, sb));
    s1 = std::min(s1, std::max(sa, sb));
    return true;
  };
  if (!clip(p0.x, dx, canvas.width) || !clip(p0.y, dy, canvas.height) || s0 > s1) return;
  const double ya = p0.y + dy * s0, yb = p0.y + dy * s1;
  const double xa = p0.x + dx * s0, xb = p0.x + dx * s1;
  const auto [row0, row1] =
      cell_span(std::min(ya, yb) - kLineReach, std::max(ya, yb) + kLineReach, canvas.height);
  const auto [col0, col1] = cell_span(std::min(xa, xb) - kLineReach, std::max(xa, xb) + kLineReach, canvas.width);
  const double length = std::hypot(dx, dy);
  for (std::int64_t r = row0; r < row1; ++r) {
    const double py = static_cast<double>(r) + 0.5;
    for (std::int64_t c = col0; c < col1; ++c) {
      const double px = static_cast<double>(c) + 0.5;
      double s = s1;
      // Parameter of the nearest point, held to the clipped part. A segment seen end on has no
      // pixel length; it keeps s = 1 and becomes a dot at p1's depth.
      if (length > 0) s = std::clamp(((dx / length) * (px - p0.x) + (dy / length) * (py - p0.y)) / length, s0, s1);
      const double distance = std::hypot(px - p0.x - dx * s, py - p0.y - dy * s);
      // Distance 0.25 or less gives 1, 0.75 gives 0.5, and 1.25 or more gives no fragment.
      const double coverage = std::min(std::max(kLineReach - distance, 0.0), 1.0);
      if (coverage > 0) {
        const auto pixel = static_cast<std::uint32_t>(static_cast<std::size_t>(r) * canvas.width + c);
        canvas.fragments.push_back({pixel, p0.depth + dd * s, coverage, colour});
      }
    }
  }
}

std::expected<render::Raster, render::RasterError> render_spatial(const SpatialScene& scene, PlotBounds bounds,
                                                                  std::uint32_t width, std::uint32_t height,
                                                                  double angle) {
  // Pictures of at least 160 × 80 leave margins around the frame: at that size it spans x 60 to
  // 152 and y 4 to 66. Smaller ones use the full pixel range, and max(…, 1U) keeps a zero size
  // from wrapping below zero.
  const bool labelled = width >= 160 && height >= 80;
  const double left = labelled ? 60 : 0, top = labelled ? 4 : 0;
  const double right = labelled ? width - 8.0 : std::max(width, 1U) - 1.0;
  const double bottom = labelled ? height - 14.0 : std::max(height, 1U) - 1.0;
  // Has to precede the projection, which copies the bounds.
  widen_to_equal_aspect(bounds, std::max(right - left, 1.0), std::max(bottom - top, 1.0));
  const Projection project{std::cos(angle), std::sin(angle),
                           {bounds.x_min, bounds.x_max, bounds.y_min, bounds.y_max, left, right, top, bottom}};

  auto image = PixelImage::create(width, height, kBackground);
  if (!image) return std::unexpected(image.error());
  // Takes the buffers out of the slot and leaves an empty canvas there; the guard below puts them
  // back on each way out, including the failed allocation.
  SpatialCanvas canvas = std::exchange(kept_canvas(), {});
  struct Keep {
    SpatialCanvas& canvas;
    ~Keep() {
      // Above 2^21 pixels, 16 MiB of depth values, the buffers are freed with the local canvas
      // instead of staying with the thread. Clearing the fragments keeps their capacity.
      if (canvas.depth.size() > kKeptDepth) return;
      canvas.fragments.clear();
      kept_canvas() = std::move(canvas);
    }
  } keep{canvas};
  canvas.width = width;
  canvas.height = height;
  try {
    // A reused canvas still holds the previous picture's depths, so each value is overwritten.
    canvas.depth.assign(std::size_t{width} * height, -std::numeric_limits<double>::infinity());
  } catch (const std::bad_alloc&) {
    return std::unexpected(render::RasterError::AllocationFailed);
  }

  ProjectedPoint corners[8];
  for (unsigned k = 0; k < 8; ++k) {
    // Bits 0, 1 and 2 of k choose max over min for x, y and z: corner 5 is (max.x, min.y, max.z).
    corners[k] = project({(k & 1) ? scene.max.x : scene.min.x, (k & 2) ? scene.max.y : scene.min.y,
                          (k & 4) ? scene.max.z : scene.min.z});
  }
  for (unsigned k = 0; k < 8; ++k) {
    for (unsigned j = 0; j < 3; ++j) {
      // Starting only where bit j is clear draws each of the 12 edges once; corner 5 starts just
      // the edge to corner 7.
      if ((k >> j & 1) == 0) draw_segment(canvas, corners[k], corners[k + (1U << j)], kBoxColour);
    }
  }
  for (unsigned j = 0; j < 3; ++j) draw_segment(canvas, corners[0], corners[1U << j], kAxisColour);

  std::vector<ProjectedPoint> projected;
  for (const SpatialMesh& mesh : scene.meshes) {
    projected.clear();
    for (const Point3& p : mesh.points) projected.push_back(project(p));
    if (mesh.is_surface) {
      const std::size_t side = kSurfaceSide;
      // The loops below index up to 64 · 65 + 64 = 4224, so any size but 4225 must stop here.
      if (projected.size() != side * side) panic("a surface mesh holds {} points", projected.size());
      for (std::size_t r = 0; r + 1 < side; ++r) {
        for (std::size_t c = 0; c + 1 < side; ++c) {
          const std::size_t a = r * side + c;
          // The two triangles of a cell share the diagonal from a + 1 to a + side.
          draw_triangle(canvas, *image, mesh, projected, a, a + 1, a + side);
          draw_triangle(canvas, *image, mesh, projected, a + 1, a + side + 1, a + side);
        }
      }
    } else {
      // A NaN sample drops both segments that touch it, leaving a gap in the curve.
      for (std::size_t i = 1; i < projected.size(); ++i) draw_segment(canvas, projected[i - 1], projected[i], mesh.colour);
    }
  }
  composite_fragments(canvas, *image);
  return std::move(*image).into_raster();
}

}  // namespace vantok::playground::function_plotter
