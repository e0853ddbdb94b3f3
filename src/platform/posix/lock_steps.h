// The steps of the folder's lock that move a lock folder about: looks that
// do not trust a failed look, a rename that never replaces, and the taking
// away of a lock that its holder left.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/lock_holder.h"
#include "platform/posix/folder_state.h"

namespace tagnix::platform::lock_steps {

// smbnetfs answers a contested mkdir with EIO at times, and then every call
// for a few seconds: so many tries a tenth of a second apart.
inline constexpr int EIO_TRIES = 30;
// Tenths of a second a run waits before it says what it waits for.
inline constexpr int POLLS_BEFORE_TELLING = 10;

// While the program waits for the lock, the signals that end it work, also
// where a step holds them: nothing of a rename is under way then.
void pause_tenths(int tenths);

int make_folder(const char* path);

// Where a look fails, a name counts as there: nothing is put in its place.
bool is_there(const char* path);
bool is_folder_at(const char* path);

// Renames `from` to `to` while `to` is free: 0 or the errno.
int rename_if_free(const char* from, const char* to);

// Another's lock folder, or a file, stands at the lock's name.
bool is_taken(int error);

// The names in the folder `lock`, two at most; `is_folder` false where it is
// no folder.
std::vector<std::string> holders_in(const char* lock, bool& is_folder);

std::string in(const char* folder, const std::string& name);

// A lock left on this machine by a process that is gone (`name` in it, read
// as `held`), or by this run earlier, taken away under the advisory lock,
// which every run of this machine takes first: 0 taken away, -1 not such a
// lock, or the errno that keeps it (told once).
int take_over(folder_state& folder, const std::string& name, const std::optional<lock_holder>& held);

// A lock folder that names no holder: empty, it is an earlier version's,
// taken away once it has stayed so (0). With something else in it, a file,
// or where it cannot be taken away (`polls` then below 0), the run waits,
// and says how a person removes it.
int take_over_empty(folder_state& folder, int& polls);

// Where the lock folder's listing shows another run's holder beside this
// run's, or none: this run's holder goes from it, and the lock with it where
// nothing else is left in it; the lock is not this run's then.
void step_aside(folder_state& folder);

// Removes the run's own folder `own`, where a union's rename left another
// run's holder in it: 0 or the errno.
int remove_moved_in(const std::string& own);

// Gives the lock folder back where this run holds it (lock_give_back.cpp);
// at the end, what cannot be given back is told.
void give_back(folder_state& folder, bool at_end);

// Takes away the folders of the run's own kind (a lock's, a taken-away
// lock's, a trial folder) that a process of this machine left when it was
// ended by SIGKILL or a crash, as their holder or, empty, their own name
// tells, and those left long ago by any run: once a run and folder. Where
// the removal of a trial folder is refused, the folder gets no more of them.
void clear_left_by_gone(folder_state& folder);

// A name of a folder of a run's own kind, which a run may leave behind.
bool is_own_leftover(std::string_view name);

// The type of the mount that the current folder is on, as Linux names it
// (fuse.rclone), or empty.
std::string mount_type();

} // namespace tagnix::platform::lock_steps
