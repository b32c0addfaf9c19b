// Every sandbox sample loads over the real assets, runs two seconds without a fault, and shows
// what its line says moves.
#include "content_fixture.h"
#include "flow/level_fault.h"
#include "game/samples.h"

#include <gtest/gtest.h>

namespace tall {
namespace {

class Samples : public testing::ContentTest {};

TEST_F(Samples, EachLoadsAndRunsWithoutAFaultOrAnError) {
  for (const Sample& s : samples()) {
    SCOPED_TRACE(s.name);
    LogCapture log(true);
    FaultCapture faults;
    engine().scenes.setBuildList({s.file});
    ASSERT_TRUE(engine().scenes.loadNow(0)) << s.file;
    frames(120);
    for (const std::string& line : log.lines()) EXPECT_EQ(line.rfind("error:", 0), std::string::npos) << line;
    EXPECT_TRUE(faults.faults().empty());
    EXPECT_FALSE(std::string(s.description).empty());
    EXPECT_EQ(findSample(s.name), &s);
  }
  EXPECT_EQ(findSample("no-such-sample"), nullptr);
}

// What each sample is for happens: the moving part has moved after two seconds.
TEST_F(Samples, EachShowsItsSubsystemAtWork) {
  struct Case {
    const char* sample;
    const char* object;  // an object that the subsystem moves (or makes)
    float minTravel;     // how far it goes from where the scene put it (0: it need only exist)
  };
  const Case cases[] = {
      {"physics-pile", "Pile/Box26", 0.3f},          // the top box falls
      {"ragdoll", "Ragdoll/Torso", 1.0f},            // the body drops
      {"easings", "Easings/Linear", 1.0f},           // a box moves along its row
      {"slicer", "Block_upper", 0.0f},               // the cut made the upper part
      {"ik-legs", "Giraffe", 0.5f},                  // the giraffe walks
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sample);
    LogCapture log(true);
    engine().scenes.setBuildList({findSample(c.sample)->file});
    ASSERT_TRUE(engine().scenes.loadNow(0));
    frames(1);
    SceneObject* before = world().find(c.object);
    const Vector3 start = before ? before->transform().position() : Vector3(0.0f);
    frames(120);
    SceneObject* after = world().find(c.object);
    ASSERT_NE(after, nullptr) << c.object;
    if (c.minTravel > 0.0f) {
      ASSERT_NE(before, nullptr);
      EXPECT_GT(glm::distance(after->transform().position(), start), c.minTravel);
    }
  }
}

}  // namespace
}  // namespace tall
