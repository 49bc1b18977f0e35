#include "tools/levelgen/floor_similarity.h"

#include <algorithm>

namespace cratory::levelgen {

namespace {

// The open floor of a level, as cells of its bounding box.
struct Floor {
  int rows = 0;
  int cols = 0;
  std::vector<char> open;  // rows * cols
  int count = 0;
};

Floor FloorOf(const Grid& grid) {
  auto isOpen = [&](int i) {
    const CellCode c = grid[i];
    return c == kFloor || c == kBoxOnFloor || c == kTarget || c == kBoxOnTarget || IsKeeper(c);
  };
  int top = kRows, bottom = -1, left = kCols, right = -1;
  for (int i = 0; i < kRows * kCols; ++i) {
    if (!isOpen(i)) continue;
    top = std::min(top, i / kCols);
    bottom = std::max(bottom, i / kCols);
    left = std::min(left, i % kCols);
    right = std::max(right, i % kCols);
  }
  Floor f;
  f.rows = bottom - top + 1;
  f.cols = right - left + 1;
  f.open.assign(static_cast<std::size_t>(f.rows) * f.cols, 0);
  for (int r = 0; r < f.rows; ++r) {
    for (int c = 0; c < f.cols; ++c) {
      const bool o = isOpen((top + r) * kCols + left + c);
      f.open[r * f.cols + c] = o ? 1 : 0;
      f.count += o;
    }
  }
  return f;
}

// The squares two floors share with b turned (turn's bit 0 swaps rows and
// columns, bits 1 and 2 mirror them) and shifted by dr rows and dc columns.
int Shared(const Floor& a, const Floor& b, int turn, int dr, int dc) {
  const bool swap = turn & 1;
  const int rows = swap ? b.cols : b.rows;
  const int cols = swap ? b.rows : b.cols;
  int shared = 0;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      const int ar = r + dr;
      const int ac = c + dc;
      if (ar < 0 || ac < 0 || ar >= a.rows || ac >= a.cols) continue;
      int sr = swap ? c : r;
      int sc = swap ? r : c;
      if (turn & 2) sr = b.rows - 1 - sr;
      if (turn & 4) sc = b.cols - 1 - sc;
      shared += b.open[sr * b.cols + sc] != 0 && a.open[ar * a.cols + ac] != 0;
    }
  }
  return shared;
}

double Overlap(const Floor& a, const Floor& b) {
  int best = 0;
  for (int turn = 0; turn < 8; ++turn) {
    for (int dr = -2; dr <= 2; ++dr) {
      for (int dc = -2; dc <= 2; ++dc) best = std::max(best, Shared(a, b, turn, dr, dc));
    }
  }
  return static_cast<double>(best) / (a.count + b.count - best);
}

}  // namespace

double FloorOverlap(const Grid& a, const Grid& b) {
  return Overlap(FloorOf(a), FloorOf(b));
}

std::vector<std::pair<int, int>> SimilarPairs(const std::vector<Grid>& grids, double share) {
  std::vector<std::pair<int, int>> pairs;
  for (std::size_t i = 0; i < grids.size(); ++i) {
    for (std::size_t j = i + 1; j < grids.size(); ++j) {
      if (FloorOverlap(grids[i], grids[j]) >= share) {
        pairs.emplace_back(static_cast<int>(i) + 1, static_cast<int>(j) + 1);
      }
    }
  }
  return pairs;
}

}  // namespace cratory::levelgen
