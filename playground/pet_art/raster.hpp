#pragma once
// A small analytic rasterizer for the pet's artwork: shapes are inside tests,
// each pixel's coverage comes from 4 x 4 samples, and colours are composited
// "over" in premultiplied floats so that translucent light and bubbles blend.

#include <cstdint>
#include <functional>
#include <vector>

namespace pet_art {

struct Rgba {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;
};

struct Point {
  double x = 0.0, y = 0.0;
};

struct Box {
  double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 0.0;
};

// An inside test over model coordinates and a box that holds every inside point.
struct Shape {
  std::function<bool(double, double)> inside;
  Box bounds;
};

Shape ellipse(Point centre, double rx, double ry, double angle = 0.0);
Shape capsule(Point a, Point b, double radius);
// A capsule whose radius goes from ra at a to rb at b.
Shape tapered(Point a, Point b, double ra, double rb);
// A polygon, grown by pad (for outlines).
Shape polygon(std::vector<Point> points, double pad = 0.0);
// A quadratic curve stroked with the given width.
Shape curve(Point p0, Point p1, Point p2, double width);
// A polyline stroked with the given width.
Shape polyline(std::vector<Point> points, double width);
// Points inside the first shape and outside the second.
Shape minus(Shape base, Shape hole);
Shape both(Shape a, Shape b);
// Points inside any of the shapes.
Shape any(std::vector<Shape> shapes);

class Canvas {
 public:
  static constexpr int kSize = 320;

  Canvas();

  // Model-to-canvas placement for the shapes filled after it: scale about
  // the pivot, then shift.
  void place(Point pivot, double scale, Point shift);
  // Mixes every colour filled after it toward the tint by the amount (0 off).
  void tint(Rgba colour, double amount);

  void fill(const Shape& shape, Rgba colour);

  // 8-bit straight RGBA, row-major.
  std::vector<std::uint8_t> pixels() const;

 private:
  Point to_model(double x, double y) const;

  std::vector<float> premultiplied_;
  Point pivot_{};
  double scale_ = 1.0;
  Point shift_{};
  Rgba tint_{};
  double tint_amount_ = 0.0;
};

}  // namespace pet_art
