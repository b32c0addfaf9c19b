// A run through a level as a player steers it: the finger held down and moved a little each frame
// so that the head either keeps clear of the tree branches and bee hives ahead (head and neck
// both) or goes straight into the next branch.
#pragma once

#include "content_fixture.h"
#include "giraffe/player.h"
#include "level/bee_hive.h"
#include "level/bird.h"
#include "level/tree_branch.h"
#include "platform/physics/collider.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace tall::testing {

class RunTest : public ContentTest {
 protected:
  static constexpr const char* kPlayButton = "GameCanvas/StartCanvas/PlayButton";
  // Pixels of finger travel per world unit of head travel: a drag across the phone's width covers
  // the head's window across the run (3.2), a third of its height covers the window's height (1.8).
  static constexpr float kPixelsPerUnitAcross = 540.0f / 3.2f;
  static constexpr float kPixelsPerUnitUp = 320.0f / 1.8f;
  static constexpr float kHeadRadius = 0.28f;
  static constexpr float kNeckRadius = 0.15f;
  // The head's window in the levels, offsets from the giraffe's feet: across (world z), height.
  static constexpr float kAcrossMin = -1.6f, kAcrossMax = 1.6f, kHeightMin = 2.9f, kHeightMax = 4.7f;

  // A branch's hit volume in the world, axis-aligned.
  struct Box {
    Vector3 min{1e9f}, max{-1e9f};
  };

  void startRun(const std::string& level) {
    loadLevel(level);
    seconds(0.5f);
    press(kPlayButton);
    ASSERT_TRUE(object("GameCanvas/PlayCanvas").activeSelf()) << "Play starts the run";
    fingerDown_ = false;
  }
  Transform& giraffe() { return object("Giraffe").transform(); }
  Transform& head() { return object("Giraffe/Head").transform(); }
  Player& player() { return *object("Giraffe").getComponent<Player>(); }
  // The head's offset from the giraffe's feet: (across the run, height).
  Vector2 headOffset() {
    const Vector3 d = head().position() - giraffe().position();
    return {d.z, d.y};
  }

  // The hit volumes of the branches that can still be hit.
  std::vector<Box> branchBoxes() {
    std::vector<Box> boxes;
    for (Transform* root : world().roots()) {
      for (TreeBranch* branch : root->object().getComponentsInChildren<TreeBranch>(true)) {
        const BoxCollider* box = branch->object().getComponent<BoxCollider>();
        if (!box || box->pendingDestroy() || !box->enabled()) continue;  // spent
        Box b;
        const Vector3 half = box->size() * 0.5f;
        for (int i = 0; i < 8; ++i) {
          const Vector3 corner(i & 1 ? half.x : -half.x, i & 2 ? half.y : -half.y, i & 4 ? half.z : -half.z);
          const Vector3 w = branch->transform().transformPoint(box->center() + corner);
          b.min = glm::min(b.min, w);
          b.max = glm::max(b.max, w);
        }
        boxes.push_back(b);
      }
    }
    return boxes;
  }

  // The volumes of the bee hives still hanging or falling, and of those that birds carry where
  // they will be when the head gets to them.
  std::vector<Box> hiveBoxes() {
    std::vector<Box> boxes;
    const float x = head().position().x;
    const float speed = std::max(runSpeed(), 1.0f);
    for (Transform* root : world().roots()) {
      for (BeeHive* hive : root->object().getComponentsInChildren<BeeHive>(false)) {
        const SphereCollider* sphere = hive->object().getComponent<SphereCollider>();
        if (!sphere || !sphere->enabled()) continue;
        Vector3 c = hive->transform().position();
        if (const Bird* bird = hive->object().getComponentInParent<Bird>()) {
          c += bird->Velocity() * std::max(0.0f, (x - c.x) / speed);
        }
        const float r = sphere->radius() * hive->transform().lossyScale().x;
        boxes.push_back({c - Vector3(r), c + Vector3(r)});
      }
    }
    return boxes;
  }

  // The giraffe's speed along the run over the last frame (world units per second).
  float runSpeed() {
    const float x = giraffe().position().x, t = engine().clock.time();
    if (t > lastTime_) {
      speed_ = std::fabs(x - lastX_) / (t - lastTime_);
      lastX_ = x;
      lastTime_ = t;
    }
    return speed_;
  }

