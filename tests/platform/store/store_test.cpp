/*
 * Drives SettingsStore through real files and checks what reaches the disk, what stays in memory
 * and what is logged. A typical test changes one store and then opens a second on the same path,
 * so the values it reads can only have come from the file. Other tests put a damaged file, a
 * folder or a blocked path in the way and expect a false result, a log line and a store that keeps
 * working in memory. StoreTest gives each test its own folder, file path and log capture. Sharing
 * one file is tried with threads and with separate processes, and the last test covers the choice
 * of the default path.
 */
#include "platform/store/store.h"

#include "platform/log/log.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <nlohmann/json.hpp>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tall {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes as they are on disk, so comparisons are exact. A file that cannot be
// opened reads as an empty string.
std::string readBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces what the file held. The stream closes on return, so a store opened afterwards sees all
// the bytes.
void writeBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// Sorted, because a directory iterator promises no order. Comparing the whole listing catches a
// leftover temporary file or a file set aside, whatever its name.
std::vector<std::string> folderListing(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A fresh folder per test, and the log captured quietly so expected faults stay off the console.
class StoreTest : public ::testing::Test {
 protected:
  // The process id keeps test runs going on at the same time apart, and the test name keeps the
  // tests of one run apart. Removing the folder first clears what an earlier process with the same
  // id may have left.
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    // Parameterised suites and tests have a slash in their names. Left in, it would make nested
    // folders, of which TearDown would remove only the innermost.
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    dir_ = fs::temp_directory_path() / ("tall_store_" + std::to_string(::getpid()) + "_" + name);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    file_ = (dir_ / "settings.json").string();
  }
  // One test takes write permission from the folder, and its entries cannot be deleted until the
  // owner has it back. The error_code forms keep a failed clean-up from throwing out of the
  // teardown.
  void TearDown() override {
    std::error_code ec;
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(dir_, ec);
  }

  fs::path dir_;
  std::string file_;
  // GoogleTest builds a new fixture object for each test, so the captured lines start empty and
  // tests can count them exactly.
  LogCapture log_{/*silenceStderr=*/true};
};

TEST_F(StoreTest, ValuesSurviveARestart) {
  {
    // The inner scope destroys this store before the next one opens the file.
    SettingsStore store;
    ASSERT_TRUE(store.open(file_));
    EXPECT_TRUE(store.setInt("LevelToLoad", 4));
    // The two ends of the int range must come back exactly, not clamped or passed through a float.
    EXPECT_TRUE(store.setInt("min", INT_MIN));
    EXPECT_TRUE(store.setInt("max", INT_MAX));
    // 0.1f has no exact binary form and 1e-38f lies below the smallest normal float, so comparing
    // them for equality later demands that the written text carries enough digits.
    EXPECT_TRUE(store.setFloat("volume", 0.1f));
    EXPECT_TRUE(store.setFloat("tiny", 1e-38f));
    // Quotes and a newline need escaping in JSON, and the last two bytes are one UTF-8 character
    // that must come back unchanged.
    EXPECT_TRUE(store.setString("name", "Ada \"the\" giraffe\n\xC3\xA9"));
    EXPECT_TRUE(store.setString("", "empty key"));
    // The length is given because a std::string built from the bare literal would stop at the nul
    // byte and hold just "a".
    EXPECT_TRUE(store.setString("nul", std::string("a\0b", 3)));
    // A key is only text inside the JSON file; slashes and dots in it have no effect on where
    // anything is written.
    EXPECT_TRUE(store.setString("../../etc/passwd", "just a key"));
    EXPECT_EQ(store.path(), file_);
  }
  SettingsStore reopened;
  ASSERT_TRUE(reopened.open(file_));
  EXPECT_EQ(reopened.getInt("LevelToLoad"), 4);
  EXPECT_EQ(reopened.getInt("min"), INT_MIN);
  EXPECT_EQ(reopened.getInt("max"), INT_MAX);
  EXPECT_EQ(reopened.getFloat("volume"), 0.1f);
  EXPECT_EQ(reopened.getFloat("tiny"), 1e-38f);
  EXPECT_EQ(reopened.getString("name"), "Ada \"the\" giraffe\n\xC3\xA9");
  EXPECT_EQ(reopened.getString(""), "empty key");
  EXPECT_EQ(reopened.getString("nul"), std::string("a\0b", 3));
  EXPECT_EQ(reopened.getString("../../etc/passwd"), "just a key");
  EXPECT_TRUE(log_.lines().empty());
}

