// `tallorder preview`: a level drawn from above into a PNG, its kinds in their colours, the finish
// line and the walls after it; mistakes named before anything is drawn.
#include "apps/run_tallorder.h"

#include <gtest/gtest.h>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <unistd.h>

namespace tall {
namespace {

namespace fs = std::filesystem;

struct Picture {
  int width = 0, height = 0;
  std::vector<unsigned char> rgba;
  bool near(int x, int y, int r, int g, int b) const {
    const unsigned char* p = &rgba[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
    return std::abs(p[0] - r) + std::abs(p[1] - g) + std::abs(p[2] - b) < 40;
  }
  // The columns holding at least one pixel of this colour.
  std::set<int> columnsOf(int r, int g, int b) const {
    std::set<int> out;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if (near(x, y, r, g, b)) out.insert(x);
    return out;
  }
};

Picture load(const fs::path& file) {
  Picture p;
  int channels = 0;
  unsigned char* data = stbi_load(file.string().c_str(), &p.width, &p.height, &channels, 4);
  if (!data) return p;
  p.rgba.assign(data, data + static_cast<size_t>(p.width) * static_cast<size_t>(p.height) * 4);
  stbi_image_free(data);
  return p;
}

// Separate runs of neighbouring columns.
int runs(const std::set<int>& columns) {
  int n = 0, last = -10;
  for (int c : columns) {
    if (c > last + 1) ++n;
    last = c;
  }
  return n;
}

const std::string kAssets = "--assets '" TALL_SOURCE_DIR "/assets'";

TEST(Preview, Level1FromAboveShowsItsBranchesFinishLineAndEveryWall) {
  const fs::path file = fs::temp_directory_path() / ("tallorder-preview-" + std::to_string(::getpid()) + ".png");
  SimRun r = runTallorder("preview " + kAssets + " --scene Level1 --scale 4 '" + file.string() + "'");
  ASSERT_EQ(r.exitCode, 0) << r.out;
  const Picture p = load(file);
  fs::remove(file);
  ASSERT_GT(p.width, 0) << "a PNG is written";
  EXPECT_EQ(p.height, 80) << "20 m across the run at 4 pixels a metre";
  EXPECT_GT(p.width, p.height * 5) << "a strip along the run";
  // Branches in red, one run of columns each (the level holds ten, the snake and ivy ones apart).
  EXPECT_GE(runs(p.columnsOf(217, 51, 38)), 8);
  // The walls past the finish line: five white bars, spread along the last part of the picture.
  const std::set<int> white = p.columnsOf(247, 247, 247);
  EXPECT_GE(runs(white), 5);
  const std::set<int> black = p.columnsOf(13, 13, 13);
  ASSERT_FALSE(black.empty()) << "the finish line's chequers";
  EXPECT_LT(*black.begin(), *white.rbegin()) << "walls come after the finish line";
}

TEST(Preview, MistakesAreNamed) {
  const std::pair<std::string, const char*> cases[] = {
      {"preview " + kAssets + " /tmp/x.png", "usage: tallorder preview --scene NAME FILE.png"},
      {"preview " + kAssets + " --scene Level1", "usage: tallorder preview"},
      {"preview " + kAssets + " --scene NoSuchLevel /tmp/x.png", "no scene 'NoSuchLevel'"},
      {"preview " + kAssets + " --scene Level1 --scale 0 /tmp/x.png", "--scale"},
      {"preview " + kAssets + " --scene Level1 /no/such/folder/x.png", "cannot write '/no/such/folder/x.png'"},
  };
  for (const auto& [args, message] : cases) {
    SCOPED_TRACE(args);
    SimRun r = runTallorder(args);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.out.find(message), std::string::npos) << r.out;
  }
}

}  // namespace
}  // namespace tall