  // One frame of steering the head towards `offset` (across, height).
  void steerTowards(Vector2 offset) {
    if (!fingerDown_) {
      finger_ = {270.0f, 480.0f};
      pointer(InputEventKind::PointerDown, finger_);
      fingerDown_ = true;
      frames(1);
      return;
    }
    const Vector2 error = offset - headOffset();
    const Vector2 move(std::clamp(error.x * kPixelsPerUnitAcross * 0.6f, -40.0f, 40.0f),
                       std::clamp(error.y * kPixelsPerUnitUp * 0.6f, -40.0f, 40.0f));
    finger_ += move;
    pointer(InputEventKind::PointerMove, finger_);
    frames(1);
    if (finger_.x < 60.0f || finger_.x > 480.0f || finger_.y < 60.0f || finger_.y > 900.0f) {
      // Near the edge of the phone: lift the finger and put it down in the middle again.
      pointer(InputEventKind::PointerUp, finger_);
      fingerDown_ = false;
      frames(1);
    }
  }

  // One frame of keeping head and neck clear of the branches coming up.
  void dodgeBranches() { steerTowards(safeOffset()); }

  // One frame of steering the head into the middle of the next branch.
  void seekBranch() {
    const Vector3 h = head().position();
    const Vector3 g = giraffe().position();
    const Box* next = nullptr;
    const std::vector<Box> boxes = branchBoxes();
    for (const Box& b : boxes) {
      // The run goes along -x: ahead of the head, or still around it.
      if (b.min.x > h.x + 0.3f) continue;
      if (!next || b.max.x > next->max.x) next = &b;
    }
    if (!next) return steerTowards(headOffset());
    const Vector3 c = (next->min + next->max) * 0.5f;
    steerTowards({std::clamp(c.z - g.z, kAcrossMin, kAcrossMax), std::clamp(c.y - g.y, kHeightMin, kHeightMax)});
  }

 private:
  // Distance in the across-height plane from (z, y) to the box's cross-section.
  static float gap(const Box& b, float z, float y) {
    const float dz = std::max({b.min.z - z, 0.0f, z - b.max.z});
    const float dy = std::max({b.min.y - y, 0.0f, y - b.max.y});
    return std::sqrt(dz * dz + dy * dy);
  }

  // The place in the window nearest the head's present one from which neither the head nor the
  // neck (a straight line from its base) touches a branch within the next seven metres.
  Vector2 safeOffset() {
    const Vector3 h = head().position();
    const Vector3 g = giraffe().position();
    const Vector3 base = object("Giraffe/Body/NeckBase").transform().position();
    std::vector<Box> near;
    std::vector<Box> hazards = branchBoxes();
    for (const Box& b : hiveBoxes()) hazards.push_back(b);
    for (const Box& b : hazards) {
      if (b.max.x >= h.x - 7.0f && b.min.x <= base.x + 0.3f) near.push_back(b);
    }
    const Vector2 now = headOffset();
    Vector2 best = now;
    float bestDistance = 1e9f;
    for (float z = kAcrossMin + 0.1f; z <= kAcrossMax - 0.1f + 1e-4f; z += 0.1f) {
      for (float y = kHeightMin + 0.05f; y <= kHeightMax - 0.05f + 1e-4f; y += 0.1f) {
        bool clear = true;
        for (const Box& b : near) {
          if (gap(b, g.z + z, g.y + y) < kHeadRadius + 0.25f) clear = false;
          for (float t = 0.0f; clear && t <= 1.0f; t += 0.1f) {
            const float nz = base.z + (g.z + z - base.z) * t;
            const float ny = base.y + (g.y + y - base.y) * t;
            if (gap(b, nz, ny) < kNeckRadius + 0.15f) clear = false;
          }
        }
        const float d = glm::length(Vector2(z, y) - now);
        if (clear && d < bestDistance) {
          bestDistance = d;
          best = {z, y};
        }
      }
    }
    return best;
  }

  float lastX_ = 0.0f, lastTime_ = 0.0f, speed_ = 0.0f;
  Vector2 finger_{270.0f, 480.0f};
  bool fingerDown_ = false;
};

}  // namespace tall::testing
