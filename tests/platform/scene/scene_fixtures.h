// Small components and a throw-away assets folder shared by the scene tests.
#pragma once

#include "platform/scene/scene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tall::scene_test {

enum class Lane { Left = 0, Middle = 1, Right = 2 };

struct Target : Component {
  TALL_COMPONENT(Target)
  int hits = 0;
  static void declareFields(FieldList<Target>& f) { f.field("hits", &Target::hits); }
};

// A base class that is not registered itself: fields and references may name it.
struct Obstacle : Component {
  int damage = 1;
};

struct Branch : Obstacle {
  TALL_COMPONENT(Branch)
  static void declareFields(FieldList<Branch>& f) { f.field("damage", &Obstacle::damage); }
};

struct Hive : Obstacle {
  TALL_COMPONENT(Hive)
  float swing = 0.5f;
  static void declareFields(FieldList<Hive>& f) {
    f.field("damage", &Obstacle::damage);
    f.field("swing", &Hive::swing);
  }
};

// One field of every supported type, each with a default of its own.
struct Everything : Component {
  TALL_COMPONENT(Everything)
  bool bFlag = false;
  int count = 7;
  float speed = 2.5f;
  std::string label = "none";
  Lane lane = Lane::Middle;
  Vector2 size{1.0f, 2.0f};
  Vector3 direction{-1.0f, 0.0f, 0.0f};
  Color tint{1.0f, 1.0f, 1.0f, 1.0f};
  ObjectRef follow;
  Handle<Target> target;
  Handle<Obstacle> obstacle;
  TemplateRef spawn;
  std::vector<bool> flags;
  std::vector<int> counts{1, 2};
  std::vector<float> weights;
  std::vector<std::string> names;
  std::vector<Vector2> offsets;
  std::vector<Vector3> points;
  std::vector<Color> palette;
  std::vector<ObjectRef> waypoints;
  std::vector<Handle<Target>> targets;
  std::vector<TemplateRef> spawns;

  static void declareFields(FieldList<Everything>& f) {
    f.field("bFlag", &Everything::bFlag);
    f.field("count", &Everything::count);
    f.field("speed", &Everything::speed);
    f.field("label", &Everything::label);
    f.field("lane", &Everything::lane, {{"Left", Lane::Left}, {"Middle", Lane::Middle}, {"Right", Lane::Right}});
    f.field("size", &Everything::size);
    f.field("direction", &Everything::direction);
    f.field("tint", &Everything::tint);
    f.field("follow", &Everything::follow);
    f.field("target", &Everything::target);
    f.field("obstacle", &Everything::obstacle);
    f.field("spawn", &Everything::spawn);
    f.field("flags", &Everything::flags);
    f.field("counts", &Everything::counts);
    f.field("weights", &Everything::weights);
    f.field("names", &Everything::names);
    f.field("offsets", &Everything::offsets);
    f.field("points", &Everything::points);
    f.field("palette", &Everything::palette);
    f.field("waypoints", &Everything::waypoints);
    f.field("targets", &Everything::targets);
    f.field("spawns", &Everything::spawns);
  }
};

// A controller that cannot work without its end-level area.
struct Needy : Component {
  TALL_COMPONENT(Needy)
  ObjectRef endLevel;
  int lives = 3;
  static void declareFields(FieldList<Needy>& f) {
    f.field("endLevel", &Needy::endLevel).required();
    f.field("lives", &Needy::lives);
  }
};

// Writes every hook, with its object's name and its `note` field, to hookLog().
struct Probe : Component {
  TALL_COMPONENT(Probe)
  std::string note;
  ObjectRef peer;
  static void declareFields(FieldList<Probe>& f) {
    f.field("note", &Probe::note);
    f.field("peer", &Probe::peer);
  }
  void onCreate() override { add("create"); }
  void onEnable() override { add("enable"); }
  void onFirstFrame() override { add("first:" + note); }
  void onDisable() override { add("disable"); }
  void onDestroy() override { add("destroy"); }
  void add(const std::string& what);
};

std::vector<std::string>& hookLog();

void registerTestComponents(ComponentRegistry& registry);

// A fresh folder under the system's temporary directory, removed with the object.
class TempAssets {
 public:
  TempAssets();
  ~TempAssets();
  TempAssets(const TempAssets&) = delete;
  TempAssets& operator=(const TempAssets&) = delete;
  const std::string& root() const { return root_; }
  std::string path(const std::string& assetPath) const { return root_ + "/" + assetPath; }
  void write(const std::string& assetPath, const std::string& text) const;

 private:
  std::string root_;
};

// A world, a registry with the test components, an assets folder and its template library.
class SceneTest : public ::testing::Test {
 protected:
  SceneTest();
  // Loads scene text as "scenes/test.json"; the test fails if the scene is refused.
  SceneLoadResult load(const std::string& json);
  // Loads scene text expected to be refused; returns its errors.
  std::vector<SceneError> refuse(const std::string& json, const std::string& fileName = "scenes/bad.json");

  std::vector<std::string>& log = hookLog();  // the world's teardown still logs, so it is declared first
  World world;
  ComponentRegistry registry;
  TempAssets assets;
  TemplateLibrary templates;
};

}  // namespace tall::scene_test
