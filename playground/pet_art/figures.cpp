/*
 * Paints the girl, the whale and the signs as layered shapes at fixed coordinates, with y growing
 * downwards; a pose offsets those coordinates, switches layers and picks a face. Bodies are
 * gathered as lists of growable parts and painted twice, grown for the outline and then at true
 * size, so list order decides depth. Eyes, mouths and other details go straight onto the canvas
 * afterwards, and later calls paint over earlier ones.
 */
#include "figures.hpp"

#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

namespace pet_art {
namespace {

// The fixed palette.
constexpr Rgba kOutline{29, 23, 57, 255};
constexpr Rgba kSkin{255, 226, 208, 255};
constexpr Rgba kHair{46, 96, 150, 255};
constexpr Rgba kHairLight{98, 158, 210, 255};
constexpr Rgba kDress{232, 242, 252, 255};
constexpr Rgba kCollar{52, 70, 140, 255};
constexpr Rgba kShoe{52, 70, 140, 255};
constexpr Rgba kEye{40, 36, 78, 255};
constexpr Rgba kWhite{255, 255, 255, 255};
constexpr Rgba kMouth{150, 50, 70, 255};
constexpr Rgba kTongue{235, 146, 158, 255};
constexpr Rgba kWhaleBack{66, 118, 196, 255};
constexpr Rgba kWhaleBelly{214, 232, 246, 255};
constexpr Rgba kWhaleGroove{48, 92, 170, 255};
constexpr Rgba kWhaleSpot{128, 172, 228, 255};
constexpr Rgba kLight{255, 244, 180, 255};
constexpr Rgba kBubbleFill{190, 230, 255, 80};
constexpr Rgba kBubbleRim{130, 196, 240, 235};
constexpr Rgba kHeart{240, 90, 130, 255};
constexpr Rgba kQuestion{255, 196, 64, 255};
constexpr Rgba kExclaim{240, 70, 70, 255};
constexpr Rgba kNap{120, 150, 230, 255};
// Growth in model units, added to radii and polygon padding; it scales with the figure when
// Canvas::place does.
constexpr double kOutlineWidth = 3.0;

// Scales the colour's own alpha and clamps the factor: kLight at 0.35 gets alpha 89, and a factor
// above 1 changes nothing.
Rgba with_alpha(Rgba c, double opacity) {
  c.a = static_cast<std::uint8_t>(std::lround(c.a * std::clamp(opacity, 0.0, 1.0)));
  return c;
}

Point add(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }

// A figure part: shapes built for a given growth, so the same list gives
// the outline (grown) and the fill.
struct Part {
  std::function<Shape(double)> shape;
  Rgba colour;
};

// Outlines must be finished before the first fill: where parts overlap, the fills cover the lines
// between them and one line remains around the joined silhouette. Filling part by part would leave
// seams at the joints.
void draw_outlined(Canvas& canvas, const std::vector<Part>& parts) {
  for (const Part& part : parts) canvas.fill(part.shape(kOutlineWidth), kOutline);
  for (const Part& part : parts) canvas.fill(part.shape(0.0), part.colour);
}

void draw_eye(Canvas& canvas, Point c, Eyes eyes) {
  switch (eyes) {
    case Eyes::Open:
    case Eyes::Up: {
      // Looking up moves only the large highlight, from 3 to 6 above the eye's centre; the dark
      // ellipse stays put.
      const double up = eyes == Eyes::Up ? -3.0 : 0.0;
      canvas.fill(ellipse(c, 5.2, 7.8), kEye);
      canvas.fill(ellipse({c.x + 1.4, c.y - 3.0 + up}, 2.1, 2.4), kWhite);
      canvas.fill(ellipse({c.x - 1.2, c.y + 3.5}, 1.2, 1.2), with_alpha(kWhite, 0.7));
      break;
    }
    case Eyes::Closed:
      // The control point lies below the ends, so the lid sags: ends at c.y + 1, lowest point at
      // c.y + 3.5. Happy turns this over and peaks at c.y - 1.5.
      canvas.fill(curve({c.x - 6, c.y + 1}, {c.x, c.y + 6}, {c.x + 6, c.y + 1}, 2.6), kEye);
      break;
    case Eyes::Happy:
      canvas.fill(curve({c.x - 6, c.y + 3}, {c.x, c.y - 6}, {c.x + 6, c.y + 3}, 2.6), kEye);
      break;
    case Eyes::Wide:
      canvas.fill(ellipse(c, 6.8, 8.6), kEye);
      // White over dark leaves a rim 1.8 wide, and the pupil comes last so the white cannot hide
      // it.
      canvas.fill(ellipse(c, 5.0, 6.8), kWhite);
      canvas.fill(ellipse(c, 2.4, 2.8), kEye);
      break;
  }
}

void draw_mouth(Canvas& canvas, Point m, Mouth mouth) {
  switch (mouth) {
    case Mouth::Smile:
      canvas.fill(curve({m.x - 6, m.y - 2}, {m.x, m.y + 5}, {m.x + 6, m.y - 2}, 2.4), kOutline);
      break;
    case Mouth::Open:
      canvas.fill(ellipse({m.x, m.y + 1}, 5.5, 4.8), kOutline);
      canvas.fill(ellipse({m.x, m.y + 1}, 4.0, 3.4), kMouth);
      canvas.fill(ellipse({m.x, m.y + 3}, 3.0, 1.6), kTongue);
      break;
    case Mouth::Wide:
      canvas.fill(ellipse({m.x, m.y + 1}, 7.5, 6.5), kOutline);
      canvas.fill(ellipse({m.x, m.y + 1}, 6.0, 5.0), kMouth);
      canvas.fill(ellipse({m.x, m.y + 4}, 4.0, 2.2), kTongue);
      break;
    case Mouth::Pucker:
      canvas.fill(minus(ellipse(m, 3.6, 3.6), ellipse(m, 1.6, 1.8)), kOutline);
      break;
    case Mouth::Chew:
      canvas.fill(polyline({{m.x - 6, m.y}, {m.x - 3, m.y + 2.5}, {m.x, m.y}, {m.x + 3, m.y + 2.5}, {m.x + 6, m.y}}, 2.2),
                  kOutline);
      break;
    case Mouth::Flat:
      canvas.fill(curve({m.x - 5, m.y + 1}, {m.x, m.y - 1}, {m.x + 5, m.y + 1}, 2.2), kOutline);
      break;
    case Mouth::Full:
      canvas.fill(ellipse({m.x + 9, m.y - 3}, 7, 6), kSkin);
      canvas.fill(curve({m.x - 4, m.y}, {m.x, m.y + 2}, {m.x + 4, m.y}, 2.2), kOutline);
      break;
  }
}

// The shoulder arrives already shifted; elbow and hand get the shift here. The head offset is not
// applied, so a hand at the mouth stays put when the head moves. The closures copy their points
// and can outlive this call.
std::vector<Part> arm_parts(Point shoulder, const Arm& arm, Point shift) {
  const Point elbow = add(arm.elbow, shift), hand = add(arm.hand, shift);
  return {
      {[=](double g) { return capsule(shoulder, elbow, 7.0 + g); }, kDress},
      {[=](double g) { return capsule(elbow, hand, 5.2 + g); }, kSkin},
      {[=](double g) { return ellipse(hand, 7.0 + g, 6.6 + g); }, kSkin},
  };
}

}  // namespace

void draw_girl(Canvas& canvas, const Girl& girl) {
  const Point s = girl.shift;
  const Point h = add(s, girl.head);
  const auto at = [](Point base, double x, double y) { return Point{base.x + x, base.y + y}; };
  const Point back_shoulder = at(s, 134, 203), front_shoulder = at(s, 166, 203);

  // Back to front. The long hair hangs from the head's origin but ends at the body's, so moving
  // the head slants it, and a positive sway pushes just its lower end to the left.
  std::vector<Part> body = {
      // The long hair behind everything.
      {[=](double g) { return tapered(at(h, 116, 150), at(s, 108 - girl.sway, 228), 20 + g, 10 + g); }, kHair},
      {[=](double g) { return ellipse(at(h, 146, 134), 54 + g, 50 + g); }, kHair},
      {[=](double g) { return capsule(at(s, 139, 258), at(s, 138, 293), 7 + g); }, kSkin},
      {[=](double g) { return capsule(at(s, 161, 258), at(s, 163, 293), 7 + g); }, kSkin},
      {[=](double g) { return ellipse(at(s, 136, 298), 11 + g, 6.5 + g); }, kShoe},
      {[=](double g) { return ellipse(at(s, 167, 298), 11 + g, 6.5 + g); }, kShoe},
  };
  // Placed after the legs and before the dress, so the dress covers part of the shoulder.
  if (!girl.back.in_front) {
    auto arm = arm_parts(back_shoulder, girl.back, s);
    body.insert(body.end(), arm.begin(), arm.end());
  }
  body.push_back({[=](double g) {
                    return polygon({at(s, 133, 190), at(s, 167, 190), at(s, 191, 262), at(s, 109, 262)}, g);
                  },
                  kDress});
  body.push_back({[=](double g) { return capsule(at(s, 150, 184), at(s, 150, 196), 7 + g); }, kSkin});
  body.push_back({[=](double g) { return ellipse(at(h, 152, 146), 44 + g, 42 + g); }, kSkin});
  body.push_back({[=](double g) { return ellipse(at(h, 158, 112), 46 + g, 22 + g, 0.12); }, kHair});
  body.push_back({[=](double g) { return tapered(at(h, 186, 116), at(h, 194, 160), 9 + g, 4 + g); }, kHair});
  // Even when it is not in front, this arm joins after the dress and the hair and lies over them;
  // the flag decides whether it also covers the details painted below.
  if (!girl.front.in_front) {
    auto arm = arm_parts(front_shoulder, girl.front, s);
    body.insert(body.end(), arm.begin(), arm.end());
  }
  draw_outlined(canvas, body);

  // Details without outlines.
  canvas.fill(polygon({at(s, 135, 193), at(s, 165, 193), at(s, 150, 214)}), kCollar);
  canvas.fill(ellipse(at(s, 150, 240), 34, 3), with_alpha(kCollar, 0.5));
  canvas.fill(ellipse(at(h, 132, 104), 11, 6, -0.5), kHairLight);
  canvas.fill(ellipse(at(h, 118, 104), 11, 6, 0.5), kHairLight);
  canvas.fill(curve(at(h, 128, 100), at(h, 150, 94), at(h, 176, 104), 3.0), with_alpha(kHairLight, 0.8));
  if (girl.blush > 0.0) {
    canvas.fill(ellipse(at(h, 139, 166), 8, 4), with_alpha({247, 165, 183, 255}, girl.blush));
    canvas.fill(ellipse(at(h, 185, 164), 6, 3.5), with_alpha({247, 165, 183, 255}, girl.blush));
  }
  draw_eye(canvas, at(h, 146, 150), girl.eyes);
  draw_eye(canvas, at(h, 177, 149), girl.eyes);
  draw_mouth(canvas, at(h, 159, 175), girl.mouth);

  // Arms in front get their own outline pass after the face, so their lines show against the head
  // and dress instead of merging with them.
  std::vector<Part> in_front;
  if (girl.back.in_front) {
    auto arm = arm_parts(back_shoulder, girl.back, s);
    in_front.insert(in_front.end(), arm.begin(), arm.end());
  }
  if (girl.front.in_front) {
    auto arm = arm_parts(front_shoulder, girl.front, s);
    in_front.insert(in_front.end(), arm.begin(), arm.end());
  }
  if (!in_front.empty()) draw_outlined(canvas, in_front);
}

void draw_whale(Canvas& canvas, const Whale& whale) {
  // y grows downwards, so a raised tail subtracts: tail 1 puts the stock at y 154, 0 at 170 and -1
  // at 186. The flukes are placed from the stock and follow it.
  const double lift = whale.tail * 16.0;
  const Point stock{34, 170 - lift};
  const std::vector<Part> body = {
      {[=](double g) { return tapered({84, 204}, stock, 30 + g, 9 + g); }, kWhaleBack},
      {[=](double g) { return ellipse({stock.x - 8, stock.y - 12}, 22 + g, 8 + g, -1.0 - whale.tail * 0.3); },
       kWhaleBack},
      {[=](double g) { return ellipse({stock.x - 14, stock.y + 6}, 22 + g, 8 + g, 0.35 - whale.tail * 0.3); },
       kWhaleBack},
      {[=](double g) { return ellipse({150, 152}, 18 + g, 9 + g, -0.2); }, kWhaleBack},
      {[=](double g) { return ellipse({168, 206}, 122 + g, 56 + g); }, kWhaleBack},
      {[=](double g) { return ellipse({236, 204}, 56 + g, 50 + g); }, kWhaleBack},
  };
  draw_outlined(canvas, body);
  // The belly, inside the body.
  canvas.fill(both(any({ellipse({168, 206}, 122, 56), ellipse({236, 204}, 56, 50)}), ellipse({186, 240}, 106, 36)),
              kWhaleBelly);
  for (const Point spot : {Point{120, 170}, Point{100, 186}, Point{142, 164}, Point{186, 162}}) {
    canvas.fill(ellipse(spot, 5, 3.5), kWhaleSpot);
  }
  // The throat groove the swallow runs along.
  canvas.fill(curve({229, 177}, {235, 183}, {241, 177}, 2.6), kWhaleGroove);
  // Eye, clear of the throat and the jaw.
  canvas.fill(ellipse({256, 164}, 5.5, 7.0), kEye);
  canvas.fill(ellipse({257.5, 161}, 2.0, 2.3), kWhite);
  // The lip: its curve drops from y 190 to 196 and back across x 249..275.
  if (whale.long_lip) {
    canvas.fill(curve({248, 189}, {262, 203}, {276, 189}, 3.0), kOutline);
    canvas.fill(polyline({{276, 189}, {286, 195}}, 3.0), kOutline);
  } else {
    canvas.fill(curve({252, 191}, {264, 201}, {276, 190}, 2.6), kOutline);
  }
  // Pectoral fin over the body.
  const std::vector<Part> fin = {
      {[=](double g) { return ellipse({176, 246}, 26 + g, 10 + g, 0.55 + whale.fin * 0.35); }, kWhaleBack},
  };
  draw_outlined(canvas, fin);
}

void bubble(Canvas& canvas, Point c, double r) {
  canvas.fill(ellipse(c, r, r), kBubbleFill);
  canvas.fill(minus(ellipse(c, r, r), ellipse(c, r - 2.2, r - 2.2)), kBubbleRim);
  canvas.fill(ellipse({c.x - r * 0.38, c.y - r * 0.38}, r * 0.24, r * 0.18, -0.7), with_alpha(kWhite, 0.9));
}

void sparkle(Canvas& canvas, Point c, double r, double opacity) {
  std::vector<Point> star;
  // Eight corners alternate between the full radius and 0.28 of it, starting straight up and going
  // clockwise on screen. With r = 10 the tips reach 10 and the notches 2.8.
  for (int k = 0; k < 8; ++k) {
    const double angle = k * std::numbers::pi / 4.0;
    const double reach = k % 2 == 0 ? r : r * 0.28;
    star.push_back({c.x + reach * std::sin(angle), c.y - reach * std::cos(angle)});
  }
  canvas.fill(polygon(star), with_alpha(kLight, opacity));
  canvas.fill(ellipse(c, r * 0.18, r * 0.18), with_alpha(kWhite, opacity));
}

// Two round lobes and a downward triangle form one shape, so growing it by 2 outlines the heart
// without inner lines. For size 10 the lobes have radius 5.6 and the tip is 11.5 below the centre.
void heart(Canvas& canvas, Point c, double size) {
  const auto shape = [&](double g) {
    return any({ellipse({c.x - size * 0.5, c.y - size * 0.2}, size * 0.56 + g, size * 0.56 + g),
                ellipse({c.x + size * 0.5, c.y - size * 0.2}, size * 0.56 + g, size * 0.56 + g),
                polygon({{c.x - size * 1.02, c.y}, {c.x + size * 1.02, c.y}, {c.x, c.y + size * 1.15}}, g)});
  };
  canvas.fill(shape(2.0), kOutline);
  canvas.fill(shape(0.0), kHeart);
  canvas.fill(ellipse({c.x - size * 0.55, c.y - size * 0.35}, size * 0.18, size * 0.12, -0.6), with_alpha(kWhite, 0.8));
}

void question_mark(Canvas& canvas, Point c, double size) {
  const double w = size * 0.2;
  // A curve takes its full width but a capsule or ellipse its radius, so growth counts twice in
  // one and once in the other. For size 34 the hook widens from 6.8 to 10.8 and the stem's radius
  // from 3.4 to 5.4.
  const auto draw = [&](double g, Rgba colour) {
    canvas.fill(curve({c.x - size * 0.45, c.y - size * 0.6}, {c.x - size * 0.2, c.y - size * 1.35},
                      {c.x + size * 0.4, c.y - size * 0.75}, w + 2 * g),
                colour);
    canvas.fill(curve({c.x + size * 0.4, c.y - size * 0.75}, {c.x + size * 0.55, c.y - size * 0.3},
                      {c.x, c.y - size * 0.05}, w + 2 * g),
                colour);
    canvas.fill(capsule({c.x, c.y - size * 0.05}, {c.x, c.y + size * 0.25}, w / 2 + g), colour);
    canvas.fill(ellipse({c.x, c.y + size * 0.62}, w * 0.75 + g, w * 0.75 + g), colour);
  };
  draw(2.0, kOutline);
  draw(0.0, kQuestion);
}

void exclamation_mark(Canvas& canvas, Point c, double size) {
  const auto draw = [&](double g, Rgba colour) {
    canvas.fill(tapered({c.x, c.y - size}, {c.x, c.y + size * 0.3}, size * 0.2 + g, size * 0.1 + g), colour);
    canvas.fill(ellipse({c.x, c.y + size * 0.7}, size * 0.15 + g, size * 0.15 + g), colour);
  };
  draw(2.0, kOutline);
  draw(0.0, kExclaim);
}

void nap_mark(Canvas& canvas, Point c, double size) {
  const double h = size / 2.0;
  const std::vector<Point> zed = {{c.x - h, c.y - h}, {c.x + h, c.y - h}, {c.x - h, c.y + h}, {c.x + h, c.y + h}};
  // The extra 4 of width is 2 on either side, the same border the other marks get by growth.
  canvas.fill(polyline(zed, size * 0.2 + 4.0), kOutline);
  canvas.fill(polyline(zed, size * 0.2), kNap);
}

void hiccup_sign(Canvas& canvas, Point c, double size) {
  canvas.fill(ellipse(c, size + 2, size * 0.7 + 2), kOutline);
  canvas.fill(ellipse(c, size, size * 0.7), kWhite);
  canvas.fill(polyline({{c.x - size * 0.6, c.y}, {c.x - size * 0.3, c.y - size * 0.25}, {c.x, c.y + size * 0.1},
                        {c.x + size * 0.3, c.y - size * 0.25}, {c.x + size * 0.6, c.y}},
                       2.4),
              kCollar);
  canvas.fill(capsule({c.x - size * 0.9, c.y + size * 0.8}, {c.x - size * 1.2, c.y + size * 1.1}, 1.6), kOutline);
}

// Two flat elliptical bands, the wide faint one under the narrow bright one. For r = 100 the
// height radius is 32, so the faint band spans 91 to 109 across but 25 to 41 in height.
void light_ring(Canvas& canvas, Point c, double r, double strength) {
  const double ry = r * 0.32;
  canvas.fill(minus(ellipse(c, r + 9, ry + 9), ellipse(c, r - 9, ry - 7)), with_alpha(kLight, 0.35 * strength));
  canvas.fill(minus(ellipse(c, r + 3, ry + 3), ellipse(c, r - 3, ry - 2)), with_alpha(kLight, 0.95 * strength));
}

// Halo, body and white core are stacked from large to small; the inner two are opaque and hide
// what was painted under them.
void glow(Canvas& canvas, Point c, double rx, double ry) {
  canvas.fill(ellipse(c, rx + 14, ry + 14), with_alpha(kLight, 0.35));
  canvas.fill(ellipse(c, rx, ry), kLight);
  canvas.fill(ellipse(c, rx * 0.7, ry * 0.75), kWhite);
}

}  // namespace pet_art
