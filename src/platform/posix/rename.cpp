// ren without a command interpreter: one rename inside the current folder
// that never replaces an existing entry, by the best way the file system has.
#ifndef _GNU_SOURCE
#define _GNU_SOURCE 1 // renameat2
#endif

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dir_match.h"
#include "platform/posix/posix.h"
#include "platform/posix/stored_name.h"

namespace tagnix::platform {

namespace {

// A rename that could not be undone has been told about already.
constexpr int TOLD = -1;
// The link was made, but another program moved one of the names meanwhile:
// where the file now is, only a look can tell.
constexpr int UNSURE = -2;

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

bool stat_of(const char* name, struct stat& st) { return fstatat(AT_FDCWD, name, &st, AT_SYMLINK_NOFOLLOW) == 0; }

// Where a file cannot have a hard link on a folder where links work: a
// folder, or a file at its file system's most links.
bool no_hard_links(int error) {
  return error == EPERM || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP || error == EMLINK;
}

// No exclusive rename and no hard links: the target is checked to be absent
// and then renamed onto, as mv -n does; under the folder's lock, so that two
// runs never both find a name free. Another program does not wait for it.
// A lookup's "no such file" is not trusted alone: smbnetfs answers so for
// HEAD and Desktop.ini at a share's top, which the folder lists and its
// rename replaces.
int check_then_rename(const char* from, const char* to, folder_state& folder) {
  struct stat st;
  if (stat_of(to, st)) return EEXIST;
  if (errno != ENOENT) return errno;
  if (listed_in(to, folder) && !equal_folded(from, to)) return EEXIST;
  if (renameat(AT_FDCWD, from, AT_FDCWD, to) != 0) return errno;
  renamed_in_listing(from, to, folder);
  return 0;
}

int locked_check_then_rename(const char* from, const char* to, folder_state& folder) {
  if (const int error = take_folder_lock(folder)) return error;
  return check_then_rename(from, to, folder);
}

// Until a link has worked in the folder, a failed one says that the folder
// has none, whatever the file system answers (FAT under FUSE: ENOSYS or
// EPERM, rclone: EIO), while the old name still leads to the file and the
// new name is free: the folder renames by the check from then on. A folder
// has no hard link on any file system, so it teaches nothing.
int first_link_failed(const char* from, const char* to, const struct stat& before, int error, folder_state& folder) {
  struct stat now;
  if (error == EEXIST || !stat_of(from, now) || !same_file(before, now)) return error;
  if (stat_of(to, now)) return EEXIST;
  if (errno != ENOENT) return error;
  if (!S_ISDIR(before.st_mode)) folder.way = rename_way::check;
  return check_then_rename(from, to, folder);
}

// The old name goes once the new one is made; where it cannot, neither does
// the new one.
int unlink_old(const char* from, const char* to) {
  if (unlinkat(AT_FDCWD, from, 0) == 0) return 0;
  const int error = errno;
  if (unlinkat(AT_FDCWD, to, 0) == 0) return error;
  say(("The file is now under both names, \"" + std::string(from) + "\" and \"" + to + "\".").c_str());
  return TOLD;
}

bool found_by_lookup(const struct stat& st, const folder_state& folder) {
  return static_cast<unsigned long long>(st.st_dev) == folder.found_dev &&
         static_cast<unsigned long long>(st.st_ino) == folder.found_ino;
}

// A hard link fails atomically when the target exists. The old name is then
// removed only while it still leads to the linked file: a file that another
// process has moved there meanwhile stays. Until a link has shown both its
// names as one file, the old name is looked at before as well: where the two
// names of one file report different inode numbers (sshfs), nothing proves
// that a name still leads to the file, so the new name is taken back and
// the folder renames by the check from then on. Once links are proven, the
// old name that still leads to the file the lookup found needs one check
// after the link, not two: on a FUSE file system each call is a round trip.
// Until then it runs under the lock: another run may already rename by the
// check, and its rename must not meet a link that is taken back.
int link_then_unlink(const char* from, const char* to, folder_state& folder) {
  const bool proven = folder.way == rename_way::link;
  struct stat before;
  if (!proven && !stat_of(from, before)) return errno;
  if (linkat(AT_FDCWD, from, AT_FDCWD, to, 0) != 0) {
    const int error = errno;
    if (proven) return no_hard_links(error) ? locked_check_then_rename(from, to, folder) : error;
    return first_link_failed(from, to, before, error, folder);
  }
  struct stat linked, old;
  if (!stat_of(from, old)) return UNSURE;
  if (proven && folder.found == from && found_by_lookup(old, folder)) return unlink_old(from, to);
  if (!stat_of(to, linked)) return UNSURE;
  if (same_file(linked, old)) {
    folder.way = rename_way::link;
    return unlink_old(from, to);
  }
  if (proven || !same_file(before, old)) return UNSURE;
  if (unlinkat(AT_FDCWD, to, 0) != 0) {
    say(("The file is now under both names, \"" + std::string(from) + "\" and \"" + to + "\".").c_str());
    return TOLD;
  }
  folder.way = rename_way::check;
  return check_then_rename(from, to, folder);
}

// Renames without ever replacing an existing entry: 0, TOLD, UNSURE or the errno.
int rename_exclusive(const char* from, const char* to, folder_state& folder) {
  if (folder.way == rename_way::unknown || folder.way == rename_way::exclusive) {
    const int error = rename_noreplace(from, to);
    if (error != NO_EXCLUSIVE_CALL) return error;
    folder.way = rename_way::no_exclusive;
  }
  if (folder.way == rename_way::check) return locked_check_then_rename(from, to, folder);
  // Taken before the signals are held: waiting for it, the program can be ended.
  if (folder.way != rename_way::link)
    if (const int error = take_folder_lock(folder)) return error;
  const signals_held signals;
  return link_then_unlink(from, to, folder);
}

// The kernel of a FUSE client may go on answering a lookup of the new
// spelling by the entry it remembers, which has just gone to the name of our
// own: the exclusive rename and the check would take it for a file there.
// It forgets it within its entry timeout (a second by default), so the
// rename waits that long at most, and only while the folder lists no such
// entry.
void wait_for_the_old_spelling_to_go(const char* to) {
  for (int tries = 0; tries < 30 && leads_nowhere_listed(to); ++tries) usleep(100 * 1000);
}

// On a case-insensitive volume `Show.MKV` -> `Show.mkv` finds the target
// taken by the file itself: go through a name of our own. Only for names
// that differ in letter case alone, and only where the new spelling is no
// entry of its own: a hard link that another run has just made is one.
int rename_case_only(const char* from, const char* to, folder_state& folder) {
  if (!equal_folded(from, to) || !spells_same_entry(from, to)) return EEXIST;
  if (folder.way == rename_way::no_exclusive || folder.way == rename_way::check)
    if (const int error = take_folder_lock(folder)) return error;
  const signals_held signals;
  made_name temp;
  int error = temp.make_own(
      made_kind::moved, "tagnix", ".ren",
      [&](const char* name) {
        const int e = rename_exclusive(from, name, folder);
        // After an unsure link the file is looked for by the next step.
        return e == UNSURE ? 0 : e;
      },
      from);
  if (error != 0) return error;
  wait_for_the_old_spelling_to_go(to);
  error = rename_exclusive(temp.path(), to, folder);
  if (error > 0 && rename_exclusive(temp.path(), from, folder) != 0) {
    say(("The file is now named \"" + std::string(temp.path()) + "\".").c_str());
    error = TOLD;
  }
  // Renamed, put back, or told where it is.
  temp.forget();
  return error;
}

// No file system keeps names of more than 255 bytes: a larger limit that
// one reports (smbnetfs: 4096) is not trusted, as its server refuses such a
// name and the client may then fail every call for a while.
constexpr long LONGEST_NAME = 255;

// The folder's name limit, asked once a run.
bool fits(std::string_view name, folder_state& folder) {
  if (folder.name_max == 0) {
    errno = 0;
    const long limit = pathconf(".", _PC_NAME_MAX);
    folder.name_max = limit > 0 ? std::min(limit, LONGEST_NAME) : -1;
  }
  return folder.name_max < 0 || name.size() <= static_cast<std::size_t>(folder.name_max);
}

// Tells the refusal, as the interpreter would, and hands it back.
ren_outcome refused(const char* message) {
  say(message);
  return {ren_result::failed, message};
}

} // namespace

int rename_noreplace(const char* from, const char* to) {
#if defined(__linux__) && defined(RENAME_NOREPLACE)
  if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
#elif defined(__APPLE__)
  if (renamex_np(from, to, RENAME_EXCL) == 0) return 0;
  if (errno != ENOTSUP && errno != EINVAL) return errno;
#else
  (void)from;
  (void)to;
#endif
  return NO_EXCLUSIVE_CALL;
}

ren_outcome ren(const command& c, folder_state& folder) {
  const std::string_view from = c.words[0], to = c.words[1];
  // A name over the limit is never handed over: fusefat then loses the file,
  // and fuse2fs corrupts the folder.
  if (!fits(to, folder)) {
    return refused(TOO_LONG);
  }
  // A name that the folder would not list is never given: the file would be
  // found under no name the run showed.
  if (!shows_name(to, folder)) {
    return refused(BAD_NAME);
  }
  std::string &from_text = folder.from_text, &to_text = folder.to_text;
  from_text.assign(from);
  to_text.assign(to);
  int error = rename_exclusive(from_text.c_str(), to_text.c_str(), folder);
  if (error == EEXIST && from != to) error = rename_case_only(from_text.c_str(), to_text.c_str(), folder);
  if (error == 0) {
    if (folder.hashed == learnt::yes) add_hashed(folder, to);
    return {ren_result::done};
  }
  if (error == UNSURE) return {ren_result::unknown};
  if (error > 0) return refused(ren_message(error));
  return {ren_result::failed};
}

} // namespace tagnix::platform
