// The content watcher behind hot reload: one report per settled burst of edits, in files and in
// folders made after it started, with inotify and with the polling fallback alike.
#include "platform/watch/file_watcher.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace tall {
namespace {

namespace fs = std::filesystem;

class FileWatcherTest : public ::testing::TestWithParam<FileWatcher::Mode> {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("tall-watch-" + std::to_string(::getpid()) + "-" +
                                        std::to_string(static_cast<int>(GetParam())));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "scenes");
    write("scenes/a.json", "{}");
  }
  void TearDown() override { fs::remove_all(dir_); }
  void write(const std::string& rel, const std::string& text) {
    std::ofstream(dir_ / rel, std::ios::trunc) << text;
  }
  fs::path dir_;
};

TEST_P(FileWatcherTest, ReportsEachSettledBurstOfEditsOnce) {
  std::string error;
  auto w = FileWatcher::open(dir_.string(), GetParam(), error);
  ASSERT_TRUE(w) << error;
  EXPECT_EQ(w->mode(), GetParam());
  double t = 0.0;
  EXPECT_FALSE(w->changed(t += 1.0)) << "nothing was edited";

  write("scenes/a.json", "{\"name\": \"A\"}");
  write("scenes/a.json", "{\"name\": \"AB\"}");  // the editor's second step
  EXPECT_FALSE(w->changed(t += 1.0)) << "not settled yet";
  EXPECT_FALSE(w->changed(t += 0.1));
  EXPECT_TRUE(w->changed(t += 0.3)) << "one report once the burst settled";
  EXPECT_FALSE(w->changed(t += 1.0)) << "and only one";

  // A folder made after the start, and a file written in it.
  fs::create_directories(dir_ / "templates" / "new");
  write("templates/new/b.json", "{}");
  w->changed(t += 1.0);
  EXPECT_TRUE(w->changed(t += 1.0));
  write("templates/new/b.json", "{\"name\": \"B\"}");
  w->changed(t += 1.0);
  EXPECT_TRUE(w->changed(t += 1.0)) << "an edit in the new folder is seen too";

  fs::remove(dir_ / "scenes" / "a.json");
  w->changed(t += 1.0);
  EXPECT_TRUE(w->changed(t += 1.0)) << "a removed file is a change";
}

INSTANTIATE_TEST_SUITE_P(Modes, FileWatcherTest,
                         ::testing::Values(FileWatcher::Mode::Notify, FileWatcher::Mode::Poll),
                         [](const auto& info) { return info.param == FileWatcher::Mode::Notify ? "Inotify" : "Polling"; });

TEST(FileWatcher, RefusesWhatIsNotAFolder) {
  std::string error;
  EXPECT_FALSE(FileWatcher::open("/nonexistent/content", FileWatcher::Mode::Auto, error));
  EXPECT_EQ(error, "/nonexistent/content: not a folder to watch");
}

}  // namespace
}  // namespace tall
