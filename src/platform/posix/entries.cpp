// The undo's view of the current folder, through the calls the rename makes.
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "platform/dir_match.h"
#include "platform/posix/posix.h"

namespace tagnix::platform {

namespace {

bool entry_of(std::string_view name, struct stat& st) {
  // The name's C string, in a buffer kept from one look to the next.
  thread_local std::string path;
  path.assign(name);
  return fstatat(AT_FDCWD, path.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

} // namespace

bool has_entry(folder&, std::string_view name) {
  struct stat st;
  return entry_of(name, st);
}

bool stored_under(folder&, std::string_view name) {
  const owned_dir folder(opendir("."));
  if (!folder) return false;
  while (const dirent* e = readdir(folder.get()))
    if (e->d_name == name) return true;
  return false;
}

bool same_entry(folder& here, std::string_view a, std::string_view b) {
  struct stat sa, sb;
  if (!entry_of(a, sa) || !entry_of(b, sb) || S_ISLNK(sa.st_mode) || S_ISLNK(sb.st_mode)) return false;
  if (sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino) return true;
  // A folder that ignores letter case may give each spelling of one entry an
  // inode number of its own (exFAT and FAT under FUSE, an SMB share): both
  // spellings lead to an entry, and the folder stores one of them alone.
  return equal_folded(a, b) && stored_under(here, a) != stored_under(here, b);
}

} // namespace tagnix::platform
