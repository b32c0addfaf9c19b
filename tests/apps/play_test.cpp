// The desktop host, run for real: its arguments, a machine without a display, and a screenshot of
// the level after Play, whose pixels show the scene and the giraffe's head where the camera puts it.
// Where there is neither a display nor Xvfb the window tests are skipped (CI installs Xvfb).
#include "apps/run_tallorder.h"

#include <gtest/gtest.h>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace tall {
namespace {

namespace fs = std::filesystem;

constexpr const char* kNoWindowBuild = "this build has no window";

struct PlayTest : ::testing::Test {
  fs::path dir;
  void SetUp() override {
    dir = fs::temp_directory_path() / ("tallorder-play-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string common() const {
    return "play --assets '" TALL_SOURCE_DIR "/assets' --settings '" + (dir / "settings.json").string() + "'";
  }
  // Runs under a display, or skips the test (the caller returns when it did).
  std::optional<SimRun> runWithDisplay(const std::string& args) {
    std::optional<std::string> wrapper = displayWrapper();
    if (!wrapper) return std::nullopt;
    SimRun r = runTallorder(args, *wrapper);
    if (r.out.find(kNoWindowBuild) != std::string::npos) return std::nullopt;
    return r;
  }
};

#define RUN_WITH_DISPLAY_OR_SKIP(var, args)                                                          \
  std::optional<SimRun> var##Run = runWithDisplay(args);                                             \
  if (!var##Run) GTEST_SKIP() << "no display and no xvfb-run here, or a build without the window: " \
                                 "the window host cannot be tested (CI installs Xvfb)";              \
  const SimRun& var = *var##Run

TEST_F(PlayTest, BadArgumentsGiveOneLineAndExitCode2BeforeAnyWindowOpens) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"--width 0", "--width expects"},
      {"--height big", "--height expects"},
      {"--width", "--width needs a value"},
      {"--frames 0", "--frames expects"},
      {"--dt 2", "--dt expects"},
      {"--screenshot out.png", "--screenshot needs --frames"},
      {"--seconds 3", "unknown option '--seconds'"},
      {"--frame-times", "--frame-times needs a value"},
  };
  for (const auto& [args, expected] : cases) {
    // No display either way: a parsing mistake must be reported before the window is tried.
    SimRun r = runTallorder(common() + " " + args, "env -u DISPLAY -u WAYLAND_DISPLAY");
    EXPECT_EQ(r.exitCode, 2) << args << "\n" << r.out;
    EXPECT_NE(r.out.find("tallorder play: " + expected), std::string::npos) << args << "\n" << r.out;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << args << "\n" << r.out;
  }
}

TEST_F(PlayTest, WithoutADisplayItSaysSoInOneLine) {
  SimRun r = runTallorder(common() + " --frames 1", "env -u DISPLAY -u WAYLAND_DISPLAY");
  EXPECT_EQ(r.exitCode, 2) << r.out;
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
  const bool noDisplay = r.out.find("tallorder play: cannot open a window (no display? try xvfb-run)") == 0;
  const bool noWindowBuild = r.out.find(std::string("tallorder play: ") + kNoWindowBuild) == 0;
  EXPECT_TRUE(noDisplay || noWindowBuild) << r.out;
}

TEST_F(PlayTest, AMissingFileIsNamedInOneLine) {
  const std::string missing = (dir / "no-such-script.json").string();
  RUN_WITH_DISPLAY_OR_SKIP(r, common() + " --frames 2 --input '" + missing + "'");
  EXPECT_EQ(r.exitCode, 2) << r.out;
  EXPECT_EQ(r.out.find("tallorder play: " + missing), 0u) << r.out;
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
}

TEST_F(PlayTest, AnUnwritableScreenshotIsAnErrorNamingTheFile) {
  const std::string target = (dir / "no-such-folder" / "shot.png").string();
  RUN_WITH_DISPLAY_OR_SKIP(r, common() + " --scene Logo --frames 2 --screenshot '" + target + "'");
  EXPECT_EQ(r.exitCode, 2) << r.out;
  EXPECT_NE(r.out.find("tallorder play: cannot write '" + target + "'"), std::string::npos) << r.out;
}

