/*
 * Sorts a level's objects into kinds by tag and component type name, and counts them. takeCensus
 * passes over the world's roots twice: first walkActive visits the active objects and kindOf
 * classifies each, then the end level controllers are asked for their wall numbers. On the way
 * down walkActive carries the nearest snake branch or ivy above, so that branches belonging to one
 * are not counted again.
 */
#include "level_kinds.h"

#include "endlevel/end_level_controller.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"

#include <cstring>
#include <functional>

namespace tall {

namespace {

// Compares the exact text of typeName, so renaming a component type without changing the strings
// in kindOf would drop it from the census.
bool has(const SceneObject& object, const char* type) {
  for (const auto& c : object.components()) {
    if (std::strcmp(c->typeName(), type) == 0) return true;
  }
  return false;
}

// Each object with the kind it stands for; below a snake branch or ivy, their own branch is theirs.
void walkActive(const Transform& t, ObjectKind grownBy, const std::function<void(const SceneObject&, ObjectKind)>& visit) {
  const SceneObject& object = t.object();
  // Ends the walk for the whole subtree, as nothing below an inactive object is active in the
  // hierarchy.
  if (!object.activeInHierarchy()) return;
  ObjectKind kind = kindOf(object);
  // Only plain branches are dropped; fruit or a hive below ivy keeps its kind and is counted.
  if (kind == ObjectKind::Branch && grownBy != ObjectKind::None) kind = ObjectKind::None;
  visit(object, kind);
  // Other kinds pass the inherited value on, so depth doesn't matter: a snake branch holding a
  // plain group that holds a branch counts as one snake branch and no branches.
  const ObjectKind below = kind == ObjectKind::SnakeBranch || kind == ObjectKind::Ivy ? kind : grownBy;
  for (const Transform* child : t.children()) walkActive(*child, below, visit);
}

}  // namespace

ObjectKind kindOf(const SceneObject& object) {
  // The first match decides, so an object has one kind even when it carries several of these
  // components, and the tag outranks them all.
  if (object.tag() == "FinishLine") return ObjectKind::FinishLine;
  // Ivy first: it grows over a branch (or fruit) on the same object.
  if (has(object, "Ivy")) return ObjectKind::Ivy;
  if (has(object, "SnakeBranch")) return ObjectKind::SnakeBranch;
  if (has(object, "TreeBranch")) return ObjectKind::Branch;
  if (has(object, "Fruit")) return ObjectKind::Fruit;
  if (has(object, "BeeHive")) return ObjectKind::Hive;
  if (has(object, "RopeCutter")) return ObjectKind::Cutter;
  if (has(object, "Bird")) return ObjectKind::Bird;
  if (has(object, "RestrictionArea")) return ObjectKind::Corridor;
  if (has(object, "EnemySpawner")) return ObjectKind::Lion;
  if (has(object, "EndLevelObstacle") || has(object, "EndLevelPoint")) return ObjectKind::Wall;
  return ObjectKind::None;
}

const char* kindName(ObjectKind kind) {
  switch (kind) {
    case ObjectKind::Branch: return "branches";
    case ObjectKind::SnakeBranch: return "snake branches";
    case ObjectKind::Ivy: return "ivy";
    case ObjectKind::Fruit: return "fruit";
    case ObjectKind::Hive: return "hives";
    case ObjectKind::Cutter: return "cutters";
    case ObjectKind::Bird: return "birds";
    case ObjectKind::Corridor: return "corridors";
    case ObjectKind::Lion: return "lion spawners";
    case ObjectKind::Wall: return "walls";
    case ObjectKind::FinishLine: return "finish lines";
    default: return "other";
  }
}

std::string LevelCensus::summary() const {
  std::string out;
  // Parts follow the enum's numeric order. Finish lines are counted in the census but left out of
  // this text, so a level with nothing else gives an empty string.
  for (size_t i = 1; i < counts.size(); ++i) {
    const auto kind = static_cast<ObjectKind>(i);
    if (kind == ObjectKind::FinishLine || counts[i] == 0) continue;
    if (!out.empty()) out += ", ";
    out += std::to_string(counts[i]) + " " + kindName(kind);
  }
  return out;
}

LevelCensus takeCensus(const World& world) {
  LevelCensus census;
  for (const Transform* root : world.roots()) {
    walkActive(*root, ObjectKind::None, [&](const SceneObject&, ObjectKind kind) {
      // Walls are counted from the end level below, whether or not they are laid out yet.
      if (kind == ObjectKind::None || kind == ObjectKind::Wall) return;
      ++census[kind];
    });
  }
  // The end level waits inactive for the finish line.
  for (const Transform* root : world.roots()) {
    for (const EndLevelController* end : root->object().getComponentsInChildren<EndLevelController>(true)) {
      // Several controllers add up: 10 and 5 walls give 15. Counting wall objects in the first
      // pass as well would count those already laid out twice.
      census[ObjectKind::Wall] += end->WallSpawnAmount();
    }
  }
  return census;
}

}  // namespace tall
