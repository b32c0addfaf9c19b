// Text labels through the UI painter: where the glyphs land in the label's rectangle for each
// alignment, how big they are on different screens, how turned and grown labels follow their
// pivot, what a bad font file does, and how the glyph atlas bakes, grows and tells its revision.
#include "painter_rig.h"

#include "platform/log/log.h"

#include <cstdio>
#include <fstream>
#include <iterator>

namespace tall::testing {
namespace {

class Labels : public PainterRig {
 protected:
  void SetUp() override { loadFont(); }
};

// ---- Alignment ----

struct AlignCase {
  TextAlignment alignment;
  float x, y;  // 0 left/bottom, 0.5 centre, 1 right/top
};

class LabelAlignment : public Labels, public ::testing::WithParamInterface<AlignCase> {};

TEST_P(LabelAlignment, PutsTheGlyphsAgainstTheChosenSidesInsideTheRect) {
  const AlignCase& c = GetParam();
  Text& label = addLabel("Label", Vector2(50, 300), Vector2(400, 200), "Hey", 40, c.alignment);
  paint();
  const float px = 80;  // 40 units on the phone
  const ScreenRect r = rectOf(label).screenRect(kPhone);
  const Bounds b = boundsOf(glyphTriangles(list_));
  ASSERT_FALSE(b.empty());
  EXPECT_GE(b.min.x, r.min.x);
  EXPECT_LE(b.max.x, r.max().x);
  EXPECT_GE(b.min.y, r.min.y);
  EXPECT_LE(b.max.y, r.max().y);
  // Side bearings and the room above the capitals and below the descender stay small.
  if (c.x == 0) {
    EXPECT_LT(b.min.x - r.min.x, 0.12f * px);
  } else if (c.x == 1) {
    EXPECT_LT(r.max().x - b.max.x, 0.12f * px);
  } else {
    EXPECT_NEAR(b.center().x, r.center().x, 0.05f * px);
  }
  if (c.y == 0) {
    EXPECT_LT(b.min.y - r.min.y, 0.1f * px);
  } else if (c.y == 1) {
    EXPECT_LT(r.max().y - b.max.y, 0.25f * px);
  } else {
    EXPECT_NEAR(b.center().y, r.center().y, 0.15f * px);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Alignments, LabelAlignment,
    ::testing::Values(AlignCase{TextAlignment::TopLeft, 0, 1}, AlignCase{TextAlignment::Top, 0.5f, 1},
                      AlignCase{TextAlignment::TopRight, 1, 1}, AlignCase{TextAlignment::Left, 0, 0.5f},
                      AlignCase{TextAlignment::Center, 0.5f, 0.5f}, AlignCase{TextAlignment::Right, 1, 0.5f},
                      AlignCase{TextAlignment::BottomLeft, 0, 0}, AlignCase{TextAlignment::Bottom, 0.5f, 0},
                      AlignCase{TextAlignment::BottomRight, 1, 0}));

TEST_F(Labels, BreaksLinesOnNewlinesOneFontSizeApartEachAlignedOnItsOwn) {
  Text& label = addLabel("Label", Vector2(20, 300), Vector2(500, 300), "HHHHHH\nH\nHHH", 30, TextAlignment::Center);
  paint();
  const auto boxes = glyphBoxes(list_);
  ASSERT_EQ(boxes.size(), 10u);
  const ScreenRect r = rectOf(label).screenRect(kPhone);
  // DejaVu has no line gap, so the lines are exactly the pixel height (30 units, 60 px) apart.
  EXPECT_NEAR(boxes[0].min.y - boxes[6].min.y, 60.0f, 0.01f);
  EXPECT_NEAR(boxes[6].min.y - boxes[7].min.y, 60.0f, 0.01f);
  EXPECT_NEAR(boxes[6].center().x, r.center().x, 1.5f);  // the one-letter line sits in the middle too
  const Bounds first = [&] {
    Bounds b;
    for (int i = 0; i < 6; ++i) b.add(boxes[size_t(i)].min), b.add(boxes[size_t(i)].max);
    return b;
  }();
  EXPECT_NEAR(first.center().x, r.center().x, 1.5f);
  // The middle line is the middle of the block.
  EXPECT_NEAR(boxes[6].center().y, r.center().y, 0.15f * 60);
}

// ---- Size ----

TEST_F(Labels, TheCanvasScaleFactorScalesTheText) {
  addLabel("Label", Vector2(20, 300), Vector2(500, 200), "H", 36, TextAlignment::Center);
  for (float scale : {0.5f, 1.0f, 2.0f, 3.0f}) {
    paint(canvas_->referenceResolution * scale);
    const auto boxes = glyphBoxes(list_);
    ASSERT_EQ(boxes.size(), 1u);
    // The glyph's box is whole texels, so it may stand up to one texel taller.
    EXPECT_NEAR(boxes[0].size().y, kCapHeight * 36 * scale, 1.0f + 0.02f * 36 * scale) << scale;
    // The capital still sits in the middle of the label on every screen.
    EXPECT_NEAR(boxes[0].center().x, 270 * scale, 0.05f * 36 * scale);
  }
}

TEST_F(Labels, ATitleGrowsAndTurnsAboutItsPivot) {
  Text& title = addLabel("Title", Vector2(0), Vector2(400, 120), "Tall Order", 60, TextAlignment::Center);
  RectTransform& rect = rectOf(title);
  rect.anchorMin = rect.anchorMax = rect.pivot = Vector2(0.5f);
  rect.anchoredPosition = Vector2(0, 200);
  const Vector2 pivot = Vector2(540, 960) + Vector2(0, 400);
  Transform& t = title.object().transform();

  t.setLocalScale(Vector3(0.0f));
  paint();
  EXPECT_TRUE(list_.empty());  // the title's tween starts from nothing

  t.setLocalScale(Vector3(1.0f));
  paint();
  const Bounds full = boundsOf(glyphTriangles(list_));
  for (float s : {0.25f, 0.5f}) {
    t.setLocalScale(Vector3(s));
    paint();
    const Bounds grown = boundsOf(glyphTriangles(list_));
    EXPECT_NEAR(grown.size().x, full.size().x * s, 0.5f);
    EXPECT_NEAR(grown.center().x - pivot.x, (full.center().x - pivot.x) * s, 0.5f);
    EXPECT_NEAR(grown.center().y - pivot.y, (full.center().y - pivot.y) * s, 0.5f);
  }

  t.setLocalScale(Vector3(1.0f));
  t.setLocalEulerAngles(Vector3(0, 0, 90));
  paint();
  const Bounds turned = boundsOf(glyphTriangles(list_));
  EXPECT_NEAR(turned.size().x, full.size().y, 0.5f);
  EXPECT_NEAR(turned.size().y, full.size().x, 0.5f);
  // A quarter turn counter-clockwise: what lay right of the pivot now lies above it.
  EXPECT_NEAR(turned.center().y - pivot.y, full.center().x - pivot.x, 0.5f);
  EXPECT_NEAR(turned.center().x - pivot.x, -(full.center().y - pivot.y), 0.5f);
}

TEST_F(Labels, MultiByteCharactersAreOneGlyphAndBrokenBytesDoNotStopTheLine) {
  addLabel("Label", Vector2(20, 300), Vector2(500, 200), "caf\xC3\xA9", 30);
  paint();
  EXPECT_EQ(glyphBoxes(list_).size(), 4u);

  world_.find("Canvas/Label")->getComponent<Text>()->setText("A\xC3\x28Z\xF0\x9F");
  paint();
  const auto boxes = glyphBoxes(list_);
  ASSERT_GE(boxes.size(), 3u);  // A, a stand-in for the broken pair, (, Z, ...
  EXPECT_LT(boxes.front().max.x, boxes.back().min.x);
}

TEST_F(Labels, LabelsWithNothingToShowDrawNothing) {
  addLabel("Empty", Vector2(20, 300), Vector2(500, 200), "", 30);
  addLabel("Zero", Vector2(20, 300), Vector2(500, 200), "Zero", 0);
  addLabel("Negative", Vector2(20, 300), Vector2(500, 200), "Negative", -5);
  addLabel("Controls", Vector2(20, 300), Vector2(500, 200), "\t\r\n", 30);
  paint();
  EXPECT_TRUE(list_.empty());
}

// ---- Bad font files ----

struct BadFontCase {
  const char* name;
  // Writes the file at `path` (or leaves it missing).
  void (*make)(const std::string& path);
};

std::vector<char> fontBytes() {
  std::ifstream in(kBoldFont, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
void writeBytes(const std::string& path, const std::vector<char>& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

const BadFontCase kBadFonts[] = {
    {"Missing", [](const std::string&) {}},
    {"Empty", [](const std::string& p) { writeBytes(p, {}); }},
    {"Text", [](const std::string& p) { writeBytes(p, std::vector<char>(400, 'x')); }},
    {"HeaderOnly", [](const std::string& p) {
       auto b = fontBytes();
       b.resize(200);
       writeBytes(p, b);
     }},
    {"Truncated", [](const std::string& p) {
       auto b = fontBytes();
       b.resize(b.size() / 2);
       writeBytes(p, b);
     }},
    {"TooManyTables", [](const std::string& p) {
       auto b = fontBytes();
       b[4] = char(0xFF);  // the table count now points far past the directory
       writeBytes(p, b);
     }},
};

class BadFont : public PainterRig, public ::testing::WithParamInterface<BadFontCase> {
 protected:
  void TearDown() override { std::remove(path_.c_str()); }
  std::string path_ = ::testing::TempDir() + "tall_bad_font_" + GetParam().name + ".ttf";
};

TEST_P(BadFont, IsRefusedNamingTheFileAndOnlyTheLabelsGo) {
  GetParam().make(path_);
  loadFont();  // a good font first: the bad one must not leave it half in place
  std::string error;
  EXPECT_FALSE(painter_.loadFont(path_, error));
  EXPECT_NE(error.find(path_), std::string::npos) << error;
  EXPECT_FALSE(painter_.hasFont());

  addImage("Panel", Vector2(10), Vector2(100), Color(0, 1, 0, 1));
  addLabel("Label", Vector2(10), Vector2(100), "Score", 30);
  paint();
  EXPECT_FALSE(trianglesOf(list_, Color(0, 1, 0, 1)).empty());
  EXPECT_TRUE(glyphTriangles(list_).empty());
  const size_t before = list_.vertices.size();
  painter_.addText(list_, "16 ms", Vector2(10, 10), 20, Color(1));
  EXPECT_EQ(list_.vertices.size(), before);
}

INSTANTIATE_TEST_SUITE_P(Files, BadFont, ::testing::ValuesIn(kBadFonts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(UiPainterFont, TheRegularFaceLoadsToo) {
  UiPainter painter;
  std::string error;
  EXPECT_TRUE(painter.loadFont(TALL_SOURCE_DIR "/tests/support/fonts/DejaVuSans.ttf", error)) << error;
  EXPECT_TRUE(painter.hasFont());
}

// ---- The atlas ----

// Coverage summed over the atlas texels a glyph quad samples.
long coverageUnder(const FontAtlas& atlas, const UiVertex* quad) {
  const Vector2 lo = glm::min(quad[0].uv, quad[2].uv), hi = glm::max(quad[0].uv, quad[2].uv);
  const int x0 = int(std::lround(lo.x * float(atlas.width))), x1 = int(std::lround(hi.x * float(atlas.width)));
  const int y0 = int(std::lround(lo.y * float(atlas.height))), y1 = int(std::lround(hi.y * float(atlas.height)));
  long sum = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) sum += atlas.pixels[size_t(y) * size_t(atlas.width) + size_t(x)];
  }
  return sum;
}

std::vector<long> glyphCoverage(const UiDrawList& list, Color colour) {
  std::vector<long> out;
  for (size_t i = 0; i + 3 < list.vertices.size(); ++i) {
    if (isShapeVertex(list, list.vertices[i]) || !sameColour(list.vertices[i].color, colour)) continue;
    out.push_back(coverageUnder(*list.atlas, &list.vertices[i]));
    i += 3;
  }
  return out;
}

TEST_F(Labels, TheAtlasRevisionChangesOnlyWhenNewGlyphsAreBaked) {
  Text& score = addLabel("Score", Vector2(20, 300), Vector2(500, 200), "abc", 30);
  paint();
  const uint64_t first = list_.atlas->revision;
  const std::vector<uint8_t> pixels = list_.atlas->pixels;
  for (long c : glyphCoverage(list_, Color(1))) EXPECT_GT(c, 0);

  paint();
  EXPECT_EQ(list_.atlas->revision, first);
  score.setText("cab bca");
  addLabel("Other", Vector2(20, 600), Vector2(500, 100), "cba", 30);
  paint();
  EXPECT_EQ(list_.atlas->revision, first);
  EXPECT_EQ(list_.atlas->pixels, pixels);

  score.setText("abcd");
  paint();
  const uint64_t second = list_.atlas->revision;
  EXPECT_NE(second, first);
  paint();
  EXPECT_EQ(list_.atlas->revision, second);

  score.fontSize = 60;  // a new pixel size: baked afresh
  paint();
  EXPECT_NE(list_.atlas->revision, second);
}

TEST_F(Labels, AGrowingAtlasKeepsTheGlyphsAlreadyDrawnInTheSameList) {
  const Color small(1, 1, 0, 1), big(0, 1, 1, 1);
  addLabel("Small", Vector2(20, 800), Vector2(500, 100), "Level 7", 24, TextAlignment::Center, small);
  paint();
  const std::vector<long> alone = glyphCoverage(list_, small);
  const size_t texelsBefore = list_.atlas->pixels.size();

  std::string every;
  for (char c = 33; c < 127; ++c) every += c;
  addLabel("Big", Vector2(20, 100), Vector2(500, 600), every, 120, TextAlignment::Center, big);
  paint();
  const FontAtlas& after = *list_.atlas;
  ASSERT_GT(after.pixels.size(), texelsBefore);
  // The small label was laid out before the atlas grew, in this same paint.
  EXPECT_EQ(glyphCoverage(list_, small), alone);
  for (long c : glyphCoverage(list_, big)) EXPECT_GT(c, 0);
  const int wx = int(after.whiteUv.x * float(after.width)), wy = int(after.whiteUv.y * float(after.height));
  EXPECT_EQ(after.pixels[size_t(wy) * size_t(after.width) + size_t(wx)], 255);
}

TEST_F(Labels, AFullAtlasLeavesOutTheGlyphsThatDoNotFitAndSaysSoOnce) {
  LogCapture log(true);
  std::string every;
  for (char c = 33; c < 127; ++c) every += c;
  // Every printable character at seventeen large sizes (128 to 256 pixels) is more than it holds.
  for (int i = 0; i <= 16; ++i) addLabel("Big" + std::to_string(i), Vector2(0), Vector2(500), every, 64.0f + 4.0f * float(i));
  paint();
  paint();
  EXPECT_EQ(list_.atlas->width, 4096);
  EXPECT_EQ(list_.atlas->height, 4096);
  EXPECT_EQ(log.count("font atlas"), 1);
  const auto drawn = glyphBoxes(list_);
  EXPECT_GT(drawn.size(), every.size());
  EXPECT_LT(drawn.size(), 17 * every.size());
}

TEST_F(Labels, ANewFontStartsTheAtlasAfresh) {
  addLabel("Label", Vector2(20, 300), Vector2(500, 200), "Tall", 30);
  paint();
  const uint64_t revision = list_.atlas->revision;
  std::string error;
  ASSERT_TRUE(painter_.loadFont(TALL_SOURCE_DIR "/tests/support/fonts/DejaVuSans.ttf", error)) << error;
  EXPECT_NE(painter_.atlas().revision, revision);
  paint();
  for (long c : glyphCoverage(list_, Color(1))) EXPECT_GT(c, 0);
}

// ---- Host overlays ----

TEST_F(Labels, AddTextAppendsALineFromItsBaselineLeftCorner) {
  addImage("Panel", Vector2(10), Vector2(100), Color(0, 1, 0, 1));
  paint();
  const std::vector<UiVertex> painted = list_.vertices;
  const Color yellow(1, 1, 0, 1);
  painter_.addText(list_, "HH\nH", Vector2(20, 300), 32, yellow);
  expectWellFormed(list_);
  ASSERT_GT(list_.vertices.size(), painted.size());
  for (size_t i = 0; i < painted.size(); ++i) EXPECT_EQ(list_.vertices[i].position, painted[i].position);

  const auto boxes = glyphBoxes(list_, yellow);
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_NEAR(boxes[0].min.y, 300, 0.01f);  // a capital stands on the baseline
  EXPECT_NEAR(boxes[0].size().y, kCapHeight * 32, 1.0f);
  EXPECT_GT(boxes[0].min.x, 20);
  EXPECT_LT(boxes[0].min.x, 20 + 0.12f * 32);
  EXPECT_LT(boxes[0].max.x, boxes[1].min.x);
  EXPECT_NEAR(boxes[2].min.y, 300 - 32, 0.01f);
  EXPECT_NEAR(boxes[2].min.x, boxes[0].min.x, 0.01f);
}

}  // namespace
}  // namespace tall::testing
