/*
 * Finds the active Player's head, measures its colour, world position and screen pixel, and turns
 * the result into a JSON record.
 */
#include "head_probe.h"

#include "giraffe/player.h"
#include "platform/mesh/mesh_renderer.h"
#include "platform/render/render.h"

namespace tall {

HeadProbe probeHead(const World& world, Vector2 screenSize) {
  HeadProbe p;
  const Player* player = world.findFirstActive<Player>();
  const SceneObject* head = player ? player->Head().get() : nullptr;
  // The defaults go back with found false, and headProbeJson still writes the same keys for them.
  if (!head) return p;
  p.found = true;
  // The head's mesh may hang below the object the Player names; its object is what is drawn.
  const SceneObject* drawn = head;
  if (const MeshRenderer* r = head->getComponentInChildren<MeshRenderer>()) {
    p.hasRenderer = true;
    p.color = r->mainColor();
    drawn = &r->object();
  }
  // Without a renderer this is the head object's own position.
  p.world = drawn->transform().position();
  const CameraView view = mainCameraView(world, screenSize);
  // worldToScreen fills p.pixel, so it has to come before the bounds tests. The far edges are
  // exclusive: at a width of 100, x = 99.5 is inside and 100 is not.
  p.onScreen = worldToScreen(view, p.world, screenSize, p.pixel) && p.pixel.x >= 0.0f && p.pixel.y >= 0.0f &&
               p.pixel.x < screenSize.x && p.pixel.y < screenSize.y;
  return p;
}

Json headProbeJson(const HeadProbe& p, Vector2 screenSize) {
  auto vec = [](auto v, int n) {
    Json a = Json::array();
    for (int i = 0; i < n; ++i) a.push_back(v[i]);
    return a;
  };
  Json head = {{"found", p.found},     {"onScreen", p.onScreen},  {"world", vec(p.world, 3)},
                                 {"pixel", vec(p.pixel, 2)}, {"color", vec(p.color, 4)}, {"hasRenderer", p.hasRenderer}};
  return {{"type", "probe"}, {"screenSize", vec(screenSize, 2)}, {"head", head}};
}

}  // namespace tall
