// `tallorder schema`: the file it writes is the committed schema; bad arguments are refused.
#include "run_tallorder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

namespace tall {
namespace {

// A file that cannot be opened reads as an empty string, just like an empty file; binary mode
// keeps the bytes exact for comparing.
std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(SchemaCommand, WritesTheCommittedSchemaToAFileOrStdout) {
  const std::string committed = readAll(TALL_SOURCE_DIR "/assets/schema/scene.schema.json");
  // Without this stop, a missing committed file and an output never written would both read as
  // empty and compare equal below.
  ASSERT_FALSE(committed.empty());
  // The process id keeps test processes running at the same time off each other's file.
  const std::string out = (std::filesystem::temp_directory_path() /
                           ("tall-schema-" + std::to_string(::getpid()) + ".json")).string();
  const SimRun run = runTallorder("schema --assets '" TALL_SOURCE_DIR "/assets' '" + out + "'");
  EXPECT_EQ(run.exitCode, 0) << run.out;
  // Compared as a bool, so a mismatch prints the hint rather than both whole schemas.
  EXPECT_TRUE(readAll(out) == committed) << "scripts/update-schema rewrites the committed schema";
  std::filesystem::remove(out);
  const SimRun toStdout = runTallorder("schema --assets '" TALL_SOURCE_DIR "/assets'");
  EXPECT_EQ(toStdout.exitCode, 0);
  // stderr is merged into `out`, so even one warning beside the schema fails this.
  EXPECT_TRUE(toStdout.out == committed);
}

TEST(SchemaCommand, RefusesBadArgumentsAndUnwritableFiles) {
  struct Case {
    const char* args;
    const char* message;
  } cases[] = {
      {"schema --bogus", "unexpected argument '--bogus'"},
      {"schema a.json b.json", "unexpected argument 'b.json'"},
      {"schema --assets /nonexistent/dir", "no assets folder found"},
      {"schema --assets '" TALL_SOURCE_DIR "/assets' /nonexistent/dir/s.json", "cannot write /nonexistent/dir/s.json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const SimRun run = runTallorder(c.args);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.out.find(c.message), std::string::npos) << run.out;
  }
}

}  // namespace
}  // namespace tall
