// The folder's lock for renames by the check: an advisory lock on the folder,
// which leaves nothing behind, for runs on this machine, and a lock folder,
// which the file system (a share's server) decides, for runs on every
// machine. The lock folder is never empty: a run makes a folder of its own
// with its holder in it, and renames it to the lock's name, which fails
// while another run's lock is there; it gives it back by renaming it away
// again before it removes it. A run ended at any point leaves either a folder
// of its own or a lock that names it. Held from the first such rename to the
// program's next wait for a person.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dir_match.h"
#include "platform/lock_holder.h"
#include "platform/posix/folder_state.h"
#include "platform/posix/lock_steps.h"
#include "platform/posix/made_names.h"
#include "platform/posix/owned.h"
#include "platform/posix/posix.h"
#include "platform/posix/this_run.h"

namespace tagnix::platform {
namespace {

using namespace lock_steps;

bool wait_for_advisory_lock(folder_state& folder) {
  if (!folder.lock_fd) folder.lock_fd = owned_fd(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder.lock_fd) return false;
  for (int polls = 0; polls < POLLS_BEFORE_TELLING; ++polls) {
    if (flock(folder.lock_fd.get(), LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK) return false;
    pause_tenths(1);
  }
  say(WAITING_FOR_ADVISORY);
  const signals_let_through ending;
  int r;
  while ((r = flock(folder.lock_fd.get(), LOCK_EX)) != 0 && errno == EINTR) {
  }
  return r == 0;
}

// The run's own folder with its holder in it, ready to become the lock.
int make_own(folder_state& folder) {
  if (folder.own_lock) return 0;
  const signals_held signals; // never made unknown to the handler
  // Named by its run in its own name too: a run killed before its holder is
  // made leaves a folder that the next run can judge.
  const std::string suffix = own_name_mark(this_run()) + ".lock";
  const int error = folder.own_lock.make_own(made_kind::folder, "tagnix", suffix, [](const char* path) {
    const int e = make_folder(path);
    // An EIO mkdir may have made it: the next try then goes to the next name.
    if (e == EIO) rmdir(path);
    return e;
  });
  if (error != 0) return error;
  folder.holder = this_run_now();
  const int named =
      folder.own_holder.make_at(made_kind::folder, in(folder.own_lock.path(), folder.holder), [](const char* path) {
        const int e = make_folder(path);
        return e == EIO && is_folder_at(path) ? 0 : e;
      });
  if (named != 0) folder.own_lock.remove();
  return named;
}

// The own folder becomes the lock: on every way out, it is renamed back to
// the own name, and that goes after the holder in it.
int put_in_place(folder_state& folder) {
  const signals_held signals;
  const std::string own = folder.own_lock.path();
  return folder.lock_folder.make_at(
      made_kind::moved, LOCK_FOLDER, [&own](const char* lock) { return rename_if_free(own.c_str(), lock); },
      own.c_str());
}

// Where a folder's rename loses what is in it (fusefat, a local volume, where
// the advisory lock keeps every other run out): the lock folder made in
// place, and its holder in it after.
int make_in_place(folder_state& folder) {
  const signals_held signals;
  if (const int error = folder.lock_folder.make_at(made_kind::folder, LOCK_FOLDER, make_folder)) return error;
  folder.holder = this_run_now();
  // Unnamed, the lock only makes a waiting run's message vaguer.
  folder.own_holder.make_at(made_kind::folder, in(LOCK_FOLDER, folder.holder), make_folder);
  return 0;
}

// The own folder's holder went in the rename: the lock, empty, goes, and
// the lock is made in place from now on.
void lost_in_rename(folder_state& folder) {
  const signals_held signals;
  if (rmdir(LOCK_FOLDER) == 0) folder.lock_folder.forget();
  folder.own_holder.forget();
  folder.own_lock.remove();
  folder.lock_in_place = true;
}

// The lock folder was made this run's by a call that reported a failure.
void adopt(folder_state& folder) {
  const signals_held signals;
  const std::string own = folder.own_lock.path();
  folder.lock_folder.make_at(
      made_kind::moved, LOCK_FOLDER, [](const char*) { return 0; }, own.c_str());
}

// No lock folder can be made for want of space, which the rename itself does
// not need: the renames go on under the advisory lock alone.
bool goes_on_unmade(folder_state& folder, int error) {
  if ((error != ENOSPC && error != EDQUOT) || is_there(LOCK_FOLDER)) return false;
  if (!folder.told_unmade) say(unmade_message(ren_message(error)).c_str());
  folder.told_unmade = true;
  return true;
}

// Whether the lock folder holds this run's holder alone: in ASCII letters of
// either case, as lowntfs-3g -o ignore_case lists every name in lower case.
bool is_own(const std::vector<std::string>& names, const folder_state& folder) {
  return names.size() == 1 && equal_folded(names[0], folder.holder);
}

// 0 held, 0 with nothing held where the folder cannot have a lock folder, or
// the errno that refuses the rename; EWOULDBLOCK where `wait` is off and
// another holds it.
int make_lock_folder(folder_state& folder, bool wait) {
  int eio = 0, polls = 0, empty_polls = 0;
  unsigned seed = static_cast<unsigned>(getpid()) ^ static_cast<unsigned>(std::time(nullptr));
  for (;;) {
    int error = folder.lock_in_place ? make_in_place(folder) : make_own(folder);
    if (error == 0 && !folder.lock_in_place) error = put_in_place(folder);
    bool is_folder = false;
    const std::vector<std::string> names = holders_in(LOCK_FOLDER, is_folder);
    if (error == 0) {
      if (is_own(names, folder)) return 0;
      if (names.empty() && folder.lock_in_place) return 0;
      if (names.empty() && is_folder && !folder.lock_in_place) {
        lost_in_rename(folder);
        if (folder.lock_folder) return 0;
        continue;
      }
      // Another run's lock beside this one (a union of branches), or none
      // where this run's went: it steps aside, and tries again after a
      // pause of its own.
      step_aside(folder);
      if (!wait) return EWOULDBLOCK;
      pause_tenths(1 + static_cast<int>(rand_r(&seed) % 5));
      std::string other;
      for (const std::string& n : names)
        if (!equal_folded(n, folder.holder)) other = n;
      if (++polls == POLLS_BEFORE_TELLING) say(waiting_message(read_holder(other), this_run()).c_str());
      continue;
    }
    if (!wait) return is_taken(error) ? EWOULDBLOCK : error;
    if (error == EIO && ++eio < EIO_TRIES) {
      pause_tenths(1);
      continue;
    }
    // A file system without folders: the advisory lock is all there is.
    if (error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP || error == ENAMETOOLONG) {
      folder.no_lock_folder = true;
      return 0;
    }
    if (goes_on_unmade(folder, error)) return 0;
    if (!is_taken(error) && !(error == ENOSPC || error == EDQUOT || error == EIO)) return error;
    if (!is_taken(error) && !is_there(LOCK_FOLDER)) return error;
    eio = 0;
    // A rename that reported a failure but was made.
    if (is_own(names, folder) && folder.own_lock) {
      adopt(folder);
      return 0;
    }
    const std::string name = names.empty() ? std::string() : names[0];
    const std::optional<lock_holder> held = names.size() == 1 ? read_holder(name) : std::nullopt;
    const int taken = names.empty() && is_folder ? take_over_empty(folder, empty_polls) : take_over(folder, name, held);
    if (taken == 0) continue;
    if (taken > 0) return taken;
    if ((!(names.empty() && is_folder) || empty_polls < 0) && ++polls == POLLS_BEFORE_TELLING)
      say(waiting_message(held, this_run()).c_str());
    pause_tenths(1);
  }
}

// Held whole already: so it is for every rename after the first until a wait.
bool held_whole(const folder_state& folder) {
  return folder.advisory_held && folder.cleared && (folder.lock_folder || folder.no_lock_folder);
}

} // namespace

bool keeps_what_is_made(folder_state& folder) {
  if (folder.removal == learnt::unknown) {
    if (!folder.lock_fd) folder.lock_fd = owned_fd(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    folder.removal = removal_forbidden(folder.lock_fd.get()) ? learnt::no : learnt::yes;
  }
  return folder.removal == learnt::no;
}

int take_folder_lock(folder_state& folder, bool wait) {
  if (held_whole(folder)) return 0;
  if (!folder.advisory_held) folder.advisory_held = wait_for_advisory_lock(folder);
  if (folder.advisory_held) clear_left_by_gone(folder);
  if (folder.lock_folder || folder.no_lock_folder) return 0;
  // A folder that lets no entry be removed would keep the lock folder; its
  // renames fail anyway.
  if (keeps_what_is_made(folder)) {
    folder.no_lock_folder = true;
    return 0;
  }
  if (!folder.asked_mount) {
    folder.asked_mount = true;
    const std::string type = mount_type();
    // rclone's mkdir of a folder that the server holds succeeds, and its
    // rename replaces: no lock keeps out another mount.
    if (type == "fuse.rclone") say(MOUNTS_NOT_KEPT_OUT);
    folder.lock_in_place = type == "fuse.fusefat";
  }
  return make_lock_folder(folder, wait);
}

void folder::before_ren() {
  folder_state& state = state_of(*this);
  // A refusal is the rename's to tell, which takes the lock again.
  if (state.way == rename_way::check || state.way == rename_way::no_exclusive) take_folder_lock(state);
  if (state.way == rename_way::unknown && !held_whole(state)) take_folder_lock(state, false);
}

} // namespace tagnix::platform
