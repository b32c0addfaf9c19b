/*
 * Checks a log that passes each line to its registered listeners and, unless switched off, to
 * stderr. Listeners and the stderr switch are shared by the whole process, so the fixture
 * remembers the ids it registers and undoes both after each test. Several tests change the
 * listener list or log again from inside a listener, which fixes the delivery rules for those
 * cases; the last ones cover LogCapture, which listens for as long as it lives.
 */
#include "platform/log/log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tall {
namespace {

using Lines = std::vector<std::string>;

// Silences stderr for the test and removes any listener the test leaves behind.
class LogTest : public ::testing::Test {
 protected:
  void SetUp() override { setLogToStderr(false); }
  void TearDown() override {
    // Some ids were already removed by the test itself, so removing an id a second time must be
    // harmless.
    for (int id : ids_) removeLogListener(id);
    setLogToStderr(true);
  }
  // The listener keeps a reference to the caller's local, so nothing may be logged between the end
  // of the test body and TearDown.
  int listen(Lines& into) {
    return track(addLogListener([&into](std::string_view line) { into.emplace_back(line); }));
  }
  int track(int id) {
    ids_.push_back(id);
    return id;
  }

 private:
  std::vector<int> ids_;
};

TEST_F(LogTest, ListenersHearLinesInOrderUntilRemoved) {
  Lines a, b;
  int idA = listen(a);
  listen(b);
  logLine("one");
  logLine("two");
  removeLogListener(idA);
  logLine("three");
  EXPECT_EQ(a, (Lines{"one", "two"}));
  EXPECT_EQ(b, (Lines{"one", "two", "three"}));
}

TEST_F(LogTest, ErrorLinesCarryAPrefix) {
  Lines a;
  listen(a);
  logError("settings file is corrupt");
  EXPECT_EQ(a, (Lines{"error: settings file is corrupt"}));
}

TEST_F(LogTest, StderrGetsEachLineWithANewlineUnlessSilenced) {
  setLogToStderr(true);
  ::testing::internal::CaptureStderr();
  logLine("visible");
  setLogToStderr(false);
  logLine("hidden");
  std::string written = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(written, "visible\n");
}

TEST_F(LogTest, AListenerCanRemoveItselfDuringDelivery) {
  Lines self, other;
  // Declared first and captured by reference, because the id is known only once addLogListener has
  // returned.
  int selfId = 0;
  selfId = track(addLogListener([&](std::string_view line) {
    self.emplace_back(line);
    removeLogListener(selfId);
    // Touch the captured state after removal: the running callable must still be alive.
    self.back() += "!";
  }));
  listen(other);
  logLine("first");
  logLine("second");
  EXPECT_EQ(self, (Lines{"first!"}));
  EXPECT_EQ(other, (Lines{"first", "second"}));
}

TEST_F(LogTest, AListenerRemovedDuringDeliveryMissesTheRestOfThatLine) {
  Lines later;
  int laterId = 0;
  // Registered first, so it runs first and removes the other listener before the line reaches it.
  track(addLogListener([&](std::string_view) { removeLogListener(laterId); }));
  laterId = listen(later);
  logLine("never heard");
  EXPECT_TRUE(later.empty());
}

TEST_F(LogTest, AListenerAddedDuringDeliveryHearsFromTheNextLine) {
  Lines added;
  bool once = false;
  track(addLogListener([&](std::string_view) {
    // Without this guard the second line would add another 65 listeners.
    if (once) return;
    once = true;
    // Enough additions to force the listener list to grow while this callable runs.
    for (int i = 0; i < 64; ++i) track(addLogListener([](std::string_view) {}));
    listen(added);
  }));
  logLine("before");
  logLine("after");
  EXPECT_EQ(added, (Lines{"after"}));
}

TEST_F(LogTest, AListenerMayLogFromInsideItsCall) {
  Lines all;
  track(addLogListener([](std::string_view line) {
    if (line == "outer") logLine("inner");
  }));
  listen(all);
  logLine("outer");
  // The nested line is delivered to everyone before the outer one moves on to the next listener,
  // hence "inner" first.
  EXPECT_EQ(all, (Lines{"inner", "outer"}));
}

TEST_F(LogTest, CaptureCollectsOnlyWhileAlive) {
  logLine("before");
  {
    LogCapture capture;
    logLine("scene count XXX7");
    logLine("GIRDIM");
    logLine("XXX7 again");
    EXPECT_EQ(capture.lines(), (Lines{"scene count XXX7", "GIRDIM", "XXX7 again"}));
    EXPECT_TRUE(capture.contains("GIRDIM"));
    // Matching is case-sensitive.
    EXPECT_FALSE(capture.contains("girdim"));
    EXPECT_EQ(capture.count("XXX7"), 2);
    capture.clear();
    EXPECT_TRUE(capture.lines().empty());
  }
  // A capture that stayed registered would now write into freed memory (AddressSanitizer).
  Lines after;
  listen(after);
  logLine("after");
  EXPECT_EQ(after, (Lines{"after"}));
}

TEST_F(LogTest, QuietCaptureRestoresTheStderrSetting) {
  setLogToStderr(true);
  {
    LogCapture capture(/*silenceStderr=*/true);
    EXPECT_FALSE(logToStderr());
    ::testing::internal::CaptureStderr();
    logLine("quiet");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(capture.lines(), (Lines{"quiet"}));
  }
  // The capture must put back the setting it found, here true, when it goes out of scope.
  EXPECT_TRUE(logToStderr());
}

}  // namespace
}  // namespace tall
