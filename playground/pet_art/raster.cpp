/*
 * Turns shapes into antialiased pixels. A shape is a point test plus a bounding box; the builders
 * make simple ones, and minus, both and any combine them into new ones that own the tests they
 * were given. Canvas::fill walks the box, samples the test 16 times per pixel and blends the
 * colour over what is there, using the placement and tint set last. The result accumulates in
 * premultiplied floats, and pixels converts it to 8-bit RGBA with straight alpha.
 */
#include "raster.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace pet_art {
namespace {

// Projects p onto the segment and clamps to its ends; a segment of zero length counts as the point
// a, which avoids dividing by zero.
double segment_distance(Point p, Point a, Point b, double* along = nullptr) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double length2 = dx * dx + dy * dy;
  double t = length2 > 0.0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / length2 : 0.0;
  t = std::clamp(t, 0.0, 1.0);
  if (along != nullptr) *along = t;
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

Box points_box(const std::vector<Point>& points, double pad) {
  Box box{points.front().x, points.front().y, points.front().x, points.front().y};
  for (const Point& p : points) {
    box.x0 = std::min(box.x0, p.x);
    box.y0 = std::min(box.y0, p.y);
    box.x1 = std::max(box.x1, p.x);
    box.y1 = std::max(box.y1, p.y);
  }
  return {box.x0 - pad, box.y0 - pad, box.x1 + pad, box.y1 + pad};
}

}  // namespace

Shape ellipse(Point c, double rx, double ry, double angle) {
  const double cs = std::cos(angle), sn = std::sin(angle);
  // A rotated ellipse stays within its larger radius, so the box uses that in both directions
  // whatever the angle.
  const double reach = std::max(rx, ry);
  return {[=](double x, double y) {
            const double dx = x - c.x, dy = y - c.y;
            const double u = (dx * cs + dy * sn) / rx, v = (-dx * sn + dy * cs) / ry;
            return u * u + v * v <= 1.0;
          },
          {c.x - reach, c.y - reach, c.x + reach, c.y + reach}};
}

Shape capsule(Point a, Point b, double radius) { return tapered(a, b, radius, radius); }

Shape tapered(Point a, Point b, double ra, double rb) {
  const double reach = std::max(ra, rb);
  return {[=](double x, double y) {
            double t = 0.0;
            const double d = segment_distance({x, y}, a, b, &t);
            // The radius is interpolated at the nearest point of the axis: going from 20 to 10, it
            // is 15 halfway along.
            return d <= ra + (rb - ra) * t;
          },
          points_box({a, b}, reach)};
}

Shape polygon(std::vector<Point> points, double pad) {
  // Taken before the points are moved into the closure below.
  const Box box = points_box(points, pad);
  return {[points = std::move(points), pad](double x, double y) {
            bool in = false;
            for (std::size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
              const Point& p = points[i];
              const Point& q = points[j];
              // Even-odd crossing test. The first condition holds only when the edge's ends differ
              // in y, so the divisor is not zero and horizontal edges are skipped.
              if ((p.y > y) != (q.y > y) && x < (q.x - p.x) * (y - p.y) / (q.y - p.y) + p.x) in = !in;
              // Padding also accepts points near an edge, which grows the shape with rounded
              // corners.
              if (pad > 0.0 && segment_distance({x, y}, p, q) <= pad) return true;
            }
            return in;
          },
          box};
}

Shape polyline(std::vector<Point> points, double width) {
  const Box box = points_box(points, width / 2.0);
  return {[points = std::move(points), half = width / 2.0](double x, double y) {
            for (std::size_t i = 1; i < points.size(); ++i) {
              if (segment_distance({x, y}, points[i - 1], points[i]) <= half) return true;
            }
            return false;
          },
          box};
}

Shape curve(Point p0, Point p1, Point p2, double width) {
  constexpr int kPieces = 24;
  std::vector<Point> points;
  for (int i = 0; i <= kPieces; ++i) {
    const double t = static_cast<double>(i) / kPieces, s = 1.0 - t;
    // Quadratic Bezier with p1 as the control point: at t = 0.5 it takes a quarter of p0 and p2
    // and half of p1.
    points.push_back({s * s * p0.x + 2 * s * t * p1.x + t * t * p2.x, s * s * p0.y + 2 * s * t * p1.y + t * t * p2.y});
  }
  return polyline(std::move(points), width);
}

Shape minus(Shape base, Shape hole) {
  const Box box = base.bounds;
  return {[base = std::move(base.inside), hole = std::move(hole.inside)](double x, double y) {
            return base(x, y) && !hole(x, y);
          },
          box};
}

