// The folder's lock for renames by the check: who holds it, as the name of
// the one folder inside the lock folder tells (a folder, so that the lock
// needs nothing but rmdir to go), whether a run may take over a lock that its
// holder left, and what a waiting run says. Pure.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tagnix::platform {

inline constexpr const char* LOCK_FOLDER = ".tagnix.lock";

struct lock_holder {
  std::string machine{};                // the host name
  std::string boot{};                   // the machine's boot id, empty where it has none
  std::string pid_namespace{};          // the inode number of the holder's PID namespace, empty unknown
  long long pid = 0;                    // the holding process
  unsigned long long process_start = 0; // when that process started, in the machine's clock ticks; 0 unknown
  std::string since{};                  // when the lock was taken, UTC, as 20261225T231005Z
};

// The name that names the holder, and the holder a name names (none when it
// names no machine and process, or a machine by a byte outside printable
// ASCII). Names hold no character that a Windows share refuses. A field
// that does not read as written (a time that is no time, a boot id or a
// namespace that is no number) is left empty, so that no byte of it is shown.
std::string holder_name(const lock_holder& holder);
std::optional<lock_holder> read_holder(std::string_view name);

// A folder of the run's own kind (`.tagnix-PID-N` and then `.lock`, `.gone`,
// or `.try` and a last character) names its run from the instant it is made,
// empty too, by what comes between: `-START-MARK`, the process start and a
// digest of the machine, boot and PID namespace, in few bytes, which only a
// run of the same machine, boot and namespace matches. own_name_mark gives
// it; read_own_name reads the run that `name` names, taken as being on
// `self`'s machine, or none where it names no run of `self`'s machine (an
// earlier version's name names none).
std::string own_name_mark(const lock_holder& run);
std::optional<lock_holder> read_own_name(std::string_view name, const lock_holder& self);

// Whether `held` is on this run's machine (`self`) in its present boot and
// in the same PID namespace, so that its process id means the same process:
// a holder from another namespace, or one that does not name its own, counts
// as another machine's.
bool same_machine(const lock_holder& held, const lock_holder& self);

// Whether `held` is this very run.
bool is_self(const lock_holder& held, const lock_holder& self);

// Whether the lock of `held` was left by a process that is gone, for sure:
// only on this machine, where `running_start` is the start of the process
// that has its id now (0 unknown), or none when no process has it. That
// process may be this run itself, its id that of a holder gone before it.
bool left_by_gone_process(const lock_holder& held, const lock_holder& self,
                          std::optional<unsigned long long> running_start);

// What a run says once it has waited for the lock for a while, and when it
// takes over a lock left by a process that is gone.
std::string waiting_message(const std::optional<lock_holder>& held, const lock_holder& self);
std::string taken_over_message(const lock_holder& held);

// What a run says while it waits for the advisory lock of another run on
// this machine.
inline constexpr const char* WAITING_FOR_ADVISORY = "Waiting for another program that holds the folder's lock.";

// What a run says when its lock folder stays: the opening, then why and BY_HAND.
std::string not_removed_message(std::string_view why);

// What a run says when a lock that `held` left on this machine, whose
// process is gone, cannot be moved out of the way (`why`: the system's
// message), and when the folder `name` that held a lock taken away stays.
std::string stuck_message(const lock_holder& held, std::string_view why);
std::string left_over_message(std::string_view name, std::string_view why);

// What a run says when it takes away a lock folder that has stayed empty: an
// earlier version made the folder before it named its holder in it.
inline constexpr const char* TOOK_OVER_EMPTY =
    "Took over the folder's lock .tagnix.lock, which was empty: an earlier tagnix that ended left it.";

// What a run says once when the lock folder cannot be made (`why`), and the
// renames go on with this machine's advisory lock alone.
std::string unmade_message(std::string_view why);

// What a run says once on a mount that lets a second mount of the same
// folder make the lock folder again and replace it (rclone).
inline constexpr const char* MOUNTS_NOT_KEPT_OUT =
    "The folder's lock .tagnix.lock cannot keep out a run through another rclone mount of this folder: "
    "such a run at the same time can replace a file.";

// Whether `line` (without its line break) is one of the messages above: a
// run may say one between a ren line and the rename's outcome.
bool is_lock_message(std::string_view line);

} // namespace tagnix::platform
