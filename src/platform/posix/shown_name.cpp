// Whether the current folder lists a name that ends in a blank or a dot as it
// was made. A Windows-style share stores such a name but lists it only under
// a short name of its own (`plain.` as `P6006J~B`), so that no listing, the
// program's lookup and undo among them, finds the file by it again.
#include <cerrno>
#include <string>
#include <string_view>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/folder_state.h"
#include "platform/posix/made_names.h"
#include "platform/posix/owned.h"
#include "platform/posix/posix.h"
#include "platform/posix/this_run.h"

namespace tagnix::platform {

namespace {

bool listed(std::string_view name) {
  const owned_dir d(opendir("."));
  if (!d) return false;
  while (const dirent* e = readdir(d.get()))
    if (name == e->d_name) return true;
  return false;
}

// Tried on a folder of the run's own that ends the same way, made exclusive
// by mkdir, looked for in a listing of the folder and removed. A folder, not
// a file: a remote mount without a cache (rclone) uploads a new file after
// its close, so that a file removed at once comes back, while a mkdir and an
// rmdir are done when they return. Its name names its run from the instant
// the one mkdir makes it, so that the next run of this machine takes it away
// where this one is ended before it can. Where it cannot be made, where the
// folder would keep it, or where a trial folder could not be removed there
// (so that each trial would leave one more), the rename itself says why.
bool try_shown(char last, folder_state& folder) {
  if (keeps_what_is_made(folder) || folder.trial_stays) return true;
  const signals_held signals;
  made_name trial;
  const std::string suffix = own_name_mark(this_run()) + ".try" + last;
  if (trial.make_own(made_kind::folder, "tagnix", suffix,
                     [](const char* path) { return mkdir(path, 0700) == 0 ? 0 : errno; }) != 0)
    return true;
  const bool shown = listed(trial.path());
  const int error = trial.remove();
  if (error != 0 && error != ENOENT) folder.trial_stays = true;
  return shown;
}

} // namespace

bool shows_final(char last, folder_state& folder) {
  learnt& known = last == ' ' ? folder.shows_final_blank : folder.shows_final_dot;
  if (known == learnt::unknown) known = try_shown(last, folder) ? learnt::yes : learnt::no;
  return known == learnt::yes;
}

} // namespace tagnix::platform