// A missing file is the normal first start, so open returns true. Getters then return the caller's
// default, or 0 when an int is asked for without one.
TEST_F(StoreTest, AMissingFileIsAnEmptyStoreAndNothingIsLogged) {
  SettingsStore store;
  EXPECT_TRUE(store.open(file_));
  EXPECT_EQ(store.getInt("LevelToLoad"), 0);
  EXPECT_EQ(store.getInt("LevelToLoad", 7), 7);
  EXPECT_EQ(store.getFloat("volume", 0.5f), 0.5f);
  EXPECT_EQ(store.getString("name", "none"), "none");
  EXPECT_FALSE(store.hasKey("LevelToLoad"));
  EXPECT_FALSE(fs::exists(file_)) << "opening alone must not create the file";
  EXPECT_TRUE(log_.lines().empty());
}

TEST_F(StoreTest, AKeyHasOneTypeAndDeletionsPersist) {
  SettingsStore store;
  ASSERT_TRUE(store.open(file_));
  // Setting a key under another type drops the value of the old type, so the int getter falls back
  // to its default of -1. Without this the file could hold one key in two sections, which open
  // refuses as corrupt.
  store.setInt("k", 3);
  store.setString("k", "three");
  EXPECT_EQ(store.getInt("k", -1), -1);
  EXPECT_EQ(store.getString("k"), "three");
  store.setFloat("k", 3.5f);
  EXPECT_EQ(store.getString("k", "gone"), "gone");
  store.setInt("a", 1);
  store.setInt("b", 2);
  EXPECT_TRUE(store.deleteKey("a"));
  // Deleting a key that is not there counts as success.
  EXPECT_TRUE(store.deleteKey("never there"));

  SettingsStore reopened;
  ASSERT_TRUE(reopened.open(file_));
  EXPECT_EQ(reopened.getFloat("k"), 3.5f);
  EXPECT_FALSE(reopened.hasKey("a"));
  EXPECT_TRUE(reopened.hasKey("b"));
  // Deletes through the second store, then checks through a third, so the empty state has to come
  // from the file.
  EXPECT_TRUE(reopened.deleteAll());

  SettingsStore emptied;
  ASSERT_TRUE(emptied.open(file_));
  EXPECT_FALSE(emptied.hasKey("b"));
  EXPECT_FALSE(emptied.hasKey("k"));
}

// Compares parsed documents, so the order of fields and the white space are free to change. The
// float 0.25 is exact in binary, so the comparison does not depend on how many digits are written.
TEST_F(StoreTest, TheFileIsReadableJson) {
  SettingsStore store;
  ASSERT_TRUE(store.open(file_));
  store.setInt("LevelToLoad", 2);
  store.setFloat("volume", 0.25f);
  store.setString("name", "x");
  auto doc = nlohmann::json::parse(readBytes(file_));
  EXPECT_EQ(doc, nlohmann::json::parse(R"({"version": 1, "ints": {"LevelToLoad": 2},
                                          "floats": {"volume": 0.25}, "strings": {"name": "x"}})"));
}

TEST_F(StoreTest, WritesLeaveNoTemporaryFileBehind) {
  SettingsStore store;
  ASSERT_TRUE(store.open(file_));
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(store.setInt("counter", i));
  EXPECT_EQ(folderListing(dir_), std::vector<std::string>{"settings.json"});
}

