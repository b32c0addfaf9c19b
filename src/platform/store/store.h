// The persistent key-value settings store ("player prefs"): 32-bit ints, floats and strings by key.
// Every change is written through to a JSON file at once, atomically, so a crash never leaves half a file.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>

namespace tall {

// $XDG_DATA_HOME/tallorder/settings.json, else $HOME/.local/share/tallorder/settings.json, else
// settings.json in the working folder. The folders are created by the store's first write.
std::string defaultSettingsPath();

// What a settings file holds; a key sits in one map only.
struct SettingsValues {
  std::map<std::string, int, std::less<>> ints;
  std::map<std::string, float, std::less<>> floats;
  std::map<std::string, std::string, std::less<>> strings;
};

// A key holds one value of one type; setting it with another type replaces it, and reading it
// as another type gives the default. A store that was never opened lives in memory only.
//
// File faults never stop the game: an unreadable or corrupt file is logged once, renamed aside
// to "<file>.corrupt-N" (never deleted) and the store starts empty; a failed write is logged
// once (until a write succeeds again) and the values in memory stay as set.
//
// Several games may share the file (two windows, a game beside a headless check): a write takes
// a lock (on the file's folder), reads what the others saved, changes only its own keys and replaces the
// file through a temporary of its own, so no write undoes another's and none collide. A file that
// reads as corrupt is read again before it is set aside: a file being replaced is not corrupt.
class SettingsStore {
 public:
  SettingsStore() = default;
  SettingsStore(const SettingsStore&) = delete;
  SettingsStore& operator=(const SettingsStore&) = delete;
  SettingsStore(SettingsStore&&) = default;
  SettingsStore& operator=(SettingsStore&&) = default;

  // Loads `path` (a missing file is an empty store) and writes every later change there.
  // False when an existing file could not be used; the store is empty and usable all the same.
  bool open(const std::string& path);
  const std::string& path() const { return path_; }

  int getInt(std::string_view key, int defaultValue = 0) const;
  float getFloat(std::string_view key, float defaultValue = 0.0f) const;
  std::string getString(std::string_view key, std::string_view defaultValue = "") const;
  bool hasKey(std::string_view key) const;
  const SettingsValues& values() const { return values_; }

  // The setters return whether the change reached the file (always true without a file).
  bool setInt(std::string_view key, int value);
  // NaN and infinities cannot be stored in JSON: they are refused with a log line, returning false.
  bool setFloat(std::string_view key, float value);
  bool setString(std::string_view key, std::string_view value);
  bool deleteKey(std::string_view key);
  bool deleteAll();

  // Called with the whole file's text each time a change reached the file, at once: a host whose
  // file system is not lasting by itself (a browser's) keeps a copy where it lasts. Not called
  // for a store without a file, nor when the write failed.
  void setSavedListener(std::function<void(std::string_view text)> listener) { savedListener_ = std::move(listener); }

 private:
  bool accept(std::string_view key, std::string_view value) const;
  void eraseEverywhere(std::string_view key);
  // Writes this store's changes (the keys in unsaved_) over what the file holds now; after
  // deleteAll, the whole store.
  bool save();

  std::string path_;
  SettingsValues values_;
  // False when a bad file could not be renamed aside: writing would destroy it.
  bool writable_ = true;
  bool lastWriteFailed_ = false;
  std::function<void(std::string_view text)> savedListener_;
  // Changes not in the file yet; a write puts them over what the other games saved.
  std::set<std::string, std::less<>> unsaved_;
  bool unsavedWholeStore_ = false;
};

}  // namespace tall
