// Whether the current folder lists a name that ends in a blank or a dot as it
// was made. A Windows-style share stores such a name but lists it only under
// a short name of its own (`plain.` as `P6006J~B`), so that no listing, the
// program's lookup and undo among them, finds the file by it again.
#include <cerrno>
#include <string>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/folder_state.h"
#include "platform/posix/owned.h"
#include "platform/posix/posix.h"

namespace tagnix::platform {

namespace {

bool listed(const std::string& name) {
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
// rmdir are done when they return. Where it cannot be made, the rename
// itself says why.
bool try_shown(char last) {
  const signals_held signals;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = ".tagnix-" + std::to_string(getpid()) + "-" + std::to_string(attempt) + ".try" + last;
    if (mkdir(name.c_str(), 0700) != 0) {
      if (errno == EEXIST) continue;
      return true;
    }
    const bool shown = listed(name);
    rmdir(name.c_str());
    return shown;
  }
  return true;
}

} // namespace

bool shows_name(std::string_view name, folder_state& folder) {
  if (name.empty() || (name.back() != ' ' && name.back() != '.')) return true;
  learnt& known = name.back() == ' ' ? folder.shows_final_blank : folder.shows_final_dot;
  if (known == learnt::unknown) known = try_shown(name.back()) ? learnt::yes : learnt::no;
  return known == learnt::yes;
}

} // namespace tagnix::platform
