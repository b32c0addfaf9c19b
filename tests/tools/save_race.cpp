// Test helper: one side of several processes sharing one settings file, through the real store.
// `scripts/save-race` and the store's tests start two writers and a reader on the same file.
//
//   save_race writer FILE NAME SECONDS   saves NAME's keys over and over for SECONDS
//   save_race reader FILE SECONDS        reads the file (raw, then as the game opens it) meanwhile
//   save_race verify FILE NAME=LAST...   the file holds each writer's last save of each of its keys
//
// Each prints one JSON line of figures; the exit code is 0 when nothing went wrong, 1 otherwise,
// 2 on bad arguments. Any line the store logs counts as a fault: sharing the file is not one.
#include "platform/log/log.h"
#include "platform/store/settings_file.h"
#include "platform/store/store.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kKeysPerWriter = 10;

// The value a writer saved last under key k after it saved `last` as its counter (save i writes
// key i % kKeysPerWriter with the value i), or -1 when it never wrote that key.
int lastValueOfKey(int last, int k) {
  if (last < k) return -1;
  return last - ((last - k) % kKeysPerWriter);
}

std::string keyOf(const std::string& name, int k) { return name + ".key" + std::to_string(k); }

bool parseSeconds(const char* text, double& seconds) {
  char* end = nullptr;
  seconds = std::strtod(text, &end);
  return end != text && *end == '\0' && seconds > 0.0 && seconds < 1e6;
}

struct LoggedFaults {
  int count = 0;
  std::string first;
  int id = 0;
  LoggedFaults() {
    id = tall::addLogListener([this](std::string_view line) {
      if (count++ == 0) first = std::string(line);
    });
  }
  ~LoggedFaults() { tall::removeLogListener(id); }
};

// JSON strings here are file names and log lines: escape what JSON needs.
std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

int writer(const std::string& file, const std::string& name, double seconds) {
  LoggedFaults logged;
  tall::SettingsStore store;
  const bool opened = store.open(file);
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  int saves = 0, failed = 0, last = -1;
  for (int i = 0; Clock::now() < end; ++i) {
    // Its own keys in turn, its counter, and a key both writers set (the last save wins it).
    if (!store.setInt(keyOf(name, i % kKeysPerWriter), i)) ++failed;
    if (!store.setInt(name + ".last", i)) ++failed;
    if (!store.setString("lastWriter", name)) ++failed;
    saves += 3;
    last = i;
  }
  std::printf("{\"role\":\"writer\",\"name\":%s,\"saves\":%d,\"failedSaves\":%d,\"last\":%d,\"opened\":%s,"
              "\"logged\":%d,\"firstLogged\":%s}\n",
              quoted(name).c_str(), saves, failed, last, opened ? "true" : "false", logged.count,
              quoted(logged.first).c_str());
  return opened && failed == 0 && logged.count == 0 && last >= 0 ? 0 : 1;
}

int reader(const std::string& file, double seconds) {
  LoggedFaults logged;
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  int reads = 0, missingBefore = 0, badReads = 0, opens = 0, failedOpens = 0;
  bool seen = false;
  std::string firstBad;
  while (Clock::now() < end) {
    // Raw: what any reader of the file meets, with no second look.
    std::string text, error;
    const tall::FileRead read = tall::readWholeFile(file, text, error);
    ++reads;
    if (read == tall::FileRead::kMissing) {
      // Before the first save only: a file replaced by rename never goes missing.
      if (seen) {
        ++badReads;
        if (firstBad.empty()) firstBad = "the file was missing";
      } else {
        ++missingBefore;
      }
    } else {
      tall::SettingsValues values;
      if (read != tall::FileRead::kRead || !tall::parseSettings(text, values, error)) {
        ++badReads;
        if (firstBad.empty()) firstBad = error + " (" + std::to_string(text.size()) + " bytes)";
      }
      seen = true;
    }
    // As the game opens it at start.
    tall::SettingsStore store;
    ++opens;
    if (!store.open(file)) ++failedOpens;
  }
  std::printf("{\"role\":\"reader\",\"reads\":%d,\"missingBeforeFirstSave\":%d,\"badReads\":%d,\"opens\":%d,"
              "\"failedOpens\":%d,\"logged\":%d,\"firstBad\":%s,\"firstLogged\":%s}\n",
              reads, missingBefore, badReads, opens, failedOpens, logged.count, quoted(firstBad).c_str(),
              quoted(logged.first).c_str());
  return badReads == 0 && failedOpens == 0 && logged.count == 0 ? 0 : 1;
}

int verify(const std::string& file, const std::vector<std::pair<std::string, int>>& writers) {
  LoggedFaults logged;
  tall::SettingsStore store;
  const bool opened = store.open(file);
  int wrong = 0;
  std::string firstWrong;
  auto expect = [&](const std::string& key, int want) {
    const int got = store.getInt(key, -1);
    if (got == want) return;
    if (wrong++ == 0) firstWrong = key + " is " + std::to_string(got) + ", the last save gave " + std::to_string(want);
  };
  bool lastWriterKnown = false;
  for (const auto& [name, last] : writers) {
    for (int k = 0; k < kKeysPerWriter; ++k) expect(keyOf(name, k), lastValueOfKey(last, k));
    expect(name + ".last", last);
    if (store.getString("lastWriter") == name) lastWriterKnown = true;
  }
  if (!lastWriterKnown && wrong++ == 0) firstWrong = "lastWriter is \"" + store.getString("lastWriter") + "\", no writer's name";
  std::printf("{\"role\":\"verify\",\"opened\":%s,\"wrong\":%d,\"firstWrong\":%s,\"logged\":%d}\n",
              opened ? "true" : "false", wrong, quoted(firstWrong).c_str(), logged.count);
  return opened && wrong == 0 && logged.count == 0 ? 0 : 1;
}

int usage() {
  std::fprintf(stderr,
               "usage: save_race writer FILE NAME SECONDS | save_race reader FILE SECONDS | "
               "save_race verify FILE NAME=LAST...\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // The figures name the first line logged; the rest would bury them.
  tall::setLogToStderr(false);
  const std::vector<std::string> args(argv + 1, argv + argc);
  double seconds = 0.0;
  if (args.size() == 4 && args[0] == "writer" && !args[2].empty() && parseSeconds(argv[4], seconds)) {
    return writer(args[1], args[2], seconds);
  }
  if (args.size() == 3 && args[0] == "reader" && parseSeconds(argv[3], seconds)) return reader(args[1], seconds);
  if (args.size() >= 3 && args[0] == "verify") {
    std::vector<std::pair<std::string, int>> writers;
    for (size_t i = 2; i < args.size(); ++i) {
      const size_t eq = args[i].find('=');
      if (eq == 0 || eq == std::string::npos) return usage();
      char* end = nullptr;
      const long last = std::strtol(args[i].c_str() + eq + 1, &end, 10);
      if (*end != '\0' || last < 0 || last > 1'000'000'000) return usage();
      writers.emplace_back(args[i].substr(0, eq), static_cast<int>(last));
    }
    return verify(args[1], writers);
  }
  return usage();
}
