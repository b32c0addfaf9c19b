#include "platform/mesh/mesh.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace tall {
namespace {

struct Cell {
  int64_t x, y, z;
  bool operator==(const Cell& o) const { return x == o.x && y == o.y && z == o.z; }
};

struct CellHash {
  size_t operator()(const Cell& c) const {
    uint64_t h = uint64_t(c.x) * 0x9E3779B97F4A7C15ull;
    h ^= uint64_t(c.y) * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
    h ^= uint64_t(c.z) * 0x165667B19E3779F9ull + (h << 6) + (h >> 2);
    return size_t(h);
  }
};

// Clamped so that far-away points or a tiny cell cannot overflow the conversion; clamped cells
// only share buckets, the distance test still decides.
int64_t cellCoordinate(double value, double cellSize) {
  const double c = std::floor(value / cellSize);
  return int64_t(std::clamp(c, -4.0e18, 4.0e18));
}

}  // namespace

std::vector<uint32_t> weldByPosition(const std::vector<Vector3>& positions, float tolerance) {
  const double tol = std::isfinite(tolerance) ? std::max(0.0, double(tolerance)) : 0.0;
  // Cells twice the tolerance wide: the points within reach of a position lie in at most two cells
  // along each axis.
  const double cellSize = std::max(2.0 * tol, 1e-12);
  const double tolSquared = tol * tol;

  std::unordered_map<Cell, uint32_t, CellHash> firstInCell;  // cell -> a group founded there
  std::vector<uint32_t> nextInCell;                          // group -> another founded in its cell
  std::vector<Vector3> founders;
  std::vector<uint32_t> ids(positions.size());
  firstInCell.reserve(positions.size());
  constexpr uint32_t kNone = UINT32_MAX;

  for (size_t i = 0; i < positions.size(); ++i) {
    const Vector3 p = positions[i];
    const bool finite = std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
    uint32_t found = kNone;
    if (finite) {
      const Cell low{cellCoordinate(double(p.x) - tol, cellSize), cellCoordinate(double(p.y) - tol, cellSize),
                     cellCoordinate(double(p.z) - tol, cellSize)};
      const Cell high{cellCoordinate(double(p.x) + tol, cellSize), cellCoordinate(double(p.y) + tol, cellSize),
                      cellCoordinate(double(p.z) + tol, cellSize)};
      for (int64_t x = low.x; x <= high.x; ++x) {
        for (int64_t y = low.y; y <= high.y; ++y) {
          for (int64_t z = low.z; z <= high.z; ++z) {
            auto it = firstInCell.find(Cell{x, y, z});
            for (uint32_t id = it == firstInCell.end() ? kNone : it->second; id != kNone; id = nextInCell[id]) {
              const Vector3 f = founders[id];
              const double ex = double(p.x) - f.x, ey = double(p.y) - f.y, ez = double(p.z) - f.z;
              if (ex * ex + ey * ey + ez * ez <= tolSquared && id < found) found = id;
            }
          }
        }
      }
    }
    if (found == kNone) {
      // Points that are not finite numbers meet nothing: each stands alone.
      found = uint32_t(founders.size());
      founders.push_back(p);
      nextInCell.push_back(kNone);
      if (finite) {
        const Cell home{cellCoordinate(p.x, cellSize), cellCoordinate(p.y, cellSize), cellCoordinate(p.z, cellSize)};
        auto [it, fresh] = firstInCell.try_emplace(home, found);
        if (!fresh) {
          nextInCell[found] = it->second;
          it->second = found;
        }
      }
    }
    ids[i] = found;
  }
  return ids;
}

}  // namespace tall