// Two games over one settings file, each saving its own keys and a counter both raise, while a
// third keeps opening the file: no write fails or undoes another's, no reader sets anything aside.
TEST_F(StoreTest, GamesSharingTheFileLoseNothingAndSetNothingAside) {
  constexpr int kSaves = 150;
  std::atomic<bool> writing{true};
  std::atomic<int> failedSaves{0}, failedOpens{0};
  // Runs once in each writer thread, with its own store on the shared path. Failures are counted
  // in atomics and checked after the joins.
  auto game = [&](const std::string& name) {
    SettingsStore store;
    if (!store.open(file_)) ++failedOpens;
    for (int i = 0; i < kSaves; ++i) {
      // Ten keys are used in turn, so each key is saved 15 times and its final value is known in
      // advance.
      if (!store.setInt(name + std::to_string(i % 10), i)) ++failedSaves;
      // The raise is a read followed by a separate write, so both games may read the same number.
      // The test asserts that these saves succeed and nothing about the final count.
      if (!store.setInt("shared", store.getInt("shared") + 1)) ++failedSaves;
    }
  };
  // Opens the file again and again until both writers are done. An open that met a half-written
  // file would count as failed and set the file aside, which the folder listing would show.
  std::thread reader([&] {
    while (writing) {
      SettingsStore store;
      if (!store.open(file_)) ++failedOpens;
    }
  });
  std::thread a(game, "a"), b(game, "b");
  a.join();
  b.join();
  // Must come before reader.join(), as the reader loops until this turns false. It comes after the
  // writers' joins so that the reader covers their whole run.
  writing = false;
  reader.join();

  EXPECT_EQ(failedSaves, 0);
  EXPECT_EQ(failedOpens, 0);
  EXPECT_EQ(folderListing(dir_), std::vector<std::string>{"settings.json"}) << "nothing set aside, no temporary left";
  SettingsStore after;
  ASSERT_TRUE(after.open(file_));
  for (int k = 0; k < 10; ++k) {
    // The last round runs i from 140 to 149, so key "a3" ends at 150 - 10 + 3 = 143. The default
    // of -1 makes a lost key differ from any saved value.
    EXPECT_EQ(after.getInt("a" + std::to_string(k), -1), kSaves - 10 + k) << "a's last save of each key is kept";
    EXPECT_EQ(after.getInt("b" + std::to_string(k), -1), kSaves - 10 + k) << "b's last save of each key is kept";
  }
  EXPECT_EQ(log_.lines().size(), 0u);
}

// The same over processes (two games are two processes, each with its own lock and file handles):
// two writers of the real store and a reader, on one file for a while (scripts/save-race runs
// them for as long as it is told).
TEST_F(StoreTest, GamesInTwoProcessesSavingOneFileLoseNothingAndSetNothingAside) {
  const std::string exe = TALL_SAVE_RACE_EXE;
  // popen returns as soon as the child is started, so the three commands below run side by side.
  // The single quotes keep a path with spaces in one piece, and 2>&1 brings error output into the
  // pipe, where a failed check can print it.
  auto start = [&](const std::string& args) { return popen(("'" + exe + "' " + args + " 2>&1").c_str(), "r"); };
  const std::string file = "'" + file_ + "'";
  FILE* a = start("writer " + file + " a 1.5");
  FILE* b = start("writer " + file + " b 1.5");
  FILE* reader = start("reader " + file + " 1.5");
  ASSERT_TRUE(a && b && reader);
  // What one child left behind: its exit code, or -1 if it did not exit normally, its output
  // parsed as JSON, and the raw text for failure messages.
  struct Ended {
    int exitCode;
    nlohmann::json figures;
    std::string out;
  };
  // Reads to the end of the output before pclose, which waits for the child; a child that fills
  // its pipe would otherwise block and never end. The pipe must not be used after this.
  auto finish = [](FILE* pipe) {
    Ended e{-1, nullptr, ""};
    char buf[4096];
    while (size_t n = fread(buf, 1, sizeof buf, pipe)) e.out.append(buf, n);
    const int status = pclose(pipe);
    e.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // With exceptions turned off, output that is not JSON gives a discarded value, for which
    // is_object() is false, so the test can fail with the text instead of throwing.
    e.figures = nlohmann::json::parse(e.out, nullptr, false);
    return e;
  };
  const Ended wa = finish(a), wb = finish(b), r = finish(reader);
  EXPECT_EQ(wa.exitCode, 0) << wa.out;
  EXPECT_EQ(wb.exitCode, 0) << wb.out;
  EXPECT_EQ(r.exitCode, 0) << r.out;
  // Has to stop the test here, since the lines below look up fields by name and convert them.
  ASSERT_TRUE(wa.figures.is_object() && wb.figures.is_object() && r.figures.is_object()) << wa.out << wb.out << r.out;
  // A low bar that only proves the runs overlapped in earnest, so that a quiet folder afterwards
  // means something.
  EXPECT_GT(wa.figures["saves"].get<int>(), 10) << "the writers saved while the other did";
  EXPECT_GT(wb.figures["saves"].get<int>(), 10);
  EXPECT_GT(r.figures["reads"].get<int>(), 10) << "the reader read while they saved";
  EXPECT_EQ(folderListing(dir_), std::vector<std::string>{"settings.json"}) << "nothing set aside, no temporary left";

  // Started only after the other three have ended, so the file no longer changes. It is told the
  // last number each writer reported and signals a mismatch by its exit code.
  const Ended v = finish(start("verify " + file + " a=" + std::to_string(wa.figures["last"].get<int>()) +
                               " b=" + std::to_string(wb.figures["last"].get<int>())));
  EXPECT_EQ(v.exitCode, 0) << "each writer's last save of each of its keys is in the file: " << v.out;
}

