/*
 * Colour helpers, shape builders and a pixel canvas for drawing the game's pictures. Shapes are
 * signed-distance closures that Union, Subtract and Grow wrap into new closures, so a finished
 * shape is a tree of lambdas evaluated point by point. Canvas keeps its pixels row by row; Paint
 * samples a shape into a coverage per pixel and hands that to Blend, which lays the colour over
 * what is already there, so later paints cover earlier ones. Hash gives repeatable scatter for
 * textures.
 */
#include "tools/assets/raster.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace cratory::assets {

namespace {

// lround rounds halves away from zero before clamping, so 127.5 becomes 128 and anything below
// -0.5 becomes 0.
std::uint8_t Clamp8(double v) {
  return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

constexpr double kPi = 3.14159265358979323846;

}  // namespace

// v + delta is computed as int, so it cannot wrap before the clamp; for example, a channel of 250
// shaded by +10 gives 255, not 4.
Rgba Shade(Rgba c, int delta) {
  auto add = [delta](std::uint8_t v) {
    return static_cast<std::uint8_t>(std::clamp(v + delta, 0, 255));
  };
  return {add(c.r), add(c.g), add(c.b), c.a};
}

// Alpha is mixed like the colours, and Clamp8 keeps t outside 0..1 within byte range; for example,
// x = 110, y = 26 and t = 0.5 give 110 - 42 = 68.
Rgba Mix(Rgba a, Rgba b, double t) {
  auto mix = [t](std::uint8_t x, std::uint8_t y) { return Clamp8(x + (y - x) * t); };
  return {mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b), mix(a.a, b.a)};
}

Sdf Circle(double cx, double cy, double r) {
  return [=](double x, double y) { return std::hypot(x - cx, y - cy) - r; };
}

// The half-extents are shrunk by the radius, and the radius is taken off the distance again, which
// rounds only the corners while the straight sides stay at x0, x1, y0 and y1.
Sdf Box(double x0, double y0, double x1, double y1, double radius) {
  const double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
  const double hx = (x1 - x0) / 2 - radius, hy = (y1 - y0) / 2 - radius;
  return [=](double x, double y) {
    const double qx = std::abs(x - cx) - hx, qy = std::abs(y - cy) - hy;
    const double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
    return outside + std::min(std::max(qx, qy), 0.0) - radius;
  };
}

// h is where the point projects onto the segment, clamped to its ends, so the distance beyond
// either end is to that end point, which gives the round caps.
Sdf Segment(double ax, double ay, double bx, double by, double r) {
  return [=](double x, double y) {
    const double px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
    const double h = std::clamp((px * dx + py * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    return std::hypot(px - dx * h, py - dy * h) - r;
  };
}

// The distance is to the nearest edge, and the sign comes from even-odd ray crossings to the right
// of the point.
Sdf Polygon(std::vector<std::pair<double, double>> points) {
  if (points.size() < 3) throw std::invalid_argument("a polygon needs three points");
  return [pts = std::move(points)](double x, double y) {
    double best = 1e300;
    bool inside = false;
    // j trails i and starts at the last point, so the closing edge from the last point back to the
    // first is included.
    for (std::size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
      const auto [xi, yi] = pts[i];
      const auto [xj, yj] = pts[j];
      const double ex = xj - xi, ey = yj - yi, wx = x - xi, wy = y - yi;
      const double h = std::clamp((wx * ex + wy * ey) / (ex * ex + ey * ey), 0.0, 1.0);
      best = std::min(best, std::hypot(wx - ex * h, wy - ey * h));
      // An edge counts only when it straddles y, so ey is never zero in the division.
      if ((yi > y) != (yj > y) && x < xi + (y - yi) * ex / ey) inside = !inside;
    }
    return inside ? -best : best;
  };
}

Sdf Arc(double cx, double cy, double r, double w, double a0, double a1) {
  return [=](double x, double y) {
    double a = std::atan2(y - cy, x - cx);
    // Bring the angle into the window [a0, a0 + 2 pi).
    while (a < a0) a += 2 * kPi;
    while (a >= a0 + 2 * kPi) a -= 2 * kPi;
    // Inside the sweep, the distance is to the ring's centre line minus the half-width; with y
    // pointing down, a0 = pi and a1 = 2 pi keep the half above the centre.
    if (a <= a1) return std::abs(std::hypot(x - cx, y - cy) - r) - w;
    // Outside the sweep: distance to the nearer end cap.
    const double d0 = std::hypot(x - (cx + r * std::cos(a0)), y - (cy + r * std::sin(a0)));
    // Measuring to the end points minus w rounds each end of the arc.
    const double d1 = std::hypot(x - (cx + r * std::cos(a1)), y - (cy + r * std::sin(a1)));
    return std::min(d0, d1) - w;
  };
}

Sdf Union(Sdf a, Sdf b) {
  return [a = std::move(a), b = std::move(b)](double x, double y) {
    return std::min(a(x, y), b(x, y));
  };
}

Sdf Subtract(Sdf a, Sdf b) {
  return [a = std::move(a), b = std::move(b)](double x, double y) {
    return std::max(a(x, y), -b(x, y));
  };
}

// Subtracting by from the distance moves the boundary outward by that many pixels, which is how an
// outline is made one rim wider than its shape.
Sdf Grow(Sdf a, double by) {
  return [a = std::move(a), by](double x, double y) { return a(x, y) - by; };
}

// All pixels start as fill, which is transparent unless another colour is given.
Canvas::Canvas(int width, int height, Rgba fill)
    : width_(width), height_(height), pixels_(static_cast<std::size_t>(width * height), fill) {}

// Writes outside the canvas are dropped here, while At itself does no bounds check.
void Canvas::Set(int x, int y, Rgba c) {
  if (Contains(x, y)) At(x, y) = c;
}

// Both corners are included, and the fill is empty when x1 < x0 or y1 < y0.
void Canvas::FillRect(int x0, int y0, int x1, int y1, Rgba c) {
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) Set(x, y, c);
  }
}

