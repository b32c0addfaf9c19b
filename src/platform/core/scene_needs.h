// What a component needs of the scene it is in beyond its own fields, stated as data for a checker
// to hold against the scene: another part somewhere in it, an object with a tag, a layer by name.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tall {

struct SceneNeed {
  enum class Kind { Component, Tag, Layer };
  Kind kind;
  std::string name;   // the component's type name, the tag or the layer name
  std::string field;  // the field the need comes from, or empty when it is the component's own
  std::string why;    // what goes wrong without it, as the fault line says it
};

// Filled by Component::declareNeeds.
class SceneNeeds {
 public:
  // A component of this registered type name on some object of the scene, active or not.
  SceneNeeds& component(std::string_view typeName, std::string_view why) {
    return add(SceneNeed::Kind::Component, typeName, {}, why);
  }
  // An active object with this tag.
  SceneNeeds& tag(std::string_view tag, std::string_view why) { return add(SceneNeed::Kind::Tag, tag, {}, why); }
  // A layer of this name in the project's layer table; `field` names where the name comes from.
  SceneNeeds& layer(std::string_view name, std::string_view field, std::string_view why) {
    return add(SceneNeed::Kind::Layer, name, field, why);
  }

  const std::vector<SceneNeed>& list() const { return needs_; }
  void clear() { needs_.clear(); }

 private:
  SceneNeeds& add(SceneNeed::Kind kind, std::string_view name, std::string_view field, std::string_view why) {
    needs_.push_back({kind, std::string(name), std::string(field), std::string(why)});
    return *this;
  }
  std::vector<SceneNeed> needs_;
};

}  // namespace tall
