// The toolbar pictures (16 x 16 with transparency) and the program icon.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <iterator>
#include <string>
#include <utility>

#include "tools/assets/assets.h"

namespace cratory::assets {

namespace {

constexpr int T = kToolbarSize;
constexpr double kPi = 3.14159265358979323846;

constexpr Rgba kBlueLight{110, 170, 255};
constexpr Rgba kBlueDark{26, 84, 196};
constexpr Rgba kBlueInk{14, 40, 110};

// A shape with a dark rim: the rim is the shape grown by width, painted first.
void Outlined(Canvas& c, const Sdf& shape, Rgba ink, double width,
              const std::function<Rgba(double, double)>& fill) {
  c.Paint(Grow(shape, width), ink);
  c.Paint(shape, fill);
}

// Glossy blue: light at the top, deeper at the bottom.
std::function<Rgba(double, double)> BlueGloss(double top = 1, double bottom = 15) {
  return [=](double, double y) {
    return Mix(kBlueLight, kBlueDark, std::clamp((y - top) / (bottom - top), 0.0, 1.0));
  };
}

Canvas Restart() {
  Canvas c(T, T);
  Outlined(c, Polygon({{4, 2.5}, {13.5, 8}, {4, 13.5}}), kBlueInk, 0.9, BlueGloss(2, 14));
  return c;
}

Canvas Bell() {
  Canvas c(T, T);
  const Rgba ink{120, 80, 0};
  Sdf bell = Union(Circle(8, 6.5, 4.2), Polygon({{3.8, 6.5}, {12.2, 6.5}, {13.8, 12}, {2.2, 12}}));
  bell = Union(bell, Box(1.5, 11, 14.5, 13, 1));
  c.Paint(Grow(Circle(8, 14, 1.4), 0.8), ink);
  c.Paint(Circle(8, 14, 1.4), Rgba{200, 140, 20});
  c.Paint(Grow(Circle(8, 2.2, 1.1), 0.8), ink);
  c.Paint(Circle(8, 2.2, 1.1), Rgba{255, 220, 60});
  Outlined(c, bell, ink, 0.9, [](double x, double) {
    // Lit from the left like a polished bell.
    return Mix(Rgba{255, 246, 150}, Rgba{236, 170, 0}, std::clamp((x - 3) / 10, 0.0, 1.0));
  });
  return c;
}

Canvas About() {
  Canvas c(T, T);
  const Sdf balloon = Union(Box(1, 1, 15, 12, 3), Polygon({{3.5, 10}, {7.5, 10}, {2, 15.2}}));
  Outlined(c, balloon, Rgba{70, 80, 100}, 0.9, [](double, double) { return Rgba{255, 255, 255}; });
  c.Paint(Circle(8, 3.9, 1.25), kBlueDark);
  c.Paint(Box(6.9, 5.8, 9.1, 10.2, 0.3), kBlueDark);
  return c;
}

Canvas Quit() {
  Canvas c(T, T);
  const Rgba wood{168, 98, 44};
  // The door frame with the dark way out, the door itself swung open to the right.
  c.Paint(Box(6, 0.5, 15.5, 15.5), Rgba{90, 56, 30});
  c.Paint(Box(7.5, 2, 14, 15.5), Rgba{24, 20, 28});
  c.Paint(Polygon({{11, 2}, {15.5, 0.8}, {15.5, 15.5}, {11, 15.5}}), Rgba{90, 56, 30});
  c.Paint(Polygon({{11.8, 2.9}, {14.8, 2}, {14.8, 15.5}, {11.8, 15.5}}), wood);
  c.Paint(Circle(12.9, 9, 0.7), Rgba{250, 220, 90});
  const Sdf arrow = Union(Box(0.5, 6.5, 6, 9.5), Polygon({{5, 3.5}, {10.5, 8}, {5, 12.5}}));
  Outlined(c, arrow, kBlueInk, 0.9, BlueGloss(4, 12));
  return c;
}

Canvas Undo() {
  Canvas c(T, T);
  // Up from the right, over the top, and down on the left into the head.
  Sdf arrow = Arc(9, 10.5, 4.4, 1.35, kPi, 2 * kPi);
  arrow = Union(arrow, Segment(13.4, 10.5, 13.4, 13.5, 1.35));
  arrow = Union(arrow, Polygon({{0.8, 9.6}, {8.6, 9.6}, {4.7, 14.8}}));
  Outlined(c, arrow, kBlueInk, 0.9, BlueGloss(4, 15));
  return c;
}

Canvas Flag() {
  Canvas c(T, T);
  // The pole, then a chequered cloth in whole pixels so the squares stay sharp.
  c.FillRect(1, 1, 3, 15, Rgba{40, 34, 30});
  c.FillRect(2, 2, 2, 15, Rgba{150, 140, 130});
  c.FillRect(1, 0, 3, 0, Rgba{40, 34, 30});
  c.FillRect(4, 1, 15, 11, Rgba{0, 0, 0});
  for (int y = 2; y <= 10; ++y) {
    for (int x = 5; x <= 14; ++x) {
      const bool dark = ((x - 5) / 2 + (y - 2) / 2) % 2 == 1;
      c.At(x, y) = dark ? Rgba{20, 20, 20} : Rgba{250, 250, 250};
    }
  }
  return c;
}

Canvas Help() {
  Canvas c(T, T);
  Outlined(c, Circle(8, 8, 6.9), kBlueInk, 0.9, BlueGloss(1, 15));
  const Rgba white{255, 255, 255};
  Sdf mark = Arc(8, 5.9, 2.4, 1.05, kPi, kPi * 2.35);
  mark = Union(mark, Segment(9.45, 7.8, 8, 9.1, 1.05));
  mark = Union(mark, Segment(8, 9.1, 8, 9.9, 1.05));
  c.Paint(mark, white);
  c.Paint(Circle(8, 12.4, 1.2), white);
  return c;
}

Canvas Update() {
  Canvas c(T, T);
  const Sdf arrow = Union(Box(5, 1, 11, 8.5), Polygon({{1.3, 7.5}, {14.7, 7.5}, {8, 14.6}}));
  Outlined(c, arrow, kBlueInk, 0.9, BlueGloss(1, 15));
  return c;
}

}  // namespace

std::vector<Canvas> ToolbarIcons() {
  return {Restart(), Bell(), About(), Quit(), Undo(), Flag(), Help(), Update()};
}

namespace {

// The crate's measures at one size: those of the 32-pixel design, each scaled
// to this size and kept at least one pixel.
struct CrateMeasures {
  explicit CrateMeasures(int size) : S(size) {
    const auto scaled = [this](int at32) { return std::max(1, (at32 * S + 16) / 32); };
    outline = scaled(1);
    frame = std::max(2, 5 * S / 32);
    bevel = scaled(1);
    face0 = outline + frame + outline;
    faceSize = S - 2 * face0;
    // The X keeps its share of the face; below 32 pixels one pixel is enough.
    halfX = S < 32 ? 0 : 3 * S / 64;
    shadowX = std::max(1, (halfX + 1) / 2);
    // Studs stand clear of both outlines, so the smallest frame has none.
    stud = std::min(scaled(2), frame - 2);
    stud0 = outline + std::max(1, (frame - stud) / 2);
  }
  int S;
  int outline, frame, bevel;
  int face0;  // first ring of the grey face
  int faceSize;
  int halfX, shadowX;  // the X's half-width and its shadow's
  int stud, stud0;
};

constexpr Rgba kInk{0, 0, 0};
constexpr Rgba kYellow{252, 212, 0}, kYellowLit{255, 240, 120}, kYellowDim{200, 150, 0};
constexpr Rgba kGrey{150, 150, 150}, kGreyLit{186, 186, 186}, kGreyDim{108, 108, 108};

}  // namespace

// Hard pixels only, so the picture stays within its 16 colours. Every edge is
// level, upright or at 45 degrees, so the crate needs no smoothing at any size:
// each size is drawn from its own measures rather than scaled from another.
namespace {

// One pixel of the desktop icon: a crate of the given measures, its yellow
// frame lit from the upper left, a grey face with a yellow cross, studs at
// the corners.
Rgba AppIconPixel(const CrateMeasures& m, int x, int y) {
  const int S = m.S, outline = m.outline, frame = m.frame, bevel = m.bevel, face0 = m.face0,
            faceSize = m.faceSize, halfX = m.halfX, shadowX = m.shadowX, stud = m.stud,
            stud0 = m.stud0;
  const auto inStud = [&](int v) {
    return (v >= stud0 && v < stud0 + stud) || (v <= S - 1 - stud0 && v > S - 1 - stud0 - stud);
  };
  if (inStud(x) && inStud(y)) return kInk;
  const int ring = std::min(std::min(x, y), std::min(S - 1 - x, S - 1 - y));
  if (ring >= outline && ring < outline + frame) {
    // Lit above and left of the diagonal from the lower left corner.
    if (ring >= outline + bevel) return kYellow;
    return (x <= y && x + y < S) || (y < x && x + y < S - 1) ? kYellowLit : kYellowDim;
  }
  if (ring < face0) return kInk;
  const int fx = x - face0, fy = y - face0;
  if (std::abs(fx - fy) <= halfX || std::abs(fx + fy - (faceSize - 1)) <= halfX) {
    return halfX > 0 && fx - fy > halfX - shadowX && fx - fy <= halfX ? kYellowDim : kYellow;
  }
  if (fx >= faceSize - bevel || fy >= faceSize - bevel) return kGreyLit;
  if (fx < bevel || fy < bevel) return kGreyDim;
  return kGrey;
}

}  // namespace

Canvas AppIcon(int size) {
  const CrateMeasures m(size);
  Canvas c(m.S, m.S, kInk);
  for (int y = 0; y < m.S; ++y) {
    for (int x = 0; x < m.S; ++x) c.At(x, y) = AppIconPixel(m, x, y);
  }
  return c;
}

namespace {

std::string Hex(Rgba c) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", c.r, c.g, c.b);
  return text;
}

std::string Number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

std::string Rect(double x, double y, double w, double h, Rgba fill) {
  return "  <rect x=\"" + Number(x) + "\" y=\"" + Number(y) + "\" width=\"" + Number(w) +
         "\" height=\"" + Number(h) + "\" fill=\"" + Hex(fill) + "\"/>\n";
}

std::string Polygon(std::initializer_list<std::pair<double, double>> points, double dx, double dy,
                    Rgba fill) {
  std::string list;
  for (const auto& [x, y] : points) {
    if (!list.empty()) list += ' ';
    list += Number(x + dx) + "," + Number(y + dy);
  }
  return "  <polygon points=\"" + list + "\" fill=\"" + Hex(fill) + "\"/>\n";
}

}  // namespace

