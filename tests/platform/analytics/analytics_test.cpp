#include "platform/analytics/analytics.h"
#include "platform/log/log.h"
#include "support/loopback_collector.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <unistd.h>

namespace tall {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> fileLines(const fs::path& path) {
  std::vector<std::string> out;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

std::vector<std::string> labelsOf(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const std::string& l : lines) {
    const nlohmann::json j = nlohmann::json::parse(l);
    out.push_back(j.at("status").get<std::string>() + " " + j.at("label").get<std::string>());
  }
  return out;
}

class AnalyticsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("tallorder-analytics-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    setLogToStderr(false);
  }
  void TearDown() override {
    fs::remove_all(dir_);
    setLogToStderr(true);
  }

  AnalyticsConfig config(const std::string& url = "") const {
    AnalyticsConfig c;
    c.ndjsonPath = (dir_ / "analytics.ndjson").string();
    c.wallClock = [] { return std::string("2026-01-02T03:04:05.006Z"); };
    c.sessionId = "s1";
    c.retryFirstSeconds = 0.01;
    c.retryMaxSeconds = 0.05;
    if (!url.empty()) {
      std::string error;
      c.collector = parseCollectorUrl(url, error);
      EXPECT_TRUE(c.collector) << error;
    }
    return c;
  }
  fs::path ndjson() const { return dir_ / "analytics.ndjson"; }
  fs::path pending() const { return dir_ / "analytics.ndjson.pending"; }

  fs::path dir_;
};

TEST_F(AnalyticsTest, EventsBeforeTheStartWaitAndThenReachTheFileInOrderWithTheBuild) {
  Analytics a;
  a.configure(config());
  std::vector<std::string> heard;
  a.addListener([&](const AnalyticsCall& c) { heard.push_back(c.event + " " + c.value); });

  a.progression(ProgressionStatus::Start, "Level_003");
  EXPECT_FALSE(fs::exists(ndjson())) << "nothing is written before the service starts";
  EXPECT_EQ(a.queuedEvents(), 1u);

  a.setBuildVersion("1.6");
  a.initialize();
  a.initialize();
  a.progression(ProgressionStatus::Fail, "Level_003");

  const std::vector<std::string> lines = fileLines(ndjson());
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0],
            R"({"time":"2026-01-02T03:04:05.006Z","build":"1.6","status":"start","label":"Level_003","session":"s1","seq":1})");
  EXPECT_EQ(labelsOf(lines), (std::vector<std::string>{"start Level_003", "fail Level_003"}));
  EXPECT_EQ(heard, (std::vector<std::string>{"start Level_003", "buildVersion 1.6", "initialize ", "initialize ",
                                             "fail Level_003"}))
      << "listeners hear each call when it is made, repeats included";
}

TEST_F(AnalyticsTest, AServiceThatNeverStartedKeepsItsEventsOnDiskWhenItGoes) {
  {
    Analytics a;
    a.configure(config("http://127.0.0.1:9/events"));
    a.progression(ProgressionStatus::Start, "Level_001");
  }
  EXPECT_EQ(labelsOf(fileLines(ndjson())), (std::vector<std::string>{"start Level_001"}));
  EXPECT_EQ(labelsOf(fileLines(pending())), (std::vector<std::string>{"start Level_001"}))
      << "kept for the collector, which the next run sends them to";
}

TEST_F(AnalyticsTest, TheFileIsSetAsideWhenItWouldPassItsCapSoItNeverGrowsWithoutEnd) {
  Analytics a;
  AnalyticsConfig c = config();
  c.maxFileBytes = 400;  // about three lines
  a.configure(c);
  a.initialize();
  for (int i = 1; i <= 20; ++i) a.progression(ProgressionStatus::Start, "Level_" + std::to_string(100 + i));

  const std::vector<std::string> current = fileLines(ndjson());
  const std::vector<std::string> aside = fileLines(dir_ / "analytics.ndjson.1");
  EXPECT_LE(fs::file_size(ndjson()), 400u);
  EXPECT_LE(fs::file_size(dir_ / "analytics.ndjson.1"), 400u);
  ASSERT_FALSE(current.empty());
  ASSERT_FALSE(aside.empty());
  EXPECT_EQ(labelsOf(current).back(), "start Level_120") << "the newest event is in the current file";
  EXPECT_EQ(labelsOf(aside).back(), "start Level_" + std::to_string(120 - current.size()))
      << "the set-aside file ends where the current one begins";
  EXPECT_FALSE(fs::exists(dir_ / "analytics.ndjson.2"));
}

