#include "platform/store/store.h"

#include "platform/log/log.h"
#include "platform/store/settings_file.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace tall {
namespace {

std::string envOrEmpty(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

void report(const std::string& path, const std::string& problem) {
  logError("settings: " + (path.empty() ? std::string("(in memory)") : path) + ": " + problem);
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
    case FileRead::kRead:
      if (parseSettings(text, values_, problem)) return true;
      break;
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
  return save();
}

bool SettingsStore::setString(std::string_view key, std::string_view value) {
  if (!accept(key, value)) return false;
  eraseEverywhere(key);
  values_.strings.emplace(std::string(key), std::string(value));
  return save();
}

bool SettingsStore::deleteKey(std::string_view key) {
  eraseEverywhere(key);
  return save();
}

bool SettingsStore::deleteAll() {
  values_ = {};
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
  return true;
}

}  // namespace tall
