/*
 * Presses the start screen's button by pushing pointer events into the host's input. A scene load
 * resets the stage, OnSceneStart looks the button up, and beforeFrame then moves the stage on: it
 * waits until the button can be pressed, pushes the down, and pushes the up on the next call. When
 * no button is found, or its handle has gone null, nothing more happens until another scene loads.
 */
#include "host/play_presser.h"

#include "flow/event_manager.h"
#include "platform/canvas/canvas.h"
#include "platform/scene/registry.h"

#include <nlohmann/json.hpp>

#include <vector>

namespace tall {

namespace {

// The object a `playButton` field points at, by the path the registry writes for it ("A/B", or
// "A/B:Button" for a component reference).
SceneObject* objectNamedByField(const World& world, const Component& c) {
  // Goes through the component's declared type data, so no controller class has to be known here.
  const ComponentType* type = findComponentType(c);
  const FieldDecl* field = type ? type->field("playButton") : nullptr;
  if (!field) return nullptr;
  nlohmann::json written;
  field->access().write(c, written);
  if (!written.is_string()) return nullptr;
  std::string path = written.get<std::string>();
  // "UI/Play:Button" becomes "UI/Play"; searching from the right keeps any earlier colon in the
  // path.
  if (size_t colon = path.rfind(':'); colon != std::string::npos) path.resize(colon);
  return world.find(path);
}

}  // namespace

SceneObject* findPlayButtonObject(const World& world) {
  SceneObject* named = nullptr;
  // Walks depth first in scene order: roots and children are pushed in reverse so that the first
  // is popped first. That order decides which object wins when several match.
  std::vector<Transform*> stack(world.roots().rbegin(), world.roots().rend());
  while (!stack.empty()) {
    Transform* t = stack.back();
    stack.pop_back();
    SceneObject& o = t->object();
    // This leaves out the whole subtree too, since the children are never pushed.
    if (o.pendingDestroy()) continue;
    for (const auto& c : o.components()) {
      if (SceneObject* byField = objectNamedByField(world, *c)) return byField;
    }
    // Only remembered, not returned: a component visited later may still name the button by its
    // field, and that wins.
    if (!named && o.name() == "PlayButton") named = &o;
    const auto& kids = t->children();
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(*it);
  }
  return named;
}

void PlayPresser::declareHandlers(HubHandlers<PlayPresser>& h) {
  h.on(EventManager::OnSceneStart, &PlayPresser::OnSceneStart);
}

PlayPresser::PlayPresser(Engine& engine, HostInput& input) : engine_(&engine), input_(&input) {
  // The listener captures `this`, so the destructor has to remove it, and the engine must outlive
  // the presser.
  sceneListener_ = engine.scenes.addSceneLoadedListener([this](int, const std::string&) {
    stage_ = Stage::WaitingForStart;
    target_.reset();
  });
  hubHandlersOf<PlayPresser>().apply(*this, true);
}

PlayPresser::~PlayPresser() {
  hubHandlersOf<PlayPresser>().apply(*this, false);
  engine_->scenes.removeSceneLoadedListener(sceneListener_);
}

void PlayPresser::OnSceneStart() {
  // A second OnSceneStart in the same scene is ignored; otherwise a button already pressed would
  // be pressed again.
  if (stage_ != Stage::WaitingForStart) return;
  SceneObject* button = findPlayButtonObject(engine_->world);
  target_ = Handle<SceneObject>(button);
  stage_ = button ? Stage::WaitingForButton : Stage::Done;
}

void PlayPresser::beforeFrame() {
  if (stage_ == Stage::WaitingForButton) {
    SceneObject* object = target_.get();
    if (!object) {
      stage_ = Stage::Done;
      return;
    }
    const Button* button = object->getComponent<Button>();
    const RectTransform* rect = object->getComponent<RectTransform>();
    // The start screen may come up a few frames after the scene starts; wait for it.
    if (!button || !rect || !button->isActiveAndEnabled() || !button->interactable) return;
    // The point is kept so that the release lands where the press did, even if the layout moves
    // between the two frames.
    pressedAt_ = rect->screenRect(engine_->input.screenSize(), engine_->input.safeInsets()).center();
    InputEvent down;
    down.kind = InputEventKind::PointerDown;
    down.position = pressedAt_;
    input_->push(down);
    stage_ = Stage::Pressed;
  } else if (stage_ == Stage::Pressed) {
    InputEvent up;
    up.kind = InputEventKind::PointerUp;
    up.position = pressedAt_;
    input_->push(up);
    stage_ = Stage::Done;
  }
}

}  // namespace tall