Shape both(Shape a, Shape b) {
  const Box box{std::max(a.bounds.x0, b.bounds.x0), std::max(a.bounds.y0, b.bounds.y0),
                std::min(a.bounds.x1, b.bounds.x1), std::min(a.bounds.y1, b.bounds.y1)};
  return {[a = std::move(a.inside), b = std::move(b.inside)](double x, double y) { return a(x, y) && b(x, y); },
          box};
}

Shape any(std::vector<Shape> shapes) {
  // Needs at least one shape.
  Box box = shapes.front().bounds;
  for (const Shape& s : shapes) {
    box = {std::min(box.x0, s.bounds.x0), std::min(box.y0, s.bounds.y0), std::max(box.x1, s.bounds.x1),
           std::max(box.y1, s.bounds.y1)};
  }
  return {[shapes = std::move(shapes)](double x, double y) {
            return std::ranges::any_of(shapes, [&](const Shape& s) { return s.inside(x, y); });
          },
          box};
}

Canvas::Canvas() : premultiplied_(static_cast<std::size_t>(kSize) * kSize * 4, 0.0F) {}

void Canvas::place(Point pivot, double scale, Point shift) {
  pivot_ = pivot;
  scale_ = scale;
  shift_ = shift;
}

void Canvas::tint(Rgba colour, double amount) {
  tint_ = colour;
  tint_amount_ = amount;
}

Point Canvas::to_model(double x, double y) const {
  // Inverse of canvas_of in fill; change both together. scale_ must not be zero.
  return {(x - shift_.x - pivot_.x) / scale_ + pivot_.x, (y - shift_.y - pivot_.y) / scale_ + pivot_.y};
}

void Canvas::fill(const Shape& shape, Rgba colour) {
  auto canvas_of = [&](double mx, double my) {
    return Point{(mx - pivot_.x) * scale_ + pivot_.x + shift_.x, (my - pivot_.y) * scale_ + pivot_.y + shift_.y};
  };
  const Point lo = canvas_of(shape.bounds.x0, shape.bounds.y0);
  const Point hi = canvas_of(shape.bounds.x1, shape.bounds.y1);
  // One pixel of margin, then clipped to the canvas, so a shape that reaches past the edge does
  // not write outside the buffer.
  const int x0 = std::max(0, static_cast<int>(std::floor(lo.x)) - 1);
  const int y0 = std::max(0, static_cast<int>(std::floor(lo.y)) - 1);
  const int x1 = std::min(kSize - 1, static_cast<int>(std::ceil(hi.x)) + 1);
  const int y1 = std::min(kSize - 1, static_cast<int>(std::ceil(hi.y)) + 1);
  const auto mix = [&](std::uint8_t channel, std::uint8_t toward) {
    // Tint amount 0 keeps the colour and 1 replaces it: 66 toward 255 at 0.45 gives about 151.
    // Alpha is left alone.
    return static_cast<float>((channel + (toward - channel) * tint_amount_) / 255.0);
  };
  const float r = mix(colour.r, tint_.r), g = mix(colour.g, tint_.g), b = mix(colour.b, tint_.b);
  const float alpha = static_cast<float>(colour.a / 255.0);
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      int hits = 0;
      for (int sy = 0; sy < 4; ++sy) {
        for (int sx = 0; sx < 4; ++sx) {
          // Samples sit at the centres of a 4 by 4 grid, so 8 hits give half the colour's alpha.
          const Point m = to_model(x + (sx + 0.5) / 4.0, y + (sy + 0.5) / 4.0);
          if (shape.inside(m.x, m.y)) ++hits;
        }
      }
      if (hits == 0) continue;
      const float a = alpha * static_cast<float>(hits) / 16.0F;
      float* p = &premultiplied_[(static_cast<std::size_t>(y) * kSize + x) * 4];
      p[0] = r * a + p[0] * (1.0F - a);
      p[1] = g * a + p[1] * (1.0F - a);
      p[2] = b * a + p[2] * (1.0F - a);
      p[3] = a + p[3] * (1.0F - a);
    }
  }
}

std::vector<std::uint8_t> Canvas::pixels() const {
  std::vector<std::uint8_t> out(premultiplied_.size());
  const auto byte = [](float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0F, 1.0F) * 255.0F)); };
  for (std::size_t i = 0; i < premultiplied_.size(); i += 4) {
    const float a = premultiplied_[i + 3];
    const std::uint8_t alpha = byte(a);
    // Skipping here also keeps a zero alpha out of the division below.
    if (alpha == 0) continue;  // fully transparent stays (0, 0, 0, 0)
    // Undoes the premultiplication, so a half-covered edge keeps its full colour.
    for (int c = 0; c < 3; ++c) out[i + c] = byte(premultiplied_[i + c] / a);
    out[i + 3] = alpha;
  }
  return out;
}

}  // namespace pet_art
