// ren without a command interpreter: one rename inside the current folder
// that never replaces an existing entry, by the best way the file system has.
#ifndef _GNU_SOURCE
#define _GNU_SOURCE 1 // renameat2
#endif

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "posix.h"

namespace tagnix::platform {

namespace {

// A rename that could not be undone has been told about already.
constexpr int TOLD = -1;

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

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

bool leads_to(const char* name, const struct stat& file) {
  struct stat st;
  return fstatat(AT_FDCWD, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && same_file(st, file);
}

// Where the file system has no hard links, as FAT and exFAT under FUSE. Linux
// before 6.15 answers ENOSYS for a FUSE file system without link(), later
// kernels EPERM.
bool no_hard_links(int error) {
  return error == EPERM || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP || error == EMLINK;
}

// No exclusive rename and no hard links: the target is checked to be absent
// and then renamed onto, as mv -n does. Only here can a file that another
// process creates in between be replaced.
int check_then_rename(const char* from, const char* to) {
  struct stat st;
  if (fstatat(AT_FDCWD, to, &st, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
  if (errno != ENOENT) return errno;
  return renameat(AT_FDCWD, from, AT_FDCWD, to) == 0 ? 0 : errno;
}

// A hard link fails atomically when the target exists. The old name is then
// removed only while it still leads to the linked file: a file that another
// process has moved there meanwhile stays.
int link_then_unlink(const char* from, const char* to) {
  if (linkat(AT_FDCWD, from, AT_FDCWD, to, 0) != 0) return no_hard_links(errno) ? check_then_rename(from, to) : errno;
  struct stat linked;
  if (fstatat(AT_FDCWD, to, &linked, AT_SYMLINK_NOFOLLOW) != 0 || !leads_to(from, linked)) return 0;
  if (unlinkat(AT_FDCWD, from, 0) == 0) return 0;
  const int error = errno;
  if (unlinkat(AT_FDCWD, to, 0) != 0) {
    say(("The file is now under both names, \"" + std::string(from) + "\" and \"" + to + "\".").c_str());
    return TOLD;
  }
  return error;
}

// Renames without ever replacing an existing entry: 0, TOLD or the errno.
int rename_exclusive(const char* from, const char* to) {
#if defined(__linux__) && defined(RENAME_NOREPLACE)
  if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
#elif defined(__APPLE__)
  if (renamex_np(from, to, RENAME_EXCL) == 0) return 0;
  if (errno != ENOTSUP && errno != EINVAL) return errno;
#endif
  const sigset_t before = hold_signals();
  const int error = link_then_unlink(from, to);
  release_signals(before);
  return error;
}

// On a case-insensitive volume `Show.MKV` -> `Show.mkv` finds the target
// taken by the file itself: go through a name of our own.
int rename_case_only(const char* from, const char* to) {
  struct stat file;
  if (fstatat(AT_FDCWD, from, &file, AT_SYMLINK_NOFOLLOW) != 0 || !leads_to(to, file)) return EEXIST;
  const sigset_t before = hold_signals();
  int error = EEXIST;
  for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
    const std::string temp = ".tagnix-" + std::to_string(getpid()) + "-" + std::to_string(attempt) + ".ren";
    error = rename_exclusive(from, temp.c_str());
    if (error != 0) continue;
    error = rename_exclusive(temp.c_str(), to);
    if (error > 0 && rename_exclusive(temp.c_str(), from) != 0) {
      say(("The file is now named \"" + temp + "\".").c_str());
      error = TOLD;
    }
    break;
  }
  release_signals(before);
  return error;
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
  if (error > 0) say(message_for(error));
}

} // namespace tagnix::platform
