#pragma once
// The pet's figures: the girl, her whale form, and the small signs and
// effects around them. Everything faces right.

#include "raster.hpp"

namespace pet_art {

enum class Eyes { Open, Closed, Happy, Wide, Up };
enum class Mouth { Smile, Open, Pucker, Chew, Flat, Wide, Full };

struct Arm {
  Point elbow;
  Point hand;
  bool in_front = false;  // drawn over the head and the body
};

struct Girl {
  Point shift{};        // the whole figure
  Point head{};         // the head against the body
  Eyes eyes = Eyes::Open;
  Mouth mouth = Mouth::Smile;
  double blush = 0.6;   // 0..1
  double sway = 0.0;    // the long hair, in pixels
  Arm back{{126, 228}, {121, 250}};
  Arm front{{174, 228}, {179, 250}};
};

struct Whale {
  double tail = 0.0;  // -1 down .. 1 up
  double fin = 0.0;   // -1 .. 1
  bool long_lip = false;
};

void draw_girl(Canvas& canvas, const Girl& girl);
void draw_whale(Canvas& canvas, const Whale& whale);

void bubble(Canvas& canvas, Point centre, double radius);
void sparkle(Canvas& canvas, Point centre, double radius, double opacity = 1.0);
void heart(Canvas& canvas, Point centre, double size);
void question_mark(Canvas& canvas, Point centre, double size);
void exclamation_mark(Canvas& canvas, Point centre, double size);
void nap_mark(Canvas& canvas, Point centre, double size);
void hiccup_sign(Canvas& canvas, Point centre, double size);
void light_ring(Canvas& canvas, Point centre, double radius, double strength);
void glow(Canvas& canvas, Point centre, double rx, double ry);

}  // namespace pet_art