// The same shapes as AppIcon's pixels at the largest size, as outlines: a
// pixel there covers the unit square right of and below its corner, and a
// band of pixels whose centres lie within h of a diagonal is the band within
// h + 1/2 of it.
std::string AppIconSvg() {
  const CrateMeasures m(kDesktopIconSizes[std::size(kDesktopIconSizes) - 1]);
  const double S = m.S, o = m.outline, F = m.faceSize, f0 = m.face0, b = m.bevel;
  const double H = m.halfX + 0.5;
  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Number(S) +
                    "\" height=\"" + Number(S) + "\" viewBox=\"0 0 " + Number(S) + " " + Number(S) +
                    "\">\n";
  svg += Rect(0, 0, S, S, kInk);
  // The frame, lit above the diagonal from the lower left corner.
  svg += Polygon({{o, o}, {S - o, o}, {o, S - o}}, 0, 0, kYellowLit);
  svg += Polygon({{S - o, o}, {S - o, S - o}, {o, S - o}}, 0, 0, kYellowDim);
  svg += Rect(o + b, o + b, S - 2 * (o + b), S - 2 * (o + b), kYellow);
  svg += Rect(o + m.frame, o + m.frame, S - 2 * (o + m.frame), S - 2 * (o + m.frame), kInk);
  // The face, dim at the top and left, lit at the bottom and right.
  svg += Rect(f0, f0, F, F, kGreyLit);
  svg += Rect(f0, f0, F - b, F - b, kGreyDim);
  svg += Rect(f0 + b, f0 + b, F - 2 * b, F - 2 * b, kGrey);
  // The X, and the shadow on the upper side of its falling stroke.
  svg += Polygon({{0, 0}, {H, 0}, {F, F - H}, {F, F}, {F - H, F}, {0, H}}, f0, f0, kYellow);
  svg += Polygon({{F - H, 0}, {F, 0}, {F, H}, {H, F}, {0, F}, {0, F - H}}, f0, f0, kYellow);
  const double A = H - m.shadowX;
  svg += Polygon({{A, 0}, {H, 0}, {F, F - H}, {F, F - A}}, f0, f0, kYellowDim);
  // The four studs at the frame's corners.
  for (const double x : {double(m.stud0), S - m.stud0 - m.stud}) {
    for (const double y : {double(m.stud0), S - m.stud0 - m.stud}) {
      svg += Rect(x, y, m.stud, m.stud, kInk);
    }
  }
  return svg + "</svg>\n";
}

Canvas MainIcon() {
  return AppIcon(kIconSize);
}

}  // namespace cratory::assets