// Opening a path in folders that do not exist succeeds and creates nothing; the first set makes
// both levels.
TEST_F(StoreTest, MissingFoldersAreCreatedAtTheFirstWrite) {
  std::string nested = (dir_ / "a" / "b" / "settings.json").string();
  SettingsStore store;
  ASSERT_TRUE(store.open(nested));
  EXPECT_FALSE(fs::exists(dir_ / "a"));
  EXPECT_TRUE(store.setInt("LevelToLoad", 1));
  SettingsStore reopened;
  ASSERT_TRUE(reopened.open(nested));
  EXPECT_EQ(reopened.getInt("LevelToLoad"), 1);
}

// One damaged file: the bytes to write, and the pieces of text that must all appear in the single
// log line.
struct CorruptCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> messageParts;
};

// GoogleTest finds this by overload when it prints a parameter, so failures show the case name and
// not the raw bytes.
void PrintTo(const CorruptCase& c, std::ostream* os) { *os << c.name; }

// Inherits the fixture, so each damaged file gets its own folder and an empty log.
class CorruptFileTest : public StoreTest, public ::testing::WithParamInterface<CorruptCase> {};

TEST_P(CorruptFileTest, IsLoggedOnceSetAsideAndTheStoreStartsFromDefaults) {
  const CorruptCase& c = GetParam();
  writeBytes(file_, c.bytes);

  SettingsStore store;
  EXPECT_FALSE(store.open(file_));
  // An ASSERT, because the next line takes the first entry.
  ASSERT_EQ(log_.lines().size(), 1u);
  const std::string& line = log_.lines()[0];
  EXPECT_NE(line.find(file_), std::string::npos) << line;
  for (const std::string& part : c.messageParts) EXPECT_NE(line.find(part), std::string::npos) << line;

  // The folder is fresh, so the first number is free. The damaged bytes must be kept there
  // unchanged and the original name must be free again, ready for the next save.
  const fs::path aside = file_ + ".corrupt-1";
  EXPECT_NE(line.find(aside.string()), std::string::npos) << line;
  EXPECT_EQ(readBytes(aside), c.bytes);
  EXPECT_FALSE(fs::exists(file_));
  EXPECT_EQ(store.getInt("LevelToLoad"), 0);
  EXPECT_FALSE(store.hasKey("LevelToLoad"));

  // The store works on: a write makes a sound file, and the next start reads it silently.
  EXPECT_TRUE(store.setInt("LevelToLoad", 1));
  SettingsStore restarted;
  EXPECT_TRUE(restarted.open(file_));
  EXPECT_EQ(restarted.getInt("LevelToLoad"), 1);
  // Still the one line from the first open, so neither the save nor the restart reported anything.
  EXPECT_EQ(log_.lines().size(), 1u);
  EXPECT_EQ(readBytes(aside), c.bytes);
}

