/*
 * Checks the helpers that turn a byte offset into a line and column, word JSON syntax errors,
 * quote and describe JSON values, and read text or JSON files. The text helpers run over tables of
 * cases, while the file tests share a fixture that gives each test its own temporary folder. Where
 * a whole error message is compared, its reason is taken at run time from the parser or the
 * system, so only the wording the helpers add is fixed here.
 */
#include "platform/core/json_text.h"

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

// The text of a parse error, and nlohmann's own reason (what follows its "line L, column C: ").
std::pair<std::string, std::string> parseFailure(const std::string& text) {
  try {
    nlohmann::json parsed = nlohmann::json::parse(text);
    // Records the failure without stopping; the empty strings returned then fail the caller's
    // comparison as well.
    ADD_FAILURE() << "parsed: " << parsed.dump();
    return {};
  } catch (const nlohmann::json::parse_error& e) {
    std::string what = e.what();
    // Takes the first ": " after the column number, since the reason may hold further ones (as in
    // "last read: ") that must stay in it.
    size_t at = what.find(": ", what.find("column "));
    return {syntaxErrorText(text, e), what.substr(at + 2)};
  }
}

TEST(JsonText, SyntaxErrorNamesTheLineAndColumnAndKeepsTheReason) {
  struct Case {
    std::string text;
    std::string place;
  };
  const Case cases[] = {
      {"{\n  \"a\": 1,,\n}", "line 2, column 10: "},
      {"{\"a\": ", "line 1, column 7: "},  // ran out of text: the place after the last byte
      {"", "line 1, column 1: "},
      {"[1,\n 2\n", "line 3, column 1: "},
  };
  for (const Case& c : cases) {
    auto [message, reason] = parseFailure(c.text);
    EXPECT_EQ(message, c.place + reason) << c.text;
    EXPECT_EQ(message.find("json.exception"), std::string::npos) << message;
    EXPECT_FALSE(reason.empty()) << message;
  }
}

TEST(JsonText, QuotedTextIsAJsonLiteral) {
  EXPECT_EQ(jsonQuoted("plain"), "\"plain\"");
  EXPECT_EQ(jsonQuoted("say \"hi\"\n\\"), "\"say \\\"hi\\\"\\n\\\\\"");
  // The length is given because a plain literal would end at the zero byte.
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
      {json("fast"), "the string \"fast\""},
      {json("a\"b"), "the string \"a\\\"b\""},
      {json(2), "the number 2"},
      {json(-3), "the number -3"},
      {json(2.5), "the number 2.5"},
      {json::object(), "an object"},
      {json::array(), "an array of 0"},
      {json::array({1, 2, 3}), "an array of 3"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(describeJsonValue(value), text) << value.dump();
}

class JsonFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "json_text_XXXXXX").string();
    // mkdtemp writes the unique name over the X's in place, so it needs a writable buffer, and the
    // path is only known after the call.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    // With an error code, a failed removal does not throw out of the teardown.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string write(const std::string& name, const std::string& bytes) {
    std::string path = (fs::path(dir_) / name).string();
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before a test reads it.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  static std::string osReason(int err) { return std::error_code(err, std::generic_category()).message(); }

  std::string dir_;
};

TEST_F(JsonFileTest, ReadsEveryByteOfALargeFile) {
  // Longer than one read chunk, with bytes that text mode would mangle.
  std::string bytes;
  // The pattern repeats every 251 bytes, a prime, so a power-of-two chunk that was lost or read
  // twice would shift the bytes after it and show up.
  for (int i = 0; i < 40000; ++i) bytes += static_cast<char>(i % 251);
  std::string text;
  std::string error;
  ASSERT_TRUE(readTextFile(write("big.bin", bytes), text, error)) << error;
  EXPECT_EQ(text, bytes);
  // `text` still holds the 40000 bytes, so this also checks that a read replaces the old content.
  ASSERT_TRUE(readTextFile(write("empty.txt", ""), text, error)) << error;
  EXPECT_EQ(text, "");
}

TEST_F(JsonFileTest, AMissingFileNamesThePathAndTheOsReason) {
  std::string path = (fs::path(dir_) / "absent.json").string();
  // Filled beforehand to show that a failed open leaves the caller's text untouched.
  std::string text = "kept";
  std::string error;
  FileReadFailure failure;
  EXPECT_FALSE(readTextFile(path, text, error, &failure));
  EXPECT_EQ(error, path + ": cannot be opened: " + osReason(ENOENT));
  // This flag tells a file that could not be opened from one that opened but failed while being
  // read, as the folder does in the next test.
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

  nlohmann::json value;
  EXPECT_FALSE(readJsonFile(dir_, value, error));
  EXPECT_EQ(error, dir_ + ": cannot be read: " + osReason(EISDIR));
}

TEST_F(JsonFileTest, JsonFilesParseOrNameThePlaceOfTheFault) {
  nlohmann::json value;
  std::string error;
  ASSERT_TRUE(readJsonFile(write("good.json", "{\"a\": [1, 2]}"), value, error)) << error;
  EXPECT_EQ(value["a"][1], 2);

  std::string path = write("bad.json", "{\n  \"a\": [1, 2\n  \"b\": 3\n}");
  EXPECT_FALSE(readJsonFile(path, value, error));
  // The place is the last byte nlohmann read: the closing quote of the unexpected "b".
  EXPECT_EQ(error.rfind(path + ": line 3, column 5: syntax error", 0), 0u) << error;
}

}  // namespace
}  // namespace tall
