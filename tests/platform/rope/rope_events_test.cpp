// The collision event: once per step, and the hub's rule for handlers that come and go.
#include "rope_test_rig.h"

#include <string>

namespace tall {
namespace {

using namespace rope_test;

// A weightless straight rope with a sphere overlapping its middle, so every report has contacts.
class RopeEvents : public ::testing::Test {
 protected:
  void SetUp() override {
    RopeSettings s;
    s.particleCount = 11;
    s.restLength = 2.0f;
    s.gravity = Vector3(0.0f);
    rope_.emplace(makeRope(s, {0, 0, 0}, {2, 0, 0}));
    RopeColliderDef def;
    def.shape = ropeSphere(0.6f);
    def.pose.position = {1.0f, 0.62f, 0.0f};  // 0.03 into the rope, near particles 4 to 6
    def.userData = 9;
    sphere_ = rope_->addCollider(def);
  }
  bool step() { return rope_->step(kFrame, {0, 0, 0}, {2, 0, 0}); }

  std::optional<RopeSolver> rope_;
  int sphere_ = kNoRopeCollider;
  std::vector<std::string> calls_;
};

TEST_F(RopeEvents, OneReportPerStepEvenWithoutContacts) {
  std::vector<std::uint64_t> steps;
  std::vector<size_t> sizes;
  rope_->subscribeCollision([&](const RopeCollisionReport& r) {
    EXPECT_EQ(r.solver, &*rope_);
    EXPECT_EQ(r.contacts.data(), rope_->lastContacts().data());
    steps.push_back(r.step);
    sizes.push_back(r.contacts.size());
  });
  ASSERT_TRUE(step());
  ASSERT_TRUE(rope_->removeCollider(sphere_));
  ASSERT_TRUE(step());
  ASSERT_TRUE(step());
  EXPECT_EQ(steps, (std::vector<std::uint64_t>{1, 2, 3}));
  ASSERT_EQ(sizes.size(), 3u);
  EXPECT_GT(sizes[0], 0u);
  EXPECT_EQ(sizes[1], 0u);
  EXPECT_EQ(sizes[2], 0u);
}

TEST_F(RopeEvents, HandlerListIsCopiedForEachReport) {
  int second = 0;
  int third = 0;
  int firstId = 0;
  firstId = rope_->subscribeCollision([&](const RopeCollisionReport& r) {
    calls_.push_back("first@" + std::to_string(r.step));
    if (r.step == 1) {
      rope_->unsubscribeCollision(second);
      third = rope_->subscribeCollision(
          [&](const RopeCollisionReport& r3) { calls_.push_back("third@" + std::to_string(r3.step)); });
    }
  });
  second = rope_->subscribeCollision(
      [&](const RopeCollisionReport& r) { calls_.push_back("second@" + std::to_string(r.step)); });
  ASSERT_TRUE(step());
  ASSERT_TRUE(step());
  // Removed during report 1: still heard it. Added during report 1: first hears report 2.
  EXPECT_EQ(calls_, (std::vector<std::string>{"first@1", "second@1", "first@2", "third@2"}));
  EXPECT_NE(firstId, 0);
  EXPECT_NE(third, 0);
}

TEST_F(RopeEvents, HandlerRemovingItselfHearsThatReportOnly) {
  int id = 0;
  int heard = 0;
  id = rope_->subscribeCollision([&](const RopeCollisionReport&) {
    ++heard;
    rope_->unsubscribeCollision(id);
  });
  ASSERT_TRUE(step());
  ASSERT_TRUE(step());
  EXPECT_EQ(heard, 1);
  rope_->unsubscribeCollision(id);      // already gone: harmless
  rope_->unsubscribeCollision(987654);  // never there: harmless
}

TEST_F(RopeEvents, EmptyHandlerIsNotSubscribed) {
  EXPECT_EQ(rope_->subscribeCollision(RopeCollisionHandler{}), 0);
  EXPECT_TRUE(step());
}

TEST_F(RopeEvents, RemovingCollidersDuringAReportIsSafe) {
  // The neck's handler destroys a branch's rope collider as soon as the neck hits it, while the
  // rest of the report (other contacts with the same collider) is still being read.
  RopeColliderDef second;
  second.shape = ropeSphere(0.6f);
  second.pose.position = {0.4f, -0.62f, 0.0f};  // from below, near particles 1 to 3
  second.userData = 10;
  int other = rope_->addCollider(second);
  std::vector<std::optional<std::uint64_t>> resolved;
  rope_->subscribeCollision([&](const RopeCollisionReport& r) {
    for (const RopeContact& c : r.contacts) {
      resolved.push_back(r.solver->colliderUserData(c.other));
      rope_->removeCollider(c.other);
    }
  });
  int later = 0;
  rope_->subscribeCollision([&](const RopeCollisionReport& r) { later += static_cast<int>(r.contacts.size()); });
  ASSERT_TRUE(step());
  ASSERT_GE(resolved.size(), 4u);  // several particles touch each sphere
  int found = 0;
  for (const auto& data : resolved) found += data.has_value() ? 1 : 0;
  EXPECT_EQ(found, 2);  // each collider resolves once, then is gone
  EXPECT_EQ(later, static_cast<int>(resolved.size()));  // the report itself is untouched
  EXPECT_EQ(rope_->colliderCount(), 0);
  EXPECT_EQ(rope_->colliderUserData(other), std::nullopt);
  ASSERT_TRUE(step());
  EXPECT_TRUE(rope_->lastContacts().empty());
}

TEST_F(RopeEvents, SteppingFromInsideAHandlerIsRefused) {
  bool inner = true;
  rope_->subscribeCollision([&](const RopeCollisionReport&) { inner = rope_->step(kFrame, {0, 0, 0}, {2, 0, 0}); });
  ASSERT_TRUE(step());
  EXPECT_FALSE(inner);
  EXPECT_EQ(rope_->stepCount(), 1u);
  ASSERT_TRUE(step());  // and the solver is not left stuck refusing
  EXPECT_EQ(rope_->stepCount(), 2u);
}

}  // namespace
}  // namespace tall