TEST_F(AnalyticsTest, AFileThatCannotBeWrittenIsLoggedOnceAndTheGameGoesOn) {
  fs::create_directories(ndjson());  // a folder where the file should be
  LogCapture log;
  Analytics a;
  a.configure(config());
  a.initialize();
  a.progression(ProgressionStatus::Start, "Level_001");
  a.progression(ProgressionStatus::Complete, "Level_001");
  EXPECT_EQ(log.count("analytics.ndjson"), 1) << ::testing::PrintToString(log.lines());
}

TEST(CollectorUrl, ParsesHttpUrlsAndRefusesEverythingElse) {
  struct Case {
    const char* text;
    bool ok;
    const char* origin;
    const char* path;
  };
  const Case cases[] = {
      {"http://127.0.0.1:8080/events", true, "http://127.0.0.1:8080", "/events"},
      {"http://collector.example", true, "http://collector.example:80", "/"},
      {"https://collector.example/a/b?key=1", true, "https://collector.example:443", "/a/b?key=1"},
      {"ftp://collector.example/", false, "", ""},
      {"file:///etc/passwd", false, "", ""},
      {"collector.example/events", false, "", ""},
      {"http://user:secret@collector.example/", false, "", ""},
      {"http://:8080/", false, "", ""},
      {"http://host:0/", false, "", ""},
      {"http://host:70000/", false, "", ""},
      {"http://host:80a/", false, "", ""},
      {"http://host/a b", false, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    const std::optional<CollectorUrl> url = parseCollectorUrl(c.text, error);
    ASSERT_EQ(url.has_value(), c.ok) << error;
    if (url) {
      EXPECT_EQ(url->origin(), c.origin);
      EXPECT_EQ(url->path, c.path);
    } else {
      EXPECT_FALSE(error.empty());
    }
  }
}

#if TALL_HAS_HTTPLIB

using testing::LoopbackCollector;

TEST_F(AnalyticsTest, EventsReachTheCollectorInOrderOnceEach) {
  LoopbackCollector collector;
  std::vector<std::string> expected;
  {
    Analytics a;
    AnalyticsConfig c = config(collector.url());
    c.batchSize = 3;  // several batches
    a.configure(c);
    a.setBuildVersion("1.6");
    a.progression(ProgressionStatus::Start, "Level_001");  // queued before the start
    a.initialize();
    for (int i = 2; i <= 8; ++i) {
      a.progression(ProgressionStatus::Complete, "Level_00" + std::to_string(i - 1));
      a.progression(ProgressionStatus::Start, "Level_00" + std::to_string(i));
    }
    expected = fileLines(ndjson());
    ASSERT_EQ(expected.size(), 15u);
    ASSERT_TRUE(collector.waitForLines(expected.size()));
  }
  EXPECT_EQ(collector.lines(), expected);
  EXPECT_FALSE(fs::exists(pending())) << "nothing is left to send";
}

TEST_F(AnalyticsTest, ACollectorThatIsDownForAWhileGetsEverythingOnceWhenItIsBack) {
  enum class Outage { Refused, Errors, RefusedAcrossARestart };
  for (Outage outage : {Outage::Refused, Outage::Errors, Outage::RefusedAcrossARestart}) {
    SCOPED_TRACE(static_cast<int>(outage));
    fs::remove(ndjson());
    fs::remove(pending());
    auto collector = std::make_unique<LoopbackCollector>();
    const int port = collector->port();
    const std::string url = collector->url();
    if (outage == Outage::Errors) {
      collector->refuseNext(3);
    } else {
      collector.reset();  // nothing listens on the port
    }
    auto a = std::make_unique<Analytics>();
    a->configure(config(url));
    a->initialize();
    for (int i = 1; i <= 5; ++i) a->progression(ProgressionStatus::Start, "Level_00" + std::to_string(i));
    if (outage == Outage::Errors) {
      ASSERT_TRUE(collector->waitForRefusals(3));
    } else {
      LogCapture log;
      // The uploader says so once it failed; until then the lines are on their way to the file.
      for (int i = 0; i < 2000 && !log.contains("kept on disk"); ++i) {
        a->pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      ASSERT_TRUE(log.contains("kept on disk")) << ::testing::PrintToString(log.lines());
      EXPECT_EQ(fileLines(pending()), fileLines(ndjson())) << "every undelivered event is on disk";
    }
    if (outage == Outage::RefusedAcrossARestart) {
      a.reset();  // the game closes while the collector is down
      collector = std::make_unique<LoopbackCollector>(port);
      ASSERT_EQ(collector->port(), port);
      a = std::make_unique<Analytics>();
      a->configure(config(url));
      a->initialize();
    } else if (!collector) {
      collector = std::make_unique<LoopbackCollector>(port);
      ASSERT_EQ(collector->port(), port);
    }
    const std::vector<std::string> sent = fileLines(ndjson());
    ASSERT_EQ(sent.size(), 5u);
    ASSERT_TRUE(collector->waitForLines(5));
    a.reset();
    EXPECT_EQ(collector->lines(), sent) << "nothing lost, nothing doubled, in order";
    EXPECT_FALSE(fs::exists(pending()));
  }
}

TEST_F(AnalyticsTest, UndeliveredEventsPastTheCapDropTheOldestFirst) {
  auto collector = std::make_unique<LoopbackCollector>();
  const int port = collector->port();
  const std::string url = collector->url();
  collector.reset();
  LogCapture log;
  {
    Analytics a;
    AnalyticsConfig c = config(url);
    c.maxPendingEvents = 3;
    a.configure(c);
    a.initialize();
    for (int i = 1; i <= 6; ++i) a.progression(ProgressionStatus::Start, "Level_00" + std::to_string(i));
  }
  const std::vector<std::string> kept = fileLines(pending());
  EXPECT_LE(kept.size(), 3u);
  ASSERT_FALSE(kept.empty());
  EXPECT_EQ(labelsOf(kept).back(), "start Level_006");
  EXPECT_EQ(fileLines(ndjson()).size(), 6u) << "the record on disk keeps every event";

  collector = std::make_unique<LoopbackCollector>(port);
  Analytics b;
  b.configure(config(url));
  b.initialize();
  ASSERT_TRUE(collector->waitForLines(kept.size()));
  EXPECT_EQ(collector->lines(), kept);
}

TEST_F(AnalyticsTest, ACollectorThatNeverAnswersHoldsUpNoCallAndNoShutdown) {
  LoopbackCollector collector;
  collector.hold();
  {
    Analytics a;
    a.configure(config(collector.url()));
    a.initialize();
    a.progression(ProgressionStatus::Start, "Level_001");
    ASSERT_TRUE(collector.waitForHeldRequest());
    // The post hangs; the game's calls go on and the file fills all the same.
    a.progression(ProgressionStatus::Fail, "Level_001");
    a.progression(ProgressionStatus::Start, "Level_001");
    a.pump();
    EXPECT_EQ(labelsOf(fileLines(ndjson())),
              (std::vector<std::string>{"start Level_001", "fail Level_001", "start Level_001"}));
    EXPECT_TRUE(collector.stillHolding());
  }
  EXPECT_TRUE(collector.stillHolding()) << "the service went without waiting for the answer";
  EXPECT_EQ(fileLines(pending()).size(), 3u) << "what the collector did not take stays for the next run";
}

#endif

}  // namespace
}  // namespace tall