// Lines and columns count from 1, and for a bad field they point at the first character of its
// value, not its name: in {"ints": [1, 2]} the bracket is column 10. The range cases step over
// different limits: 4294967296 is 2 to the power 32 and too big for a 32-bit int, 1e300 fits a
// double but no float, and 1e400 does not even fit a double. The last argument makes the case name
// part of the test name, so names must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Store, CorruptFileTest,
    ::testing::Values(
        CorruptCase{"Garbage", "not json at all", {"line 1, column 2", "syntax error"}},
        CorruptCase{"Empty", "", {"line 1, column 1"}},
        CorruptCase{"Truncated", "{\n  \"version\": 1,\n  \"ints\": {\"LevelToLoad\": 3", {"line 3, column 28", "end of input"}},
        CorruptCase{"SyntaxErrorOnALaterLine", "{\n  \"ints\": {\n    \"a\": 1,,\n  }\n}", {"line 3, column 12"}},
        CorruptCase{"TopLevelArray", "[1, 2, 3]", {"line 1, column 1: expected a JSON object", "an array"}},
        CorruptCase{"SectionOfWrongShape", R"({"ints": [1, 2]})", {"line 1, column 10: field \"ints\"", "expected an object"}},
        CorruptCase{"IntOfWrongType", R"({"version": 1, "ints": {"LevelToLoad": "three"}})",
                    {"line 1, column 40: field \"ints\".\"LevelToLoad\"", "32-bit integer", "\"three\""}},
        CorruptCase{"IntWithAFraction", R"({"ints": {"LevelToLoad": 2.5}})", {"line 1, column 26", "\"LevelToLoad\"", "2.5"}},
        CorruptCase{"IntOutOfRange", R"({"ints": {"LevelToLoad": 4294967296}})", {"line 1, column 26", "\"LevelToLoad\"", "32-bit"}},
        CorruptCase{"FloatOfWrongType", R"({"floats": {"volume": true}})", {"line 1, column 23: field \"floats\".\"volume\"", "expected a number"}},
        CorruptCase{"FloatOutOfRange", R"({"floats": {"volume": 1e300}})", {"line 1, column 23", "\"volume\"", "out of float range"}},
        // Past what a double holds: refused by the parser with its place, never thrown.
        CorruptCase{"NumberOverflow", R"({"version":1,"ints":{"levelToLoad":2},"floats":{"x":1e400}})",
                    {"line 1, column 53", "number overflow"}},
        CorruptCase{"StringOfWrongType", R"({"strings": {"name": null}})", {"line 1, column 22", "\"strings\".\"name\"", "null"}},
        CorruptCase{"NewerVersion", R"({"version": 2, "ints": {}})", {"line 1, column 13", "\"version\"", "expected 1"}},
        CorruptCase{"UnknownField", R"({"version": 1, "bools": {}})", {"line 1, column 25: unknown field \"bools\""}},
        CorruptCase{"MisspeltSection", "{\n  \"version\": 1,\n  \"ins\": {\"LevelToLoad\": 3}\n}",
                    {"line 3, column 10: unknown field \"ins\"", "(did you mean ints?)"}},
        CorruptCase{"FloatOutOfRangeOnALaterLine", "{\n  \"version\": 1,\n  \"floats\": {\n    \"volume\": 0.5,\n    \"pitch\": -1e39\n  }\n}",
                    {"line 5, column 14: field \"floats\".\"pitch\"", "out of float range"}},
        CorruptCase{"KeyWithTwoTypes", R"({"ints": {"k": 1}, "strings": {"k": "one"}})", {"line 1, column 37", "\"k\"", "\"strings\""}}),
    [](const auto& info) { return std::string(info.param.name); });

