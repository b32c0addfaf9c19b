#include "platform/store/store.h"

#include "platform/log/log.h"
#include "platform/store/settings_file.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace tall {
namespace {

std::string envOrEmpty(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

void report(const std::string& path, const std::string& problem) {
  logError("settings: " + (path.empty() ? std::string("(in memory)") : path) + ": " + problem);
}

// Reads of a file that did not parse, before it counts as corrupt: a reader that met a file in
// the middle of being replaced by a writer that is not atomic (an older game) sees it whole soon.
constexpr int kRereads = 3;
constexpr auto kRereadPause = std::chrono::milliseconds(20);

// An exclusive lock on the settings file's folder while it lives, so that the games sharing the
// file take turns at read-change-write (the file itself is replaced by each write, so it cannot
// carry the lock). Best effort: without it a write still replaces the file whole.
class FolderLock {
 public:
  explicit FolderLock(const std::string& path) {
    std::string folder = path.substr(0, path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/'));
    if (folder.empty()) folder = path.front() == '/' ? "/" : ".";
    fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ >= 0) {
      while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
      }
    }
  }
  ~FolderLock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  int fd_ = -1;
};

template <class Map>
void copyKey(const Map& from, Map& to, std::string_view key) {
  if (auto it = from.find(key); it != from.end()) to.emplace(it->first, it->second);
}

}  // namespace

std::string defaultSettingsPath() {
  // The XDG rules ignore a relative XDG_DATA_HOME.
  std::string dataHome = envOrEmpty("XDG_DATA_HOME");
  if (!dataHome.empty() && dataHome.front() == '/') return dataHome + "/tallorder/settings.json";
  std::string home = envOrEmpty("HOME");
  if (!home.empty()) return home + "/.local/share/tallorder/settings.json";
  return "settings.json";
}

bool SettingsStore::open(const std::string& path) {
  values_ = {};
  path_ = path;
  writable_ = true;
  lastWriteFailed_ = false;
  unsaved_.clear();
  unsavedWholeStore_ = false;
  if (path.empty()) {
    logError("settings: no file name given; settings will live in memory only");
    return false;
  }

  std::string text, problem;
  switch (readWholeFile(path, text, problem)) {
    case FileRead::kMissing: return true;
    case FileRead::kNotAFile:
      // Renaming someone's folder or device aside would be worse than not saving.
      writable_ = false;
      report(path, problem + "; settings will not be saved");
      return false;
    case FileRead::kFailed: break;
    case FileRead::kRead: {
      if (parseSettings(text, values_, problem)) return true;
      // Set aside only what reads the same twice: another game may be replacing the file.
      for (int i = 0; i < kRereads; ++i) {
        std::this_thread::sleep_for(kRereadPause);
        std::string again, againProblem;
        if (readWholeFile(path, again, againProblem) != FileRead::kRead || again == text) break;
        text = std::move(again);
        if (parseSettings(text, values_, problem)) return true;
      }
      break;
    }
  }

  // A bad file is kept for whoever wants to look at it, and the game starts from defaults.
  std::string asideError;
  std::string aside = setFileAside(path, asideError);
  if (aside.empty()) {
    writable_ = false;
    report(path, problem + "; could not set it aside (" + asideError + "), so settings will not be saved");
  } else {
    report(path, problem + "; set aside as " + aside + ", starting from defaults");
  }
  return false;
}

int SettingsStore::getInt(std::string_view key, int defaultValue) const {
  auto it = values_.ints.find(key);
  return it == values_.ints.end() ? defaultValue : it->second;
}

float SettingsStore::getFloat(std::string_view key, float defaultValue) const {
  auto it = values_.floats.find(key);
  return it == values_.floats.end() ? defaultValue : it->second;
}

std::string SettingsStore::getString(std::string_view key, std::string_view defaultValue) const {
  auto it = values_.strings.find(key);
  return it == values_.strings.end() ? std::string(defaultValue) : it->second;
}

bool SettingsStore::hasKey(std::string_view key) const {
  return values_.ints.count(key) > 0 || values_.floats.count(key) > 0 || values_.strings.count(key) > 0;
}

bool SettingsStore::setInt(std::string_view key, int value) {
  if (!accept(key, "")) return false;
  eraseEverywhere(key);
  values_.ints.emplace(std::string(key), value);
  unsaved_.emplace(key);
  return save();
}

bool SettingsStore::setFloat(std::string_view key, float value) {
  if (!accept(key, "")) return false;
  if (!std::isfinite(value)) {
    // JSON has no NaN or infinity; writing one would corrupt the file for the next start.
    report(path_, "key \"" + std::string(key) + "\": refusing to store the non-finite float " + std::to_string(value));
    return false;
  }
  eraseEverywhere(key);
  values_.floats.emplace(std::string(key), value);
  unsaved_.emplace(key);
  return save();
}

bool SettingsStore::setString(std::string_view key, std::string_view value) {
  if (!accept(key, value)) return false;
  eraseEverywhere(key);
  values_.strings.emplace(std::string(key), std::string(value));
  unsaved_.emplace(key);
  return save();
}

bool SettingsStore::deleteKey(std::string_view key) {
  eraseEverywhere(key);
  unsaved_.emplace(key);
  return save();
}

bool SettingsStore::deleteAll() {
  values_ = {};
  unsavedWholeStore_ = true;
  return save();
}

bool SettingsStore::accept(std::string_view key, std::string_view value) const {
  // The file is JSON, which holds only UTF-8 text.
  if (!isWritableJsonString(key)) {
    report(path_, "refusing a key that is not valid UTF-8");
    return false;
  }
  if (!isWritableJsonString(value)) {
    report(path_, "key \"" + std::string(key) + "\": refusing a string value that is not valid UTF-8");
    return false;
  }
  return true;
}

void SettingsStore::eraseEverywhere(std::string_view key) {
  if (auto it = values_.ints.find(key); it != values_.ints.end()) values_.ints.erase(it);
  if (auto it = values_.floats.find(key); it != values_.floats.end()) values_.floats.erase(it);
  if (auto it = values_.strings.find(key); it != values_.strings.end()) values_.strings.erase(it);
}

bool SettingsStore::save() {
  if (path_.empty()) return true;
  if (!writable_) return false;
  FolderLock lock(path_);
  if (!unsavedWholeStore_) {
    // What the other games saved since this one read the file, with this store's changes on top.
    // A file that does not read now is replaced by this store's values, as a write always did.
    std::string text, problem;
    SettingsValues merged;
    if (readWholeFile(path_, text, problem) == FileRead::kRead && parseSettings(text, merged, problem)) {
      for (const std::string& k : unsaved_) {
        auto drop = [&](auto& map) {
          if (auto it = map.find(k); it != map.end()) map.erase(it);
        };
        drop(merged.ints);
        drop(merged.floats);
        drop(merged.strings);
        copyKey(values_.ints, merged.ints, k);
        copyKey(values_.floats, merged.floats, k);
        copyKey(values_.strings, merged.strings, k);
      }
      values_ = std::move(merged);
    }
  }
  std::string error;
  const std::string text = serializeSettings(values_);
  if (!writeFileAtomically(path_, text, error)) {
    // One line per run of failures, not one per change.
    if (!lastWriteFailed_) report(path_, "cannot save: " + error + "; changes stay in memory only");
    lastWriteFailed_ = true;
    return false;
  }
  lastWriteFailed_ = false;
  if (savedListener_) savedListener_(text);
  unsaved_.clear();
  unsavedWholeStore_ = false;
  return true;
}

}  // namespace tall