// Straight-alpha source-over, with coverage scaling the source alpha; for example, an opaque
// colour at coverage 0.5 over a transparent pixel keeps its colour and gets alpha 128.
void Canvas::Blend(int x, int y, Rgba c, double coverage) {
  if (!Contains(x, y) || coverage <= 0) return;
  Rgba& d = At(x, y);
  const double sa = c.a / 255.0 * std::min(coverage, 1.0);
  const double da = d.a / 255.0;
  const double oa = sa + da * (1 - sa);
  // Both source and pixel are fully transparent here, so the pixel is left unchanged.
  if (oa <= 0) return;
  auto ch = [&](std::uint8_t s, std::uint8_t t) {
    return Clamp8((s * sa + t * da * (1 - sa)) / oa);
  };
  d = {ch(c.r, d.r), ch(c.g, d.g), ch(c.b, d.b), Clamp8(oa * 255)};
}

void Canvas::Paint(const Sdf& shape, Rgba c) {
  Paint(shape, [c](double, double) { return c; });
}

// There are 16 samples at sub-pixel centres, so a pixel with 8 hits is blended at coverage 0.5;
// the colour function is read once, at the pixel centre.
void Canvas::Paint(const Sdf& shape, const std::function<Rgba(double x, double y)>& colour) {
  constexpr int kSamples = 4;
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      int hits = 0;
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          if (shape(x + (sx + 0.5) / kSamples, y + (sy + 0.5) / kSamples) < 0) ++hits;
        }
      }
      if (hits > 0) Blend(x, y, colour(x + 0.5, y + 0.5), hits / double(kSamples * kSamples));
    }
  }
}

// Characters outside the palette throw, and pixels falling off the canvas are dropped by Set.
void Canvas::Stamp(const std::vector<std::string>& rows, int x0, int y0,
                   const std::map<char, Rgba>& palette) {
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (std::size_t i = 0; i < rows[r].size(); ++i) {
      const char ch = rows[r][i];
      if (ch == ' ' || ch == '.') continue;
      const auto it = palette.find(ch);
      if (it == palette.end()) throw std::invalid_argument(std::string("no colour for ") + ch);
      Set(x0 + static_cast<int>(i), y0 + static_cast<int>(r), it->second);
    }
  }
}

// Only fully opaque pixels of top are copied, with no blending, over the overlap of the two
// canvases from the top-left corner.
void Canvas::Over(const Canvas& top) {
  for (int y = 0; y < std::min(height_, top.height_); ++y) {
    for (int x = 0; x < std::min(width_, top.width_); ++x) {
      if (top.At(x, y).a == 255) At(x, y) = top.At(x, y);
    }
  }
}

// The three inputs are spread by multiplies and xors, then mixed by alternating xor-shifts and
// multiplies, so equal inputs always give equal outputs.
std::uint32_t Hash(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
  std::uint32_t h =
      a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u ^ (c + 0x165667B1u) * 0xC2B2AE3Du;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  h *= 0x297A2D39u;
  h ^= h >> 15;
  return h;
}

}  // namespace cratory::assets
