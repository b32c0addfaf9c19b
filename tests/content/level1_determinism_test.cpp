// The same Level1 run (seed 1, the input script below, the same frame count) ends in the same
// world every time, on every build: a hash of every object's state along the run is compared with
// the value checked in beside this file. When a change is meant to alter play (new Level1 content,
// a new tuning), run `scripts/update-run-hash`, which prints the new value and writes it there.
#include "content_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace tall {
namespace {

const std::string kHashFile = TALL_SOURCE_DIR "/tests/content/level1_run_hash.txt";

// FNV-1a over text: positions are written with four decimals, so the hash does not depend on how
// a compiler rounds the last bits of a float it prints.
struct RunHash {
  uint64_t value = 1469598103934665603ull;
  void add(const std::string& text) {
    for (unsigned char c : text) {
      value ^= c;
      value *= 1099511628211ull;
    }
  }
  void add(const Transform& t) {
    const SceneObject& o = t.object();
    const Vector3 p = t.position();
    const Quaternion q = t.rotation();
    const Vector3 s = t.localScale();
    char buf[256];
    std::snprintf(buf, sizeof buf, "%s %d %.4f %.4f %.4f %.4f %.4f %.4f %.4f %.4f %.4f %.4f\n", o.name().c_str(),
                  o.activeInHierarchy() ? 1 : 0, p.x, p.y, p.z, q.w, q.x, q.y, q.z, s.x, s.y, s.z);
    add(buf);
    for (int i = 0; i < t.childCount(); ++i) add(*t.child(i));
  }
  std::string hex() const {
    char buf[20];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(value));
    return buf;
  }
};

class Level1Determinism : public testing::ContentTest {};

TEST_F(Level1Determinism, ALevel1RunWithAFixedSeedAndScriptEndsInTheCheckedInState) {
  // The input script: Play, then the finger steers the head left, up, right and down and back,
  // each step a frame number counted from the start of the run and a finger position.
  struct Step {
    int frame;
    InputEventKind kind;
    Vector2 at;
  };
  const Step script[] = {
      {30, InputEventKind::PointerDown, {270, 480}},  {60, InputEventKind::PointerMove, {150, 480}},
      {120, InputEventKind::PointerMove, {150, 620}}, {240, InputEventKind::PointerMove, {420, 620}},
      {400, InputEventKind::PointerMove, {420, 360}}, {560, InputEventKind::PointerMove, {270, 480}},
      {700, InputEventKind::PointerUp, {270, 480}},   {760, InputEventKind::PointerDown, {270, 480}},
      {800, InputEventKind::PointerMove, {380, 520}}, {1100, InputEventKind::PointerUp, {380, 520}},
  };
  constexpr int kFrames = 1500;  // 25 s at 1/60 s: the run, the finish line and what follows

  loadLevel("Level1");
  seconds(0.5f);
  press("GameCanvas/StartCanvas/PlayButton");
  RunHash hash;
  size_t next = 0;
  for (int frame = 1; frame <= kFrames; ++frame) {
    while (next < std::size(script) && script[next].frame == frame) {
      pointer(script[next].kind, script[next].at);
      ++next;
    }
    frames(1);
    if (frame % 30 == 0) {
      for (const Transform* root : world().roots()) hash.add(*root);
    }
  }

  if (std::getenv("TALL_WRITE_RUN_HASH")) {
    std::ofstream(kHashFile) << hash.hex() << "\n";
    std::printf("the Level1 run hash is now %s (written to %s)\n", hash.hex().c_str(), kHashFile.c_str());
    return;
  }
  std::string expected;
  std::ifstream(kHashFile) >> expected;
  EXPECT_EQ(hash.hex(), expected) << "the Level1 run changed. If the change is meant to alter play, run "
                                     "scripts/update-run-hash and commit " << kHashFile;
}

}  // namespace
}  // namespace tall
