// `tallorder sim --report`: a level played to its end by the pilot the options name, one table row
// per level, and mistakes in the options named before anything runs.
#include "apps/run_tallorder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace tall {
namespace {

// Each call deletes the settings file before handing back the command line, so a run does not
// start from settings saved by the run before it. The process id in the name keeps test processes
// running at the same time apart.
std::string sim(const std::string& args) {
  const std::string settings =
      (std::filesystem::temp_directory_path() / ("tallorder-report-" + std::to_string(::getpid()) + ".json")).string();
  std::filesystem::remove(settings);
  return "sim --assets '" TALL_SOURCE_DIR "/assets' --settings '" + settings + "' " + args;
}

// The table's rows (after the header and its rule), each split into its cells.
std::vector<std::vector<std::string>> rows(const std::string& out) {
  std::vector<std::vector<std::string>> table;
  std::istringstream in(out);
  std::string line;
  int seen = 0;
  while (std::getline(in, line)) {
    // The order of the two conditions matters: a line without a leading bar is skipped before seen
    // is raised, so other output above the table does not count. Only the first two barred lines,
    // the header and its rule, are dropped.
    if (line.rfind("|", 0) != 0 || seen++ < 2) continue;
    std::vector<std::string> cells;
    std::istringstream cellsIn(line.substr(1));
    std::string cell;
    // With the leading bar cut off, "| 1 | Level1 |" yields "1" and "Level1"; getline gives no
    // extra empty cell after the closing bar.
    while (std::getline(cellsIn, cell, '|')) {
      const size_t a = cell.find_first_not_of(' '), b = cell.find_last_not_of(' ');
      // A blank cell has no first non-space character, and substr would throw on npos, so it
      // becomes an empty string.
      cells.push_back(a == std::string::npos ? "" : cell.substr(a, b - a + 1));
    }
    table.push_back(cells);
  }
  return table;
}

TEST(SimReport, ALevelPlayedByEachPilotGivesItsRow) {
  struct Case {
    const char* pilot;
    const char* result;
    const char* walls;
    bool reachesTheFinish;
  };
  const Case cases[] = {
      {"--bot", "won", "5 / 5", true},
      {"--human", "won", "5 / 5", true},
      {"--play", "lost", "0 / 5", false},  // Play pressed, nobody steering
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pilot);
    SimRun r = runTallorder(sim(std::string(c.pilot) + " --report --scene Level1"));
    ASSERT_EQ(r.exitCode, 0) << r.out;
    const auto table = rows(r.out);
    ASSERT_EQ(table.size(), 1u) << r.out;
    const std::vector<std::string>& row = table[0];
    ASSERT_EQ(row.size(), 8u) << r.out;
    EXPECT_EQ(row[0], "1");
    EXPECT_EQ(row[1], "Level1");
    // Checked both ways: the third cell must be "-" for the run that falls short and anything else
    // for the two that finish.
    EXPECT_EQ(row[2] != "-", c.reachesTheFinish) << row[2];
    EXPECT_NE(row[3].find("branches"), std::string::npos) << row[3];
    EXPECT_NE(row[3].find("5 walls"), std::string::npos) << row[3];
    EXPECT_EQ(row[4], c.result);
    EXPECT_EQ(row[7], c.walls);
  }
}

TEST(SimReport, EveryLevelOfTheBuildListGetsARowInOrder) {
  SimRun r = runTallorder(sim("--play --report"));
  ASSERT_EQ(r.exitCode, 0) << r.out;
  const auto table = rows(r.out);
  // A lower bound leaves room for more levels in the build list, and it must stop the test here
  // because the next lines index two rows.
  ASSERT_GE(table.size(), 2u) << r.out;
  EXPECT_EQ(table[0][1], "Level1");
  EXPECT_EQ(table[1][1], "Level2");
  for (size_t i = 0; i < table.size(); ++i) EXPECT_EQ(table[i][0], std::to_string(i + 1));
}

TEST(SimReport, OptionsItCannotRunWithAreNamed) {
  const std::pair<const char*, const char*> cases[] = {
      {"--report", "--report needs someone at the controls"},
      {"--bot --report --trace", "--report plays each level"},
      {"--bot --report --seconds 3", "--report plays each level"},
      {"--bot --report --scene NoSuchLevel", "no scene 'NoSuchLevel'"},
  };
  // Each message is matched as a part of the output, so its opening words are enough.
  for (const auto& [args, message] : cases) {
    SCOPED_TRACE(args);
    SimRun r = runTallorder(sim(args));
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.out.find(message), std::string::npos) << r.out;
  }
}

}  // namespace
}  // namespace tall