// The number after .corrupt- goes up until a free name is found: with 1 taken the second file
// becomes 2, and the first keeps its bytes.
TEST_F(StoreTest, SettingAsideNeverOverwritesAnEarlierSetAsideFile) {
  writeBytes(file_ + ".corrupt-1", "first bad file");
  writeBytes(file_, "second bad file");
  SettingsStore store;
  EXPECT_FALSE(store.open(file_));
  EXPECT_EQ(readBytes(file_ + ".corrupt-1"), "first bad file");
  EXPECT_EQ(readBytes(file_ + ".corrupt-2"), "second bad file");
  EXPECT_TRUE(log_.contains(file_ + ".corrupt-2"));
}

TEST_F(StoreTest, AFailedWriteIsLoggedOnceAndMemoryStaysRight) {
  // A regular file where the folder should be: no write can succeed, even for root.
  writeBytes(dir_ / "blocker", "");
  std::string blocked = (dir_ / "blocker" / "settings.json").string();
  SettingsStore store;
  // Nothing can exist below a regular file, so this opens like a missing file; the trouble shows
  // only at the first save.
  ASSERT_TRUE(store.open(blocked));
  // False means that the value did not reach the file, yet it is kept in memory. Three failed
  // saves in a row give one log line, so a game on a full or blocked disk does not flood the log.
  EXPECT_FALSE(store.setInt("LevelToLoad", 1));
  EXPECT_FALSE(store.setInt("LevelToLoad", 2));
  EXPECT_FALSE(store.setString("name", "x"));
  EXPECT_EQ(store.getInt("LevelToLoad"), 2);
  EXPECT_EQ(store.getString("name"), "x");
  ASSERT_EQ(log_.lines().size(), 1u);
  EXPECT_TRUE(log_.contains(blocked));
  EXPECT_TRUE(log_.contains("cannot save"));

  // Once writing works again, everything held in memory reaches the file.
  fs::remove(dir_ / "blocker");
  // Only the volume is set here, but a save writes the whole store, so the values from the failed
  // saves arrive with it.
  EXPECT_TRUE(store.setFloat("volume", 0.5f));
  SettingsStore reopened;
  ASSERT_TRUE(reopened.open(blocked));
  EXPECT_EQ(reopened.getInt("LevelToLoad"), 2);
  EXPECT_EQ(reopened.getString("name"), "x");
  EXPECT_EQ(log_.lines().size(), 1u);
}

// A browser keeps its copy of the file from what the listener hands over: it must be the file
// exactly, after every change that reached the file, and nothing else.
TEST_F(StoreTest, TheSavedListenerGetsTheFileAfterEachChangeThatReachedIt) {
  SettingsStore store;
  ASSERT_TRUE(store.open(file_));
  std::vector<std::string> saved;
  // The listener gets a view, so the text is copied into a string to outlast the call.
  store.setSavedListener([&](std::string_view text) { saved.emplace_back(text); });
  // The cases run in order on one store and build on each other: deleteKey needs the name set two
  // rows earlier in the file. The flag serves twice, as the expected return value and as whether
  // the listener must be called.
  const struct {
    const char* what;
    std::function<bool()> change;
    bool reachesFile;
  } cases[] = {
      {"setInt", [&] { return store.setInt("LevelToLoad", 3); }, true},
      {"setFloat", [&] { return store.setFloat("volume", 0.25f); }, true},
      {"setString", [&] { return store.setString("name", "Zed"); }, true},
      {"a refused NaN", [&] { return store.setFloat("volume", std::nanf("")); }, false},
      {"a refused key", [&] { return store.setInt("\xff", 1); }, false},
      {"deleteKey", [&] { return store.deleteKey("name"); }, true},
      {"deleteAll", [&] { return store.deleteAll(); }, true},
  };
  for (const auto& c : cases) {
    const size_t before = saved.size();
    EXPECT_EQ(c.change(), c.reachesFile) << c.what;
    // Stops the test if the count is off, because the next check reads the newest entry and would
    // otherwise compare the text of an earlier change.
    ASSERT_EQ(saved.size(), before + (c.reachesFile ? 1 : 0)) << c.what;
    if (c.reachesFile) {
      // Compared at once, before the next change rewrites the file.
      EXPECT_EQ(saved.back(), readBytes(file_)) << c.what;
    }
  }
  ASSERT_GE(saved.size(), 1u);
  EXPECT_NE(saved.front().find("\"LevelToLoad\": 3"), std::string::npos) << saved.front();
}

