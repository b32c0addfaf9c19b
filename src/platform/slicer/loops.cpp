/*
 * Walks unused edges from vertex to vertex, cutting a loop off the current path whenever it meets
 * itself, in time linear in edges and ids.
 */
#include "platform/slicer/loops.h"

#include <cstddef>

namespace tall::slicer_detail {

std::vector<std::vector<uint32_t>> chainLoops(const std::vector<std::pair<uint32_t, uint32_t>>& edges,
                                              uint32_t idCount) {
  // Outgoing edges per vertex, in edge order, so the walk is deterministic.
  std::vector<uint32_t> start(size_t(idCount) + 1, 0);
  // Counts, then running sums: edges (0,1), (2,0), (0,2) give start {0,2,2,3} and outgoing
  // {0,2,1}.
  for (const auto& e : edges) ++start[e.first + 1];
  for (uint32_t v = 0; v < idCount; ++v) start[v + 1] += start[v];
  std::vector<uint32_t> outgoing(edges.size());
  std::vector<uint32_t> fill(start.begin(), start.end() - 1);
  for (uint32_t e = 0; e < uint32_t(edges.size()); ++e) outgoing[fill[edges[e].first]++] = e;

  std::vector<char> used(edges.size(), 0);
  std::vector<uint32_t> cursor(start.begin(), start.end() - 1);
  auto nextUnused = [&](uint32_t v) -> int64_t {
    while (cursor[v] < start[v + 1]) {
      const uint32_t e = outgoing[cursor[v]++];
      // A walk's first edge is taken without moving the cursor, so it can still turn up here.
      if (!used[e]) return e;
    }
    return -1;
  };

  std::vector<std::vector<uint32_t>> loops;
  std::vector<int64_t> placeInPath(idCount, -1);
  std::vector<uint32_t> path;
  for (uint32_t first = 0; first < uint32_t(edges.size()); ++first) {
    if (used[first]) continue;
    used[first] = 1;
    path.assign(1, edges[first].first);
    placeInPath[edges[first].first] = 0;
    uint32_t v = edges[first].second;
    while (true) {
      if (placeInPath[v] >= 0) {
        // Path 0,1,2,3 returning to 1 yields loop 1,2,3 and continues from path 0,1.
        const size_t k = size_t(placeInPath[v]);
        std::vector<uint32_t> loop(path.begin() + int64_t(k), path.end());
        for (size_t i = k + 1; i < path.size(); ++i) placeInPath[path[i]] = -1;
        path.resize(k + 1);
        // Two-vertex loops enclose no area.
        if (loop.size() >= 3) loops.push_back(std::move(loop));
      } else {
        placeInPath[v] = int64_t(path.size());
        path.push_back(v);
      }
      const int64_t e = nextUnused(v);
      if (e < 0) break;
      used[size_t(e)] = 1;
      v = edges[size_t(e)].second;
    }
    // Resets only the touched entries, leaving the table ready for the next walk.
    for (uint32_t id : path) placeInPath[id] = -1;
  }
  return loops;
}

}  // namespace tall::slicer_detail
