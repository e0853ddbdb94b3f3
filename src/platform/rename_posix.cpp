// ren without a command interpreter: one rename inside the current folder
// that never replaces an existing entry.
#ifndef _GNU_SOURCE
#define _GNU_SOURCE 1 // renameat2
#endif

#include <cerrno>
#include <cstdio>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "posix.h"

namespace tagnix::platform {

namespace {

const char* message_for(int error) {
  switch (error) {
  case EACCES:
  case EPERM:
  case EROFS:
    return DENIED;
  case ENAMETOOLONG:
  case EILSEQ:
    return BAD_NAME;
  default:
    return DUPLICATE;
  }
}

// Renames without ever replacing an existing entry: 0, or the errno.
int rename_exclusive(const char* from, const char* to) {
#if defined(__linux__) && defined(RENAME_NOREPLACE)
  if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
#elif defined(__APPLE__)
  if (renamex_np(from, to, RENAME_EXCL) == 0) return 0;
  if (errno != ENOTSUP && errno != EINVAL) return errno;
#endif
  // The file system has no exclusive rename: a hard link fails atomically
  // when the target exists. Only a regular file can go this way.
  struct stat st;
  if (fstatat(AT_FDCWD, from, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  if (!S_ISREG(st.st_mode)) return EPERM;
  if (linkat(AT_FDCWD, from, AT_FDCWD, to, 0) != 0) return errno;
  if (unlinkat(AT_FDCWD, from, 0) != 0) {
    const int error = errno;
    unlinkat(AT_FDCWD, to, 0);
    return error;
  }
  return 0;
}

// On a case-insensitive volume `Show.MKV` -> `Show.mkv` finds the target
// taken by the file itself: go through a name of our own.
int rename_case_only(const char* from, const char* to) {
  struct stat a, b;
  if (fstatat(AT_FDCWD, from, &a, AT_SYMLINK_NOFOLLOW) != 0 || fstatat(AT_FDCWD, to, &b, AT_SYMLINK_NOFOLLOW) != 0 ||
      a.st_dev != b.st_dev || a.st_ino != b.st_ino)
    return EEXIST;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string temp = ".tagnix-" + std::to_string(getpid()) + "-" + std::to_string(attempt) + ".ren";
    const int error = rename_exclusive(from, temp.c_str());
    if (error == EEXIST) continue;
    if (error != 0) return error;
    const int second = rename_exclusive(temp.c_str(), to);
    if (second != 0) rename_exclusive(temp.c_str(), from);
    return second;
  }
  return EEXIST;
}

} // namespace

void ren(const command& c) {
  if (c.words.size() != 2) {
    say(SYNTAX);
    return;
  }
  const std::string_view from = c.words[0], to = c.words[1];
  // ren renames inside one folder: a target with a folder part is refused.
  if (from.empty() || to.empty() || to.find('/') != std::string_view::npos ||
      from.find('/') != std::string_view::npos) {
    say(SYNTAX);
    return;
  }
  const std::string from_text(from), to_text(to);
  int error = rename_exclusive(from_text.c_str(), to_text.c_str());
  if (error == EEXIST && from != to) error = rename_case_only(from_text.c_str(), to_text.c_str());
  if (error != 0) say(message_for(error));
}

} // namespace tagnix::platform
