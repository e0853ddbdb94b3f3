// The test file system's faults of names in use and of the folder's lock
// (options.h): a file that cannot be renamed while open, a making of
// .tagnix.lock that answers EIO, a lock that is busy, a union's listing that
// shows another holder, a folder's rename that loses what is in it.
#pragma once

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <fuse.h>
#include <sys/stat.h>
#include <unistd.h>

#include "options.h"

// How many times each backing file is open, by its inode number, for --busy-when-open.
inline std::mutex open_mutex;
inline std::map<ino_t, int> open_count;

inline void count_open(const options& o, int fd, int by) {
  struct stat st;
  if (!o.busy_when_open || fstat(fd, &st) != 0) return;
  const std::lock_guard held(open_mutex);
  open_count[st.st_ino] += by;
}

inline bool is_open(const options& o, const std::string& stored) {
  struct stat st;
  if (!o.busy_when_open || fstatat(o.root, stored.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  const std::lock_guard held(open_mutex);
  const auto it = open_count.find(st.st_ino);
  return it != open_count.end() && it->second > 0;
}

inline bool is_lock(const char* path) { return std::string_view(path) == "/.tagnix.lock"; }

// Whether this making of `path` by `make` answers EIO (made first where so asked).
inline bool lock_eio(options& o, const char* path, const std::function<int()>& make) {
  if (!is_lock(path) || o.lock_eio_given >= std::atoi(o.lock_eio.c_str())) return false;
  ++o.lock_eio_given;
  if (o.lock_eio_made) make();
  return true;
}

inline bool is_busy_lock(const options& o, const char* path) { return o.lock_busy && is_lock(path); }

// A listing of the lock folder shows another holder's folder too.
inline void show_another_holder(const options& o, const char* path, void* buf, fuse_fill_dir_t fill) {
  if (o.lock_shows.empty() || !is_lock(path)) return;
  struct stat st {};
  st.st_ino = 77;
  st.st_mode = S_IFDIR;
  fill(buf, o.lock_shows.c_str(), &st, 0, static_cast<fuse_fill_dir_flags>(0));
}

// Removes the folders in the backing folder `stored`, where it is one: 0.
inline int empty_folder(int root, const std::string& stored) {
  const int fd = openat(root, stored.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return 0;
  DIR* d = fdopendir(fd);
  if (!d) {
    close(fd);
    return 0;
  }
  std::vector<std::string> names;
  while (const dirent* e = readdir(d))
    if (std::string_view(e->d_name) != "." && std::string_view(e->d_name) != "..") names.emplace_back(e->d_name);
  for (const std::string& n : names) unlinkat(dirfd(d), n.c_str(), AT_REMOVEDIR);
  closedir(d);
  return 0;
}
