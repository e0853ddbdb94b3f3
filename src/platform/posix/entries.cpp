// The undo's view of the current folder, through the calls the rename makes.
#include <algorithm>
#include <functional>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#ifdef __linux__
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/vfs.h>
#endif

#include "platform/dir_match.h"
#include "platform/posix/folder_state.h"
#include "platform/posix/posix.h"

namespace tagnix::platform {

namespace {

bool entry_of(std::string_view name, struct stat& st) {
  // The name's C string, in a buffer kept from one look to the next.
  thread_local std::string path;
  path.assign(name);
  return fstatat(AT_FDCWD, path.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

// Whether a name the folder does not list is surely not there: a local file
// system that tells names apart byte for byte, in a folder that does not
// fold letter case, and that renames without replacing, so that a name
// made meanwhile by another program is refused by the rename itself.
bool lists_every_name(std::size_t lookups_ahead) {
#ifdef __linux__
  // A folder is read whole where the lookups ahead are at least this share
  // of its entries: a name read costs far less than a lookup (bench/README.md).
  constexpr std::size_t ENTRIES_PER_LOOKUP = 16;
  struct statfs kind;
  struct stat here;
  if (statfs(".", &kind) != 0 || stat(".", &here) != 0) return false;
  if (kind.f_type != TMPFS_MAGIC && kind.f_type != EXT4_SUPER_MAGIC && kind.f_type != BTRFS_SUPER_MAGIC) return false;
  // tmpfs counts 20 bytes an entry, ext4 a block for every few dozen.
  if (lookups_ahead * ENTRIES_PER_LOOKUP * 20 < static_cast<unsigned long long>(here.st_size)) return false;
  const owned_fd folder(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK));
  int flags = 0;
  return folder && !(ioctl(folder.get(), FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_CASEFOLD_FL) != 0);
#else
  (void)lookups_ahead;
  return false;
#endif
}

std::size_t hash_of(std::string_view name) { return std::max<std::size_t>(std::hash<std::string_view>{}(name), 1); }

// The slot of `h` in the table: where it is, or the empty one where it would go.
std::size_t slot_of(const std::vector<std::size_t>& table, std::size_t h) {
  const std::size_t mask = table.size() - 1;
  std::size_t at = h & mask;
  while (table[at] != 0 && table[at] != h) at = (at + 1) & mask;
  return at;
}

void add_hash(folder_state& folder, std::size_t h) {
  if ((folder.hashes_held + 1) * 2 > folder.hashes.size()) {
    std::vector<std::size_t> old(std::max<std::size_t>(folder.hashes.size() * 2, 1024), 0);
    old.swap(folder.hashes);
    for (const std::size_t kept : old)
      if (kept != 0) folder.hashes[slot_of(folder.hashes, kept)] = kept;
  }
  std::size_t& at = folder.hashes[slot_of(folder.hashes, h)];
  folder.hashes_held += at == 0;
  at = h;
}

// The undo looks up a name that is not there for nearly every rename it
// takes back (the old name); in a folder of many, a hash of each listed name
// answers that without a lookup. Read once a wait, where it pays.
bool surely_absent(folder& here, std::string_view name) {
  folder_state& folder = state_of(here);
  if (folder.hashed == learnt::unknown) {
    folder.hashed = learnt::no;
    if (!lists_every_name(here.lookups_ahead)) return false;
    const owned_dir d(opendir("."));
    if (!d) return false;
    for (;;) {
      errno = 0;
      const dirent* e = readdir(d.get());
      if (!e) break;
      add_hash(folder, hash_of(e->d_name));
    }
    if (errno != 0) {
      folder.hashes.clear();
      folder.hashes_held = 0;
      return false;
    }
    folder.hashed = learnt::yes;
  }
  if (folder.hashed != learnt::yes) return false;
  return folder.hashes[slot_of(folder.hashes, hash_of(name))] == 0;
}

} // namespace

void add_hashed(folder_state& folder, std::string_view name) { add_hash(folder, hash_of(name)); }

bool has_entry(folder& here, std::string_view name) {
  if (surely_absent(here, name)) return false;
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
