// The hosts' analytics: every progression event in the trace and in analytics.ndjson beside the
// settings file, and posted to a collector that the test runs on the loopback interface.
#include "apps/run_tallorder.h"
#include "support/loopback_collector.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace tall {
namespace {

namespace fs = std::filesystem;

// Gives each test its own directory, named after the process and the test, so that tests running
// side by side do not read each other's files.
struct HostAnalytics : ::testing::Test {
  fs::path dir;
  void SetUp() override {
    dir = fs::temp_directory_path() / ("tallorder-host-analytics-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an earlier run with the same process id may have left, since the tests count
    // lines exactly.
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  // The settings path decides where analytics.ndjson is written, which keeps it inside `dir`. Both
  // paths are quoted so that spaces in them do not split the argument.
  std::string sim(const std::string& extra) const {
    return "sim --assets '" TALL_SOURCE_DIR "/assets' --settings '" + (dir / "settings.json").string() + "' " + extra;
  }
  // A file that was never written gives an empty list, so the size checks fail cleanly.
  std::vector<std::string> ndjson() const {
    std::vector<std::string> out;
    std::ifstream in(dir / "analytics.ndjson");
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }
};

// Reduces each analytics line of the trace to its event, label and build, leaving out the absent
// ones: "start Level_001" or "buildVersion 1.6". Lines of other types are skipped.
std::vector<std::string> analyticsLines(const SimRun& run) {
  std::vector<std::string> out;
  for (const nlohmann::json& j : run.lines) {
    if (j.value("type", "") != "analytics") continue;
    out.push_back(j.at("event").get<std::string>() + (j.contains("label") ? " " + j["label"].get<std::string>() : "") +
                  (j.contains("build") ? " " + j["build"].get<std::string>() : ""));
  }
  return out;
}

TEST_F(HostAnalytics, TheLogoStartsTheServiceAndTheLevelStartIsTracedAndWritten) {
  const SimRun run = runTallorder(sim("--seconds 4 --trace"));
  ASSERT_EQ(run.exitCode, 0) << run.out;
  // Comparing the whole list fixes the order and the number of events, including the two
  // "initialize" lines.
  EXPECT_EQ(analyticsLines(run),
            (std::vector<std::string>{"buildVersion 1.6", "initialize", "initialize", "start Level_001"}));
  const std::vector<std::string> lines = ndjson();
  // Only the progression event is in the file, though the trace holds four lines. An assertion,
  // because lines[0] is read next.
  ASSERT_EQ(lines.size(), 1u);
  const nlohmann::json event = nlohmann::json::parse(lines[0]);
  EXPECT_EQ(event["status"], "start");
  EXPECT_EQ(event["label"], "Level_001");
  EXPECT_EQ(event["build"], "1.6");
  EXPECT_FALSE(event["session"].get<std::string>().empty());
}

// Entering at Level1 passes by the logo, so the trace has no "initialize", yet the start event
// must still reach the file.
TEST_F(HostAnalytics, ARunStartedAtALevelKeepsItsStartForTheService) {
  const SimRun run = runTallorder(sim("--scene Level1 --frames 3 --trace"));
  ASSERT_EQ(run.exitCode, 0) << run.out;
  EXPECT_EQ(analyticsLines(run), (std::vector<std::string>{"start Level_001"}));
  EXPECT_EQ(ndjson().size(), 1u) << "queued, never started, and kept when the run ends";
}

#if TALL_HAS_HTTPLIB

using testing::LoopbackCollector;

// Accepts both outcomes of the race between the post and the exit: with nothing received, the
// pending file must match the written one; otherwise the collector must hold exactly the written
// line.
TEST_F(HostAnalytics, WhatTheFileHoldsReachesTheCollectorOrWaitsForTheNextRun) {
  LoopbackCollector collector;
  const SimRun run = runTallorder(sim("--seconds 4 --analytics-url " + collector.url()));
  ASSERT_EQ(run.exitCode, 0) << run.out;
  const std::vector<std::string> written = ndjson();
  ASSERT_EQ(written.size(), 1u);
  // The run ends right after the level starts: the post either got its answer within the exit's
  // grace, or the event stays pending (a loaded machine). Never lost, never posted twice.
  std::vector<std::string> pending;
  std::ifstream in(dir / "analytics.ndjson.pending");
  for (std::string line; std::getline(in, line);) pending.push_back(line);
  const std::vector<std::string> received = collector.lines();
  EXPECT_LE(received.size(), 1u);
  if (received.empty()) {
    EXPECT_EQ(pending, written);
  } else {
    EXPECT_EQ(received, written);
  }
}

TEST_F(HostAnalytics, ACollectorThatNeverAnswersHoldsUpNoFrame) {
  LoopbackCollector collector;
  // Set before the run starts, so that even its first post gets no answer.
  collector.hold();
  const SimRun run = runTallorder(sim("--seconds 6 --play --trace --analytics-url " + collector.url()));
  ASSERT_EQ(run.exitCode, 0) << run.out;
  EXPECT_TRUE(collector.stillHolding()) << "the whole run and its exit passed while the post hung";
  ASSERT_FALSE(run.lines.empty());
  EXPECT_EQ(run.lines.back()["type"], "summary");
  // 6 seconds at 60 frames each make 360; a frame loop that waited for the post would not get this
  // far while the collector holds.
  EXPECT_EQ(run.lines.back()["frames"], 360) << "every frame ran";
  EXPECT_EQ(ndjson().size(), 1u);
  std::vector<std::string> pending;
  std::ifstream in(dir / "analytics.ndjson.pending");
  for (std::string line; std::getline(in, line);) pending.push_back(line);
  // An unanswered post must leave its event in the pending file, identical to the line in
  // analytics.ndjson.
  EXPECT_EQ(pending, ndjson()) << "kept for the next run";
}

#endif

}  // namespace
}  // namespace tall
