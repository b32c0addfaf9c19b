// What a level holds, by kind of thing a player meets on the run: the kind of each scene object
// (taken from its components and tag) and a count of each kind in a loaded level.
#pragma once

#include <array>
#include <string>

namespace tall {

class SceneObject;
class World;

enum class ObjectKind {
  None,
  Branch,
  SnakeBranch,
  Ivy,
  Fruit,
  Hive,
  Cutter,
  Bird,
  Corridor,
  Lion,
  Wall,
  FinishLine,
  Count
};

// The kind an object stands for by itself (not through its parent): an ivy-grown branch is Ivy,
// a snake branch SnakeBranch, a wall piece or gap Wall; None for the rest.
ObjectKind kindOf(const SceneObject& object);
// Plural name for a table: "branches", "fruit", ...
const char* kindName(ObjectKind kind);

struct LevelCensus {
  std::array<int, static_cast<size_t>(ObjectKind::Count)> counts{};
  int& operator[](ObjectKind k) { return counts[static_cast<size_t>(k)]; }
  int operator[](ObjectKind k) const { return counts[static_cast<size_t>(k)]; }
  // "10 branches, 2 corridors, 5 walls": the kinds present, in the order of ObjectKind.
  std::string summary() const;
};

// Counts what the active objects of the world hold: one per branch, fruit, hive, cutter, bird and
// corridor and lion spawner; walls by the end level's wall count (laid out or not).
LevelCensus takeCensus(const World& world);

}  // namespace tall
