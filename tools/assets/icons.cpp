// The toolbar pictures (16 x 16 with transparency) and the program icon.

#include <algorithm>
#include <cmath>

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

// Hard pixels only, so the picture stays within its 16 colours. Every edge is
// level, upright or at 45 degrees, so the crate needs no smoothing at any size:
// each size is drawn from its own measures rather than scaled from another.
Canvas AppIcon(int size) {
  const int S = size;
  // The measures of the 32-pixel design, each scaled to this size and kept at
  // least one pixel: outline, frame, bevel, the X's half-width, studs.
  const auto scaled = [S](int at32) { return std::max(1, (at32 * S + 16) / 32); };
  const int outline = scaled(1);
  const int frame = std::max(2, 5 * S / 32);
  const int bevel = scaled(1);
  const int face0 = outline + frame + outline;  // first ring of the grey face
  const int faceSize = S - 2 * face0;
  // The X keeps its share of the face; below 32 pixels one pixel is enough.
  const int halfX = S < 32 ? 0 : 3 * S / 64;
  const int shadowX = std::max(1, (halfX + 1) / 2);
  // Studs stand clear of both outlines, so the smallest frame has none.
  const int stud = std::min(scaled(2), frame - 2);
  const int stud0 = outline + std::max(1, (frame - stud) / 2);

  const Rgba ink{0, 0, 0};
  const Rgba yellow{252, 212, 0}, yellowLit{255, 240, 120}, yellowDim{200, 150, 0};
  const Rgba grey{150, 150, 150}, greyLit{186, 186, 186}, greyDim{108, 108, 108};
  Canvas c(S, S, ink);
  const auto inStud = [&](int v) {
    return (v >= stud0 && v < stud0 + stud) || (v <= S - 1 - stud0 && v > S - 1 - stud0 - stud);
  };
  for (int y = 0; y < S; ++y) {
    for (int x = 0; x < S; ++x) {
      const int ring = std::min(std::min(x, y), std::min(S - 1 - x, S - 1 - y));
      Rgba p = ink;
      if (ring >= outline && ring < outline + frame) {
        p = yellow;
        // Lit above and left of the diagonal from the lower left corner.
        if (ring < outline + bevel)
          p = (x <= y && x + y < S) || (y < x && x + y < S - 1) ? yellowLit : yellowDim;
      } else if (ring >= face0) {
        const int fx = x - face0, fy = y - face0;
        p = grey;
        if (fx < bevel || fy < bevel) p = greyDim;
        if (fx >= faceSize - bevel || fy >= faceSize - bevel) p = greyLit;
        if (std::abs(fx - fy) <= halfX || std::abs(fx + fy - (faceSize - 1)) <= halfX) {
          p = yellow;
          if (halfX > 0 && fx - fy > halfX - shadowX && fx - fy <= halfX) p = yellowDim;
        }
      }
      if (inStud(x) && inStud(y)) p = ink;
      c.At(x, y) = p;
    }
  }
  return c;
}

Canvas MainIcon() {
  return AppIcon(kIconSize);
}

}  // namespace cratory::assets
