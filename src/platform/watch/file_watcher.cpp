/*
 * Tells the caller that something below a folder has changed, once the changes have gone quiet.
 * open() settles on inotify or polling; afterwards changed() asks sawChange() for news on each
 * call and restarts the quiet period when there is some. Nothing runs in the background, so the
 * owner has to keep calling changed() with a clock that does not go back.
 */
#include "platform/watch/file_watcher.h"

#include <filesystem>
#include <system_error>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sys/inotify.h>
#include <unistd.h>
#define TALL_HAS_INOTIFY 1
#endif

namespace tall {

namespace fs = std::filesystem;

std::unique_ptr<FileWatcher> FileWatcher::open(const std::string& root, Mode mode, std::string& error) {
  std::error_code ec;
  if (!fs::is_directory(root, ec)) {
    error = root + ": not a folder to watch";
    return nullptr;
  }
  std::unique_ptr<FileWatcher> w(new FileWatcher());
  w->root_ = root;
#if TALL_HAS_INOTIFY
  if (mode != Mode::Poll) {
    // Non-blocking, so that sawChange can empty the queue and return; close-on-exec keeps the
    // descriptor out of programs this process starts. If this fails, Auto goes on to polling
    // below.
    w->fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (w->fd_ >= 0) {
      w->mode_ = Mode::Notify;
      w->watchTree(root);
      return w;
    }
    if (mode == Mode::Notify) {
      error = root + ": inotify is not available";
      return nullptr;
    }
  }
#else
  if (mode == Mode::Notify) {
    error = root + ": inotify is not available on this system";
    return nullptr;
  }
#endif
  w->mode_ = Mode::Poll;
  // The baseline for the first poll; against an empty snapshot, files already there would count as
  // changes.
  w->snapshot_ = w->scan();
  return w;
}

FileWatcher::~FileWatcher() {
#if TALL_HAS_INOTIFY
  if (fd_ >= 0) close(fd_);
#endif
}

void FileWatcher::watchTree(const std::string& dir) {
#if TALL_HAS_INOTIFY
  constexpr uint32_t kEvents = IN_CLOSE_WRITE | IN_MODIFY | IN_CREATE | IN_DELETE | IN_MOVED_TO | IN_MOVED_FROM;
  // An inotify watch covers one folder without its subfolders, so each folder below gets its own.
  const int wd = inotify_add_watch(fd_, dir.c_str(), kEvents);
  if (wd >= 0) watches_[wd] = dir;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_directory(ec)) continue;
    const int sub = inotify_add_watch(fd_, it->path().c_str(), kEvents);
    if (sub >= 0) watches_[sub] = it->path().string();
  }
#else
  (void)dir;
#endif
}

std::map<std::string, std::pair<int64_t, uintmax_t>> FileWatcher::scan() const {
  std::map<std::string, std::pair<int64_t, uintmax_t>> files;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(root_, ec), end; !ec && it != end; it.increment(ec)) {
    // Kept apart from `ec`, which ends the walk: a file that vanishes during the scan must not cut
    // it short.
    std::error_code fileEc;
    if (!it->is_regular_file(fileEc)) continue;
    const auto time = fs::last_write_time(it->path(), fileEc);
    const uintmax_t size = fs::file_size(it->path(), fileEc);
    files[it->path().string()] = {static_cast<int64_t>(time.time_since_epoch().count()), size};
  }
  return files;
}

bool FileWatcher::sawChange(double now) {
  bool any = false;
#if TALL_HAS_INOTIFY
  if (mode_ == Mode::Notify) {
    alignas(inotify_event) char buf[8192];
    for (;;) {
      const ssize_t n = read(fd_, buf, sizeof buf);
      // An empty queue makes the non-blocking read return -1, which ends the loop.
      if (n <= 0) break;
      for (ssize_t at = 0; at < n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
        // Records vary in length: a fixed header, then `len` bytes of padded name.
        at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
        any = true;
        // A folder made (or moved in) after the start is watched from now on.
        if ((e->mask & IN_ISDIR) && (e->mask & (IN_CREATE | IN_MOVED_TO)) && e->len > 0) {
          auto dir = watches_.find(e->wd);
          if (dir != watches_.end()) watchTree((fs::path(dir->second) / e->name).string());
        }
      }
    }
    return any;
  }
#endif
  if (now < nextPoll_) return false;
  nextPoll_ = now + kPollSeconds;
  auto files = scan();
  any = files != snapshot_;
  snapshot_ = std::move(files);
  return any;
}

bool FileWatcher::changed(double now) {
  // Each new change restarts the wait: with changes seen at 10.0 and 10.1, the first call from
  // about 10.3 on returns true, and the reset below keeps later calls false until something
  // changes again.
  if (sawChange(now)) lastChange_ = now;
  if (lastChange_ < 0.0 || now - lastChange_ < kSettleSeconds) return false;
  lastChange_ = -1.0;
  return true;
}

}  // namespace tall
