/*
 * Turns a wanted button on the screen into a tap spread over two updates. Each update first
 * finishes a pending press; otherwise it takes the first eligible button in hierarchy order, times
 * how long it has stayed the choice, and presses once that time is up and the finger is free. The
 * result tells the caller whether to steer, so it must be called once per frame.
 */
#include "buttons.h"

#include "platform/canvas/button.h"
#include "platform/canvas/rect_transform.h"
#include "platform/canvas/text.h"
#include "platform/engine/engine.h"

#include <algorithm>
#include <cctype>

namespace tall {

namespace {

// A player looks before tapping; the screens also fade and scale in.
constexpr float kLookSeconds = 0.5f;
// The same button is not tapped twice within this time (its screen is on its way out).
constexpr float kRetapSeconds = 1.5f;

bool sameCaption(const std::string& a, const std::string& b) {
  // The size check comes first because std::equal reads as many characters from b as a has.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return std::tolower(x) == std::tolower(y); });
}

}  // namespace

bool ButtonTapper::update(const Engine& engine, bool fingerFree, std::vector<InputEvent>& out) {
  const float dt = engine.clock.unscaledDeltaTime();
  sinceTap_ += dt;
  // The release goes out before any lookup, at the pressed point, so it is sent even if the button
  // has gone since.
  if (pressed_) {
    out.push_back({InputEventKind::PointerUp, at_, Key::None, 0});
    pressed_ = false;
    sinceTap_ = 0.0f;
    return true;
  }
  const Vector2 screen = engine.input.screenSize();
  SceneObject* wanted = nullptr;
  std::string caption;
  const auto see = [](Button& b, const SceneObject&) -> std::optional<Seen> {
    return Seen{&b, b.object().getComponentInChildren<Text>(false), b.object().getComponent<RectTransform>()};
  };
  for (const Seen& seen : buttons_.get(engine.world, see)) {
    Button* b = seen.button;
    if (!b->isActiveAndEnabled() || !b->interactable) continue;
    const Text* label = seen.label;
    if (!label) continue;
    const bool match = std::any_of(captions_.begin(), captions_.end(),
                                   [&](const std::string& c) { return sameCaption(c, label->text()); });
    const RectTransform* rect = seen.rect;
    if (!match || !rect) continue;
    const Vector2 centre = rect->screenRect(screen, engine.input.safeInsets()).center();
    if (centre.x < 0.0f || centre.y < 0.0f || centre.x > screen.x || centre.y > screen.y) continue;
    // With the look time on top, the same button is pressed again about 1.5 + 0.5 = 2 seconds
    // after its release at the earliest.
    if (&b->object() == lastTapped_.get() && sinceTap_ < kRetapSeconds) continue;
    wanted = &b->object();
    caption = label->text();
    at_ = centre;
    break;
  }
  if (!wanted) {
    seen_.reset();
    seenFor_ = 0.0f;
    return false;
  }
  // A change of button starts the look time over.
  if (seen_.get() != wanted) {
    seen_ = Handle<SceneObject>(wanted);
    seenFor_ = 0.0f;
  }
  seenFor_ += dt;
  if (seenFor_ >= kLookSeconds && fingerFree) {
    out.push_back({InputEventKind::PointerDown, at_, Key::None, 0});
    pressed_ = true;
    lastTapped_ = Handle<SceneObject>(wanted);
    seen_.reset();
    seenFor_ = 0.0f;
    tapped_.push_back(caption);
  }
  // True during the wait too: the autopilot then lifts its steering finger, which makes fingerFree
  // true on the next frame.
  return true;
}

}  // namespace tall