TEST_F(StoreTest, TheSavedListenerHearsNothingWhenTheWriteFailsOrThereIsNoFile) {
  writeBytes(dir_ / "blocker", "");
  SettingsStore blocked;
  ASSERT_TRUE(blocked.open((dir_ / "blocker" / "settings.json").string()));
  // Never opened, so it has no file: its set succeeds, but there is nothing saved to report. The
  // blocked store is the opposite case, with a file path and a failing write.
  SettingsStore memoryOnly;
  int calls = 0;
  blocked.setSavedListener([&](std::string_view) { ++calls; });
  memoryOnly.setSavedListener([&](std::string_view) { ++calls; });
  EXPECT_FALSE(blocked.setInt("LevelToLoad", 1));
  EXPECT_TRUE(memoryOnly.setInt("LevelToLoad", 1));
  EXPECT_EQ(calls, 0);

  // The same store, once its folder can be written: the change arrives with everything before it.
  fs::remove(dir_ / "blocker");
  std::string text;
  blocked.setSavedListener([&](std::string_view t) { text = t; });
  // The text must hold both keys, which shows that the listener gets the whole file and not just
  // the change.
  EXPECT_TRUE(blocked.setInt("Other", 2));
  EXPECT_NE(text.find("\"LevelToLoad\": 1"), std::string::npos) << text;
  EXPECT_NE(text.find("\"Other\": 2"), std::string::npos) << text;
}

// The new content goes to a temporary file first and is then renamed over the settings file. When
// the rename fails, the temporary file must go, the value stays in memory and the log names the
// step.
TEST_F(StoreTest, AFailedRenameRemovesTheTemporaryFile) {
  SettingsStore store;
  ASSERT_TRUE(store.open(file_));
  ASSERT_TRUE(store.setInt("LevelToLoad", 1));
  // Something replaced the settings file by a non-empty folder: the rename cannot land.
  fs::remove(file_);
  fs::create_directories(fs::path(file_) / "inside");
  EXPECT_FALSE(store.setInt("LevelToLoad", 2));
  EXPECT_EQ(store.getInt("LevelToLoad"), 2);
  // The one entry left is the folder that took the file's name.
  EXPECT_EQ(folderListing(dir_), std::vector<std::string>{"settings.json"});
  EXPECT_TRUE(fs::is_directory(file_));
  EXPECT_TRUE(log_.contains("renaming"));
}

TEST_F(StoreTest, AReadOnlyFolderIsReportedNotFatal) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  SettingsStore store;
  ASSERT_TRUE(store.open(file_));
  // Read and execute without write lets the store look into the folder but not create a file
  // there. TearDown gives the permission back.
  fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_FALSE(store.setInt("LevelToLoad", 1));
  EXPECT_EQ(store.getInt("LevelToLoad"), 1);
  EXPECT_EQ(log_.count("cannot save"), 1);
}

TEST_F(StoreTest, AnUnreadableFileIsSetAsideLikeACorruptOne) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads files without read permission";
  writeBytes(file_, R"({"ints": {"LevelToLoad": 3}})");
  // Renaming needs write permission on the folder and not on the file, so a file that cannot be
  // read can still be set aside.
  fs::permissions(file_, fs::perms::none);
  SettingsStore store;
  EXPECT_FALSE(store.open(file_));
  EXPECT_EQ(log_.count("cannot be read"), 1);
  EXPECT_EQ(log_.lines().size(), 1u);
  EXPECT_TRUE(fs::exists(file_ + ".corrupt-1"));
  EXPECT_EQ(store.getInt("LevelToLoad"), 0);
}