// One CSV line per frame, numbered from 1, with a frame, a simulation and a drawing time each.
TEST_F(PlayTest, FrameTimesAreWrittenOneLinePerFrame) {
  const fs::path file = dir / "times.csv";
  RUN_WITH_DISPLAY_OR_SKIP(r, common() + " --scene Logo --frames 5 --frame-times '" + file.string() + "'");
  ASSERT_EQ(r.exitCode, 0) << r.out;
  std::ifstream in(file);
  std::string line;
  ASSERT_TRUE(std::getline(in, line));
  EXPECT_EQ(line, "frame,frame_ms,sim_ms,draw_ms");
  int frames = 0;
  while (std::getline(in, line)) {
    ++frames;
    long long frame = 0;
    double whole = -1, sim = -1, draw = -1;
    ASSERT_EQ(std::sscanf(line.c_str(), "%lld,%lf,%lf,%lf", &frame, &whole, &sim, &draw), 4) << line;
    EXPECT_EQ(frame, frames);
    EXPECT_GE(whole, 0.0) << line;
    EXPECT_GE(sim, 0.0) << line;
    EXPECT_GT(draw, 0.0) << line;
  }
  EXPECT_EQ(frames, 5);

  const std::string target = (dir / "no-such-folder" / "times.csv").string();
  RUN_WITH_DISPLAY_OR_SKIP(bad, common() + " --scene Logo --frames 2 --frame-times '" + target + "'");
  EXPECT_EQ(bad.exitCode, 2) << bad.out;
  EXPECT_NE(bad.out.find("tallorder play: --frame-times: cannot write '" + target + "'"), std::string::npos) << bad.out;
}

struct Image {
  int width = 0, height = 0;
  std::vector<std::array<uint8_t, 3>> pixels;  // rows from the top
  std::array<uint8_t, 3> at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

Image loadPng(const fs::path& path) {
  Image image;
  int channels = 0;
  unsigned char* data = stbi_load(path.string().c_str(), &image.width, &image.height, &channels, 3);
  if (!data) return {};
  image.pixels.resize(static_cast<size_t>(image.width) * image.height);
  std::copy_n(data, image.pixels.size() * 3, &image.pixels[0][0]);
  stbi_image_free(data);
  return image;
}

// Lighting and fog scale a colour channel by channel but keep its hue: wherever the head's colour
// has one channel clearly above another, the drawn pixel has too, and the channels' shares of the
// sum (the chromaticity) stay close. The level's sand and sky fail this against a yellow head.
std::vector<std::string> hueMismatches(const nlohmann::json& color, const std::array<uint8_t, 3>& seen) {
  constexpr float kChromaTolerance = 0.06f;
  const char* names = "RGB";
  std::vector<std::string> out;
  float colorSum = 0.0f, seenSum = 0.0f;
  for (int i = 0; i < 3; ++i) {
    colorSum += color[i].get<float>();
    seenSum += seen[i] / 255.0f;
  }
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      if (color[i].get<float>() - color[j].get<float>() > 0.1f && !(seen[i] > seen[j])) {
        out.push_back(std::string(1, names[i]) + " > " + names[j]);
      }
    }
    const float share = colorSum > 0.0f ? color[i].get<float>() / colorSum : 1.0f / 3.0f;
    const float seenShare = seenSum > 0.0f ? seen[i] / 255.0f / seenSum : 1.0f / 3.0f;
    if (std::abs(share - seenShare) > kChromaTolerance) {
      out.push_back(std::string("share of ") + names[i] + " " + std::to_string(seenShare) + " instead of " +
                    std::to_string(share));
    }
  }
  return out;
}

TEST_F(PlayTest, AScreenshotOfTheLevelAfterPlayShowsTheHeadInItsColour) {
  const fs::path shot = dir / "level.png";
  // Frame 160: the bits of the first fruit, eaten around frame 120, no longer cover the head.
  RUN_WITH_DISPLAY_OR_SKIP(r, common() + " --scene Level1 --play --frames 160 --probe-head --screenshot '" +
                                  shot.string() + "'");
  ASSERT_EQ(r.exitCode, 0) << r.out;
  ASSERT_FALSE(r.lines.empty()) << r.out;
  const nlohmann::json probe = r.lines.back();
  ASSERT_EQ(probe.value("type", ""), "probe") << r.out;

  const Image image = loadPng(shot);
  ASSERT_GT(image.width, 0) << "no PNG at " << shot;
  EXPECT_EQ(image.width, probe["screenSize"][0].get<int>());
  EXPECT_EQ(image.height, probe["screenSize"][1].get<int>());

  std::set<std::array<uint8_t, 3>> distinct(image.pixels.begin(), image.pixels.end());
  EXPECT_GT(distinct.size(), 16u) << "the picture is (nearly) blank";

  const nlohmann::json& head = probe["head"];
  ASSERT_TRUE(head["found"].get<bool>()) << r.out;
  ASSERT_TRUE(head["hasRenderer"].get<bool>()) << "the head has no MeshRenderer to be seen by\n" << r.out;
  ASSERT_TRUE(head["onScreen"].get<bool>()) << r.out;
  const int x = static_cast<int>(head["pixel"][0].get<float>());
  const int y = image.height - 1 - static_cast<int>(head["pixel"][1].get<float>());
  const std::array<uint8_t, 3> seen = image.at(x, y);
  EXPECT_EQ(hueMismatches(head["color"], seen), std::vector<std::string>{})
      << "pixel (" << x << ", " << y << ") from the top is " << int(seen[0]) << " " << int(seen[1]) << " "
      << int(seen[2]) << "; the head's colour is " << head["color"].dump();
}

}  // namespace
}  // namespace tall
