#pragma once

// A small software canvas for the game's pictures. Everything is computed in
// plain C++ (no QPainter) so the pixels come out the same on every machine and
// every Qt version; Qt only encodes the finished pixels into files.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace cratory::assets {

struct Rgba {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;
  bool operator==(const Rgba&) const = default;
};

inline constexpr Rgba kTransparent{0, 0, 0, 0};

// Adds delta to each colour channel, clamped; alpha is kept.
Rgba Shade(Rgba c, int delta);
// Linear mix: t = 0 gives a, t = 1 gives b.
Rgba Mix(Rgba a, Rgba b, double t);

// Signed distance to a shape in pixel units (negative inside). Pixel (x, y)
// covers [x, x + 1) x [y, y + 1).
using Sdf = std::function<double(double x, double y)>;

Sdf Circle(double cx, double cy, double r);
// Axis-aligned box with rounded corners of the given radius.
Sdf Box(double x0, double y0, double x1, double y1, double radius = 0);
// A line from a to b drawn with half-width r and round ends.
Sdf Segment(double ax, double ay, double bx, double by, double r);
// A closed polygon, points in either order.
Sdf Polygon(std::vector<std::pair<double, double>> points);
// A ring of radius r and half-width w, kept only between the angles a0 and a1
// (radians, y pointing down, measured from +x towards +y, a0 < a1).
Sdf Arc(double cx, double cy, double r, double w, double a0, double a1);
Sdf Union(Sdf a, Sdf b);
Sdf Subtract(Sdf a, Sdf b);
Sdf Grow(Sdf a, double by);

class Canvas {
 public:
  Canvas(int width, int height, Rgba fill = kTransparent);

  int width() const { return width_; }
  int height() const { return height_; }
  bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
  Rgba& At(int x, int y) { return pixels_[Index(x, y)]; }
  const Rgba& At(int x, int y) const { return pixels_[Index(x, y)]; }
  bool operator==(const Canvas&) const = default;

  void Set(int x, int y, Rgba c);
  // Inclusive corners; parts outside the canvas are dropped.
  void FillRect(int x0, int y0, int x1, int y1, Rgba c);
  // Lays c over the pixel with the given coverage (0..1), straight alpha.
  void Blend(int x, int y, Rgba c, double coverage);
  // Fills the inside of the shape, anti-aliased by 4 x 4 samples a pixel.
  void Paint(const Sdf& shape, Rgba c);
  // The same with a colour that varies over the canvas.
  void Paint(const Sdf& shape, const std::function<Rgba(double x, double y)>& colour);
  // Hard-edged pixel art: one character a pixel, ' ' and '.' leave the pixel.
  void Stamp(const std::vector<std::string>& rows, int x0, int y0,
             const std::map<char, Rgba>& palette);
  // Lays every opaque pixel of top over this canvas.
  void Over(const Canvas& top);

 private:
  std::size_t Index(int x, int y) const {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
           static_cast<std::size_t>(x);
  }
  int width_;
  int height_;
  std::vector<Rgba> pixels_;
};

// Deterministic scatter for texture: a well-mixed 32-bit value of the inputs.
std::uint32_t Hash(std::uint32_t a, std::uint32_t b, std::uint32_t c = 0);

}  // namespace cratory::assets
