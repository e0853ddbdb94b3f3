// Whether the current folder lists a name that ends in a blank or a dot as it
// was made. A Windows-style share stores such a name but lists it only under
// a short name of its own (`plain.` as `P6006J~B`), so that no listing, the
// program's lookup and undo among them, finds the file by it again.
#include <cerrno>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include "folder_names.h"
#include "posix.h"

namespace tagnix::platform {

namespace {

bool listed(const std::string& name) {
  DIR* d = opendir(".");
  if (!d) return false;
  bool found = false;
  while (const dirent* e = readdir(d))
    if (name == e->d_name) {
      found = true;
      break;
    }
  closedir(d);
  return found;
}

// Tried on a file of the run's own that ends the same way, made exclusive,
// looked for in a listing of the folder and removed. A folder where it cannot
// be made says so to the rename itself.
bool try_shown(char last) {
  const signals_held signals;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = ".tagnix-" + std::to_string(getpid()) + "-" + std::to_string(attempt) + ".try" + last;
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return true;
    close(fd);
    const bool shown = listed(name);
    unlinkat(AT_FDCWD, name.c_str(), 0);
    return shown;
  }
  return true;
}

} // namespace

bool shows_name(std::string_view name, folder_names& folder) {
  if (name.empty() || (name.back() != ' ' && name.back() != '.')) return true;
  learnt& known = name.back() == ' ' ? folder.shows_final_blank : folder.shows_final_dot;
  if (known == learnt::unknown) known = try_shown(name.back()) ? learnt::yes : learnt::no;
  return known == learnt::yes;
}

} // namespace tagnix::platform