// Unlike a damaged file, a folder under the settings name is not moved away. Saves then return
// false, while the values live on in memory.
TEST_F(StoreTest, AFolderInPlaceOfTheFileIsLeftAloneAndNeverWritten) {
  fs::create_directories(fs::path(file_) / "keep");
  SettingsStore store;
  EXPECT_FALSE(store.open(file_));
  EXPECT_EQ(log_.lines().size(), 1u);
  EXPECT_TRUE(log_.contains("not a regular file"));
  EXPECT_FALSE(store.setInt("LevelToLoad", 1));
  EXPECT_EQ(store.getInt("LevelToLoad"), 1);
  EXPECT_TRUE(fs::is_directory(fs::path(file_) / "keep"));
  EXPECT_FALSE(fs::exists(file_ + ".corrupt-1"));
}

// JSON has no NaN or infinity, and its strings must be valid UTF-8: the byte FF never occurs
// there, and C3 needs a second byte after it. A refused value changes nothing, so the volume stays
// 0.5 and no name appears. Unlike repeated failed saves, each of the four refusals is logged.
TEST_F(StoreTest, ValuesJsonCannotHoldAreRefusedAndTheFileStaysSound) {
  SettingsStore store;
  ASSERT_TRUE(store.open(file_));
  ASSERT_TRUE(store.setFloat("volume", 0.5f));
  EXPECT_FALSE(store.setFloat("volume", std::nanf("")));
  EXPECT_FALSE(store.setFloat("volume", INFINITY));
  EXPECT_FALSE(store.setString("bad\xFF", "key"));
  EXPECT_FALSE(store.setString("name", "bad\xC3"));
  EXPECT_EQ(store.getFloat("volume"), 0.5f);
  EXPECT_FALSE(store.hasKey("name"));
  EXPECT_EQ(log_.lines().size(), 4u);

  SettingsStore reopened;
  EXPECT_TRUE(reopened.open(file_));
  EXPECT_EQ(reopened.getFloat("volume"), 0.5f);
}

// Without open there is no path and no file, and a set still returns true, as no save was due.
TEST_F(StoreTest, AStoreWithoutAFileKeepsValuesInMemory) {
  SettingsStore store;
  EXPECT_TRUE(store.setInt("LevelToLoad", 3));
  EXPECT_EQ(store.getInt("LevelToLoad"), 3);
  EXPECT_TRUE(store.path().empty());
  EXPECT_TRUE(folderListing(dir_).empty());
}

// Sets or clears environment variables for one test and puts them back afterwards.
class ScopedEnv {
 public:
  // A null value unsets the variable. The old value is copied into a string before the change,
  // because the pointer from getenv may no longer be valid after setenv.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) ::setenv(name, value, 1);
    else ::unsetenv(name);
  }
  // A variable that did not exist before is removed again, not set to an empty value, since the
  // two are different states.
  ~ScopedEnv() {
    if (old_) ::setenv(name_, old_->c_str(), 1);
    else ::unsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name must outlive the object; the tests pass literals.
  const char* name_;
  std::optional<std::string> old_;
};

// Each block restores the environment before the next one starts. An absolute XDG_DATA_HOME wins;
// unset, relative or empty it is passed over in favour of .local/share under HOME. With no HOME
// either, the result is a bare file name, relative to the current folder.
TEST(DefaultSettingsPath, FollowsTheXdgDataFolderThenHome) {
  {
    ScopedEnv xdg("XDG_DATA_HOME", "/data/user");
    ScopedEnv home("HOME", "/home/player");
    EXPECT_EQ(defaultSettingsPath(), "/data/user/tallorder/settings.json");
  }
  {
    ScopedEnv xdg("XDG_DATA_HOME", nullptr);
    ScopedEnv home("HOME", "/home/player");
    EXPECT_EQ(defaultSettingsPath(), "/home/player/.local/share/tallorder/settings.json");
  }
  {
    ScopedEnv xdg("XDG_DATA_HOME", "relative/ignored");
    ScopedEnv home("HOME", "/home/player");
    EXPECT_EQ(defaultSettingsPath(), "/home/player/.local/share/tallorder/settings.json");
  }
  {
    ScopedEnv xdg("XDG_DATA_HOME", "");
    ScopedEnv home("HOME", nullptr);
    EXPECT_EQ(defaultSettingsPath(), "settings.json");
  }
}

}  // namespace
}  // namespace tall
