/*
 * Walks the scene's object trees, asks each component for its needs and reports the unmet ones
 * through reportFault. The full check covers parts, tags and layers; the template check covers
 * layers alone and shares the same walk and layer test.
 */
#include "flow/level_needs.h"

#include "flow/level_fault.h"
#include "platform/core/component.h"
#include "platform/core/layers.h"
#include "platform/core/scene_needs.h"
#include "platform/core/scene_object.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"

#include <string>
#include <unordered_set>

namespace tall {

namespace {

// Every live component under `t`, depth first, the object's own before its children's.
template <class F>
void forEachComponent(const Transform& t, F&& f) {
  for (const auto& c : t.object().components()) {
    if (!c->pendingDestroy()) f(*c);
  }
  for (int i = 0; i < t.childCount(); ++i) forEachComponent(*t.child(i), f);
}

// A negative index from layerOf means that no layer has this name.
bool layerFault(const Component& c, const SceneNeed& need, const LayerTable& layers) {
  if (layers.layerOf(need.name) >= 0) return false;
  reportFault(c, need.field, "no layer is named \"" + need.name + "\" in settings/layers.json; " + need.why);
  return true;
}

}  // namespace

int checkLevelNeeds(const World& world, bool isLevel) {
  // The type names are gathered in a pass of their own, so a need can be met by a component under
  // a later root.
  std::unordered_set<std::string> present;
  for (const Transform* root : world.roots()) {
    forEachComponent(*root, [&](const Component& c) { present.insert(c.typeName()); });
  }
  int faults = 0;
  SceneNeeds needs;
  for (const Transform* root : world.roots()) {
    forEachComponent(*root, [&](const Component& c) {
      // One list serves all components; without the clear, each would also be charged with the
      // needs of those before it.
      needs.clear();
      c.declareNeeds(needs);
      for (const SceneNeed& need : needs.list()) {
        switch (need.kind) {
          case SceneNeed::Kind::Component:
            // The match is on the exact type name, and a component on an inactive object meets the
            // need too. Each component that declares the need reports it, so two of them lacking
            // the same part count as two faults.
            if (isLevel && present.count(need.name) == 0) {
              reportFault(c, need.field, "no " + need.name + " in the scene; " + need.why);
              ++faults;
            }
            break;
          case SceneNeed::Kind::Tag:
            // Unlike a needed component, a tagged object must be active to count.
            if (isLevel && !world.findWithTag(need.name)) {
              reportFault(c, need.field, "no active object tagged " + need.name + "; " + need.why);
              ++faults;
            }
            break;
          case SceneNeed::Kind::Layer:
            faults += layerFault(c, need, world.layers()) ? 1 : 0;
            break;
        }
      }
    });
  }
  return faults;
}

int checkLayerNeeds(const SceneObject& root, const LayerTable& layers) {
  int faults = 0;
  SceneNeeds needs;
  forEachComponent(root.transform(), [&](const Component& c) {
    needs.clear();
    c.declareNeeds(needs);
    for (const SceneNeed& need : needs.list()) {
      if (need.kind == SceneNeed::Kind::Layer) faults += layerFault(c, need, layers) ? 1 : 0;
    }
  });
  return faults;
}

}  // namespace tall
