#include "platform/json/json.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace tall {
namespace {

namespace fs = std::filesystem;

TEST(JsonText, LineAndColumnOfOffsets) {
  struct Case {
    std::string_view text;
    size_t offset;
    int line;
    int column;
  };
  const Case cases[] = {
      {"", 0, 1, 1},
      {"", 5, 1, 1},
      {"ab\ncd", 0, 1, 1},
      {"ab\ncd", 2, 1, 3},  // the newline itself ends line 1
      {"ab\ncd", 3, 2, 1},  // just after the newline
      {"ab\ncd", 4, 2, 2},
      {"ab\ncd", 5, 2, 3},  // the end
      {"ab\ncd", 99, 2, 3},  // past the end: the same as the end
      {"a\n\n\nb", 4, 4, 1},
      {"a\n", 2, 2, 1},
      {"a\r\nb", 3, 2, 1},
  };
  for (const Case& c : cases) {
    TextPlace place = lineAndColumn(c.text, c.offset);
    EXPECT_EQ(place.line, c.line) << '"' << c.text << "\" at " << c.offset;
    EXPECT_EQ(place.column, c.column) << '"' << c.text << "\" at " << c.offset;
  }
}

// Text that is not JSON, or holds a number no double can hold, is refused with its place and
// nothing thrown; the place is the last visible character read.
TEST(JsonText, SyntaxFaultsNameTheLineAndColumn) {
  struct Case {
    std::string text;
    int line;
    int column;
    std::string reason;
  };
  const Case cases[] = {
      {"{\n  \"a\": 1,,\n}", 2, 10, "syntax error"},
      {"{\"a\": ", 1, 7, "syntax error"},  // ran out of text: the place after the last byte
      {"", 1, 1, "syntax error"},
      {"[1,\n 2\n", 3, 1, "syntax error"},
      {"{\"version\":1,\"floats\":{\"x\":1e400}}", 1, 28, "number overflow"},
      {"[\n  -1e999\n]", 2, 3, "number overflow"},
  };
  for (const Case& c : cases) {
    JsonDocument doc{"f.json", c.text, {}};
    SceneError error;
    EXPECT_FALSE(parseJsonDocument(doc, error)) << c.text;
    EXPECT_EQ(error.file, "f.json");
    EXPECT_EQ(error.line, c.line) << c.text << ": " << error.text();
    EXPECT_EQ(error.column, c.column) << c.text << ": " << error.text();
    EXPECT_NE(error.message.find(c.reason), std::string::npos) << error.text();
    EXPECT_EQ(error.message.find("json.exception"), std::string::npos) << error.text();
  }
}

// Integers past 64 bits are kept as floating-point numbers, which is no fault.
TEST(JsonText, HugeIntegersAreNumbers) {
  JsonDocument doc{"f.json", "[99999999999999999999999, -99999999999999999999999]", {}};
  SceneError error;
  ASSERT_TRUE(parseJsonDocument(doc, error)) << error.text();
  EXPECT_TRUE(doc.root[0].is_number_float());
  EXPECT_TRUE(doc.root[1].is_number_float());
}

TEST(JsonText, QuotedTextIsAJsonLiteral) {
  EXPECT_EQ(jsonQuoted("plain"), "\"plain\"");
  EXPECT_EQ(jsonQuoted("say \"hi\"\n\\"), "\"say \\\"hi\\\"\\n\\\\\"");
  EXPECT_EQ(jsonQuoted(std::string_view("a\0b", 3)), "\"a\\u0000b\"");
  // A byte that is not UTF-8 is replaced, not thrown over.
  EXPECT_EQ(jsonQuoted("bad \xff byte"), "\"bad \xEF\xBF\xBD byte\"");
}

TEST(JsonText, DescribesValuesForFoundMessages) {
  using nlohmann::json;
  const std::pair<json, std::string> cases[] = {
      {json(nullptr), "null"},
      {json(true), "true"},
      {json(false), "false"},
      {json("fast"), "\"fast\""},
      {json(2), "2"},
      {json(-3), "-3"},
      {json(2.5), "2.5"},
      {json::object(), "an object"},
      {json::array(), "an empty array"},
      {json::array({1}), "an array of 1 value"},
      {json::array({1, 2, 3}), "an array of 3 values"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(describeJson(value), text) << value.dump();
}

class JsonFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "json_text_XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string write(const std::string& name, const std::string& bytes) {
    std::string path = (fs::path(dir_) / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  static std::string osReason(int err) { return std::error_code(err, std::generic_category()).message(); }

  std::string dir_;
};

TEST_F(JsonFileTest, ReadsEveryByteOfALargeFile) {
  // Longer than one read chunk, with bytes that text mode would mangle.
  std::string bytes;
  for (int i = 0; i < 40000; ++i) bytes += static_cast<char>(i % 251);
  std::string text;
  std::string error;
  ASSERT_TRUE(readTextFile(write("big.bin", bytes), text, error)) << error;
  EXPECT_EQ(text, bytes);
  ASSERT_TRUE(readTextFile(write("empty.txt", ""), text, error)) << error;
  EXPECT_EQ(text, "");
}

TEST_F(JsonFileTest, AMissingFileNamesThePathAndTheOsReason) {
  std::string path = (fs::path(dir_) / "absent.json").string();
  std::string text = "kept";
  std::string error;
  FileReadFailure failure;
  EXPECT_FALSE(readTextFile(path, text, error, &failure));
  EXPECT_EQ(error, path + ": cannot be opened: " + osReason(ENOENT));
  EXPECT_FALSE(failure.opened);
  EXPECT_EQ(failure.osReason, osReason(ENOENT));
  EXPECT_EQ(text, "kept");
}

TEST_F(JsonFileTest, AFolderIsReportedNotThrownOver) {
  // A folder opens like a file and only fails on the first read.
  std::string text;
  std::string error;
  FileReadFailure failure;
  EXPECT_FALSE(readTextFile(dir_, text, error, &failure));
  EXPECT_EQ(error, dir_ + ": cannot be read: " + osReason(EISDIR));
  EXPECT_TRUE(failure.opened);

  JsonDocument doc;
  EXPECT_FALSE(readJsonDocument(dir_, doc, error));
  EXPECT_EQ(error, dir_ + ": cannot be read: " + osReason(EISDIR));
}

TEST_F(JsonFileTest, JsonFilesParseOrNameThePlaceOfTheFault) {
  JsonDocument doc;
  std::string error;
  ASSERT_TRUE(readJsonDocument(write("good.json", "{\"a\": [1, 2]}"), doc, error)) << error;
  EXPECT_EQ(doc.root["a"][1], 2);

  std::string path = write("bad.json", "{\n  \"a\": [1, 2\n  \"b\": 3\n}");
  EXPECT_FALSE(readJsonDocument(path, doc, error));
  // The place is the last byte read: the closing quote of the unexpected "b".
  EXPECT_EQ(error.rfind(path + ":3:5: JSON syntax error", 0), 0u) << error;
  EXPECT_TRUE(doc.root.is_null());
}

TEST(JsonText, NearMissesOfAKnownNameAreSuggested) {
  const std::vector<std::string> names = {"loop", "clips", "speed", "transitions"};
  const std::pair<std::string, std::string> cases[] = {
      {"lop", " (did you mean loop?)"},
      {"Loop", " (did you mean loop?)"},
      {"transitons", " (did you mean transitions?)"},
      {"colour", ""},  // nothing near: no guess
      {"", ""},
  };
  for (const auto& [name, hint] : cases) EXPECT_EQ(didYouMean(name, names), hint) << name;
}

}  // namespace
}  // namespace tall
