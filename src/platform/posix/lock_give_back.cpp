// Giving the folder's lock back: the lock folder renamed back to the run's
// own name and removed with its holder, and the advisory lock let go.
#include <cerrno>
#include <string>

#include <sys/file.h>

#include "platform/lock_holder.h"
#include "platform/posix/folder_state.h"
#include "platform/posix/lock_steps.h"
#include "platform/posix/posix.h"

namespace tagnix::platform {

namespace lock_steps {

namespace {

// Moves the lock back to the run's own name, retrying where the share
// answers EIO: 0, or the errno that keeps it in place.
int move_back(folder_state& folder) {
  const std::string own = folder.own_lock.path();
  int error, tries = 0;
  while ((error = rename_if_free(LOCK_FOLDER, own.c_str())) == EIO && ++tries < EIO_TRIES) pause_tenths(1);
  // A rename that answered EIO but was made.
  if (error != 0 && !is_there(LOCK_FOLDER) && is_there(own.c_str())) error = 0;
  return error;
}

} // namespace

void give_back(folder_state& folder, bool at_end) {
  if (folder.lock_folder && folder.lock_in_place) {
    const signals_held signals;
    folder.own_holder.remove();
    const int error = folder.lock_folder.remove();
    if (error != 0 && error != ENOENT) say(not_removed_message(ren_message(error)).c_str());
    return;
  }
  if (folder.lock_folder) {
    const signals_held signals;
    const int error = move_back(folder);
    if (error == ENOENT && !is_there(LOCK_FOLDER)) {
      // A union's rename took it away with another run's lock: nothing of
      // this run's is left at the lock's name.
      folder.lock_folder.forget();
      folder.own_holder.forget();
      folder.own_lock.forget();
      return;
    }
    if (error != 0) {
      // It stays, named: kept for the next rename, or told at the end, when
      // the next run on this machine takes it over.
      if (!at_end) return;
      say(not_removed_message(ren_message(error)).c_str());
      folder.lock_folder.forget();
      folder.own_holder.forget();
      folder.own_lock.forget();
      return;
    }
    folder.lock_folder.forget();
  }
  if (folder.own_lock) {
    const std::string own = folder.own_lock.path();
    int error = folder.own_holder.remove();
    if (error == 0 || error == ENOENT) error = folder.own_lock.remove();
    if (error == ENOTEMPTY || error == EEXIST) error = remove_moved_in(own);
    folder.own_lock.forget();
    if (error != 0 && error != ENOENT) say(left_over_message(own, ren_message(error)).c_str());
  }
}

} // namespace lock_steps

void give_back_folder_lock(folder_state& folder) {
  lock_steps::give_back(folder, false);
  if (folder.advisory_held) flock(folder.lock_fd.get(), LOCK_UN);
  folder.advisory_held = false;
}

void close_folder(folder_state& folder) {
  lock_steps::give_back(folder, true);
  give_back_folder_lock(folder);
  folder.lock_fd.close_now();
}

} // namespace tagnix::platform
