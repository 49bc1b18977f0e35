// The board pictures: 30 x 30 tiles that must sit seamlessly next to each other,
// so every repeating texture here has a period that divides 30.

#include <cmath>
#include <cstdlib>

#include "tools/assets/assets.h"

namespace cratory::assets {

namespace {

constexpr int N = kSpriteSize;
constexpr Rgba kBlack{0, 0, 0};
constexpr Rgba kInk{26, 22, 22};  // outlines of the keeper and his truck

int Jitter(std::uint32_t h, int spread) {
  return static_cast<int>(h % static_cast<std::uint32_t>(2 * spread + 1)) - spread;
}

// Courses of bricks 5 pixels high with a 1-pixel joint below; bricks 14 wide
// with a 1-pixel joint, every other course shifted by half a brick.
Canvas Wall() {
  const Rgba brick{156, 70, 44};
  const Rgba mortar{204, 190, 168};
  Canvas c(N, N);
  for (int y = 0; y < N; ++y) {
    const int course = y / 6, row = y % 6;
    const int offset = course % 2 ? 7 : 0;
    for (int x = 0; x < N; ++x) {
      const int along = (x + offset) % 15;
      const int index = ((x + offset) / 15) % 2;
      if (row == 5 || along == 14) {
        c.At(x, y) = (row == 5 && along == 14) ? Shade(mortar, -14) : mortar;
        continue;
      }
      Rgba tone = Shade(brick, Jitter(Hash(course, index, 1), 10));
      if (row == 0 || along == 0) {
        tone = Shade(tone, 30);
      } else if (row == 4 || along == 13) {
        tone = Shade(tone, -30);
      } else if (Hash(x, y, 2) % 9 == 0) {
        tone = Shade(tone, -16);
      } else if (Hash(x, y, 3) % 13 == 0) {
        tone = Shade(tone, 14);
      }
      c.At(x, y) = tone;
    }
  }
  return c;
}

// Four square flagstones with dark joints, each lit from the top left.
Canvas Floor() {
  const Rgba stone{196, 197, 192};
  const Rgba joint{146, 146, 142};
  Canvas c(N, N);
  for (int y = 0; y < N; ++y) {
    for (int x = 0; x < N; ++x) {
      const int u = x % 15, v = y % 15;
      if (u == 14 || v == 14) {
        c.At(x, y) = joint;
        continue;
      }
      Rgba tone = Shade(stone, Jitter(Hash(x / 15, y / 15, 4), 5));
      if (u == 0 || v == 0) {
        tone = Shade(tone, 18);
      } else if (u == 13 || v == 13) {
        tone = Shade(tone, -16);
      } else {
        const std::uint32_t h = Hash(x, y, 5);
        if (h % 7 == 0) tone = Shade(tone, -7);
        if (h % 11 == 1) tone = Shade(tone, 6);
      }
      c.At(x, y) = tone;
    }
  }
  return c;
}

// A crate in exactly three colours: ink outline, inner line and corner studs,
// a frame and an X in the frame colour, and the face.
Canvas Crate(Rgba frame, Rgba face) {
  Canvas c(N, N);
  for (int y = 0; y < N; ++y) {
    for (int x = 0; x < N; ++x) {
      const int ring = std::min(std::min(x, y), std::min(N - 1 - x, N - 1 - y));
      Rgba p = face;
      if (ring == 0 || ring == 5) {
        p = kBlack;
      } else if (ring < 5) {
        p = frame;
      } else {
        const int fx = x - 6, fy = y - 6;  // 0..17 across the face
        if (std::abs(fx - fy) <= 1 || std::abs(fx + fy - 17) <= 1) p = frame;
      }
      const bool studX = x == 2 || x == 3 || x == N - 3 || x == N - 4;
      const bool studY = y == 2 || y == 3 || y == N - 3 || y == N - 4;
      if (studX && studY) p = kBlack;
      c.At(x, y) = p;
    }
  }
  return c;
}

// The target mark: a lit ball 15 pixels across on the floor.
Canvas Target(const Canvas& floor) {
  const Rgba ball{178, 214, 40};
  Canvas c = floor;
  const double cx = 14.5, cy = 14.5, r = 7.5;
  for (int y = 0; y < N; ++y) {
    for (int x = 0; x < N; ++x) {
      const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
      const double d = std::hypot(dx, dy);
      if (d > r) continue;
      if (d > r - 1) {
        c.At(x, y) = {70, 92, 10};
        continue;
      }
      // Light from the top left: brighter towards it, darker away.
      const double lit = -(dx + dy) / (std::sqrt(2.0) * r);
      Rgba p = Shade(ball, static_cast<int>(std::lround(lit * 40)));
      if (std::hypot(dx + 2.5, dy + 2.5) < 1.6) p = {246, 252, 196};
      c.At(x, y) = p;
    }
  }
  return c;
}

// --- the keeper: a driver on a forklift truck ---

enum class Facing { up, left, right, down };

const std::map<char, Rgba>& KeeperPalette() {
  static const std::map<char, Rgba> palette = {
      {'k', kInk},
      {'B', {44, 96, 214}},    // cap
      {'L', {120, 170, 255}},  // cap, lit
      {'b', {24, 54, 140}},    // cap, shaded; the peak
      {'s', {246, 196, 150}},  // skin
      {'S', {206, 146, 104}},  // skin, shaded
      {'h', {96, 58, 30}},     // hair
      {'e', {20, 20, 30}},     // eyes
      {'m', {170, 70, 60}},    // mouth
      {'w', {238, 240, 246}},  // shirt
      {'v', {176, 184, 202}},  // shirt, shaded
  };
  return palette;
}

// The truck facing up (forks at the top), without the driver's head. Drawn
// as its left half; the right half is the mirror image.
Canvas TruckFacingUp() {
  static const std::vector<std::string> kLeftHalf = {
      "...............",  //
      ".......kkkk....",  //
      ".......kGgk....",  //
      ".......kGgk....",  //
      ".......kGgk....",  //
      ".......kGgk....",  //
      ".......kGgk....",  //
      "...kkkkkGgkkkkk",  //
      "...kIIIIIIIIIII",  //
      "...kiiiiiiiiiii",  //
      "...kddddddddddd",  //
      ".kkkkkkkkkkkkkk",  //
      ".kTTTkWWWWWWWWW",  //
      ".ktttkWYYYYkkkk",  //
      ".kTTTkWYYYYkddd",  //
      ".ktttkWYYYYYYYY",  //
      ".kTTTkWYYYYYYYY",  //
      ".kkkkkWYYYYYYYY",  //
      ".....kWYYYYYYYY",  //
      ".....kWYYYYYYYY",  //
      ".....kWYYYYYYYY",  //
      ".kkkkkWYkkkkkkk",  //
      ".kTTTkWYkssssss",  //
      ".ktttkWYkssssss",  //
      ".kTTTkWYkkkkkkk",  //
      ".ktttkWoooooooo",  //
      ".kTTTkWoOkOOkOO",  //
      ".kkkkkWoooooooo",  //
      ".....kkkkkkkkkk",  //
      "...............",  //
  };
  static const std::map<char, Rgba> kPalette = {
      {'k', kInk},
      {'G', {210, 214, 222}},  // fork steel, lit
      {'g', {150, 154, 164}},  // fork steel
      {'I', {136, 140, 150}},  // lifting carriage, lit
      {'i', {96, 100, 110}},   // lifting carriage
      {'d', {62, 64, 72}},     // lifting carriage, shaded; the steering wheel
      {'T', {84, 84, 90}},     // tyre tread
      {'t', {40, 40, 44}},     // tyre
      {'W', {255, 234, 120}},  // body, lit
      {'Y', {250, 196, 24}},   // body
      {'o', {226, 150, 18}},   // counterweight
      {'O', {176, 106, 10}},   // counterweight, shaded
      {'s', {70, 72, 88}},     // seat
  };
  std::vector<std::string> rows;
  rows.reserve(std::size(kLeftHalf));
  for (const std::string& half : kLeftHalf)
    rows.push_back(half + std::string(half.rbegin(), half.rend()));
  Canvas c(N, N);
  c.Stamp(rows, 0, 0, kPalette);
  return c;
}

// Turns a picture drawn facing up to the given facing.
Canvas Turn(const Canvas& up, Facing facing) {
  Canvas c(N, N);
  for (int y = 0; y < N; ++y) {
    for (int x = 0; x < N; ++x) {
      int sx = x, sy = y;
      switch (facing) {
        case Facing::up:
          break;
        case Facing::down:
          sy = N - 1 - y;
          break;
        case Facing::right:
          sx = y;
          sy = N - 1 - x;
          break;
        case Facing::left:
          sx = y;
          sy = x;
          break;
      }
      c.At(x, y) = up.At(sx, sy);
    }
  }
  return c;
}

// The driver from the waist up, drawn upright whatever the truck's facing:
// the back of his cap from behind, his face under the peak from the front,
// the peak pointing ahead in profile.
void DrawDriver(Canvas& c, Facing facing) {
  static const std::vector<std::string> kBack = {
      "....kkkkkk....",  //
      "...kLLBBBBk...",  //
      "..kLBBBBBBbk..",  //
      "..kBBBBBBBbk..",  //
      "..kBBBBBBBbk..",  //
      "..kbBBBBBbbk..",  //
      "..kkbbbbbbkk..",  //
      ".kwkhhhhhhkvk.",  //
      "kwwwkkkkkkwwvk",  //
      "kwwwwwwwwwwwvk",  //
      ".kkkkkkkkkkkk.",  //
  };
  static const std::vector<std::string> kFront = {
      "....kkkkkk....",  //
      "...kLLBBBBk...",  //
      "..kLBBBBBBbk..",  //
      "..kBBBBBBBbk..",  //
      "..kbbbbbbbbk..",  //
      "..ksssssssSk..",  //
      "..kseesseeSk..",  //
      "..ksssmmssSk..",  //
      ".kwkSssssSkvk.",  //
      "kwwwkSSSSkwwvk",  //
      "kwwwwkkkkwwwvk",  //
      ".kkkkkkkkkkkk.",  //
  };
  static const std::vector<std::string> kRight = {
      "....kkkkk.....",  //
      "...kLLBBBk....",  //
      "..kLBBBBBBk...",  //
      "..kBBBBBBbkkkk",  //
      "..kbbbbbbbbbbk",  //
      "..khhhkkkkkkk.",  //
      "..khhssseesk..",  //
      "..khhsssssssk.",  //
      "..kkhSSSSssk..",  //
      ".kwwkkSSSSkk..",  //
      "kwwwwkkkkwwvk.",  //
      "kwwwwwwwwwwvk.",  //
      ".kkkkkkkkkkk..",  //
  };
  switch (facing) {
    case Facing::up:
      c.Stamp(kBack, 8, 13, KeeperPalette());
      break;
    case Facing::down:
      c.Stamp(kFront, 8, 5, KeeperPalette());
      break;
    case Facing::right:
      c.Stamp(kRight, 3, 8, KeeperPalette());
      break;
    case Facing::left: {
      std::vector<std::string> mirrored;
      mirrored.reserve(std::size(kRight));
      for (const std::string& row : kRight) mirrored.emplace_back(row.rbegin(), row.rend());
      c.Stamp(mirrored, 13, 8, KeeperPalette());
      break;
    }
  }
}

Canvas Keeper(const Canvas& floor, Facing facing) {
  Canvas truck = Turn(TruckFacingUp(), facing);
  DrawDriver(truck, facing);
  Canvas c = floor;
  c.Over(truck);
  return c;
}

}  // namespace

Named<Canvas> BoardSprites() {
  const Canvas floor = Floor();
  const Canvas up = Keeper(floor, Facing::up);
  const Canvas left = Keeper(floor, Facing::left);
  const Canvas right = Keeper(floor, Facing::right);
  const Canvas down = Keeper(floor, Facing::down);
  // The second frame of each facing is the first one again: the keeper's walk
  // is shown by his moving, not by animation.
  return {
      {"black", Canvas(N, N, kBlack)},
      {"qiang", Wall()},
      {"diban", floor},
      {"ybox", Crate({252, 212, 0}, {22, 84, 36})},
      {"rbox", Crate({224, 32, 28}, {112, 12, 14})},
      {"boxok", Target(floor)},
      {"pushu1", up},
      {"pushu2", up},
      {"pushl1", left},
      {"pushl2", left},
      {"pushr1", right},
      {"pushr2", right},
      {"pushd1", down},
      {"pushd2", down},
  };
}

}  // namespace cratory::assets
