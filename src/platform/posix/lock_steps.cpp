// The folder lock's steps that move a lock folder about (lock_steps.h).

#include "platform/posix/lock_steps.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#ifdef __linux__
#include <sys/sysmacros.h> // major, minor
#endif
#include <unistd.h>

#include "platform/posix/made_names.h"
#include "platform/posix/owned.h"
#include "platform/posix/posix.h"
#include "platform/posix/this_run.h"

namespace tagnix::platform::lock_steps {

namespace {

// An earlier tagnix made the lock folder empty and named its holder in it
// within milliseconds: a lock folder empty this long was left by one that
// ended in between.
constexpr int POLLS_BEFORE_EMPTY_IS_LEFT = 20;

// Takes the lock folder out of the way to a name of the run's own, and
// removes it with `holder` in it: 0, or the errno that kept the lock in place
// (-1: it was not the lock judged, and went back). What stays of it is told.
int take_away(const std::string& holder) {
  made_name gone;
  int error;
  {
    const signals_held signals;
    error = gone.make_own(made_kind::folder, "tagnix", own_name_mark(this_run()) + ".gone",
                          [](const char* path) { return rename_if_free(LOCK_FOLDER, path); });
  }
  if (error != 0) return error;
  const std::string path = gone.path();
  bool is_folder = false;
  if (holders_in(path.c_str(), is_folder) !=
      (holder.empty() ? std::vector<std::string>{} : std::vector<std::string>{holder})) {
    // Another run's, which a stale listing did not show, or an earlier
    // version's that named itself meanwhile.
    if (rename_if_free(path.c_str(), LOCK_FOLDER) == 0) gone.forget();
    return -1;
  }
  int left = holder.empty() || rmdir(in(path.c_str(), holder).c_str()) == 0 ? 0 : errno;
  if (left == 0) left = gone.remove();
  gone.forget();
  // A holder that is a file, or more than a holder: none of it a run made.
  const char* why = left == ENOTDIR || left == ENOTEMPTY ? "It holds what no tagnix made." : ren_message(left);
  if (left != 0 && left != ENOENT) say(left_over_message(path, why).c_str());
  return 0;
}

bool is_trial(std::string_view name) { return name.size() > 5 && name.substr(name.size() - 5, 4) == ".try"; }

} // namespace

bool is_own_leftover(std::string_view name) {
  return name.starts_with(".tagnix-") && (name.ends_with(".lock") || name.ends_with(".gone") || is_trial(name));
}

namespace {

// A folder of the run's own kind is empty for milliseconds, and a trial
// folder stays no longer than that: one that has stayed so for a day was
// left by a run that ended, of whichever machine (one of another machine
// cannot be asked whether it runs). A day, not less: a share's server and
// this machine may disagree on the time by hours (a clock kept in local
// time).
constexpr std::time_t LEFT_AFTER_SECONDS = 24 * 60 * 60;

bool aged(const char* path) {
  struct stat st;
  const std::time_t now = std::time(nullptr);
  return fstatat(AT_FDCWD, path, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode) && st.st_mtime <= now &&
         now - st.st_mtime > LEFT_AFTER_SECONDS;
}

} // namespace

void pause_tenths(int tenths) {
  const signals_let_through ending;
  const timespec pause{tenths / 10, (tenths % 10) * 100'000'000L};
  nanosleep(&pause, nullptr);
}

int make_folder(const char* path) { return mkdir(path, 0755) == 0 ? 0 : errno; }

bool is_there(const char* path) {
  struct stat st;
  return fstatat(AT_FDCWD, path, &st, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT;
}

bool is_folder_at(const char* path) {
  struct stat st;
  return fstatat(AT_FDCWD, path, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
}

// Renames `from` to `to` while `to` is free. A rename that may replace does
// so onto a folder only where it is empty, as no lock folder of this
// version is; the look before spares an earlier version's.
int rename_if_free(const char* from, const char* to) {
  if (is_there(to)) return EEXIST;
  const int error = rename_noreplace(from, to);
  if (error != NO_EXCLUSIVE_CALL) return error;
  return renameat(AT_FDCWD, from, AT_FDCWD, to) == 0 ? 0 : errno;
}

bool is_taken(int error) { return error == EEXIST || error == ENOTEMPTY || error == ENOTDIR || error == EISDIR; }

std::vector<std::string> holders_in(const char* lock, bool& is_folder) {
  std::vector<std::string> names;
  const owned_dir d(opendir(lock));
  is_folder = static_cast<bool>(d);
  if (!d) return names;
  while (const dirent* e = readdir(d.get())) {
    const std::string_view n = e->d_name;
    if (n != "." && n != "..") names.emplace_back(n);
    if (names.size() == 2) break;
  }
  return names;
}

std::string in(const char* folder, const std::string& name) { return std::string(folder) + "/" + name; }

int take_over(folder_state& folder, const std::string& name, const std::optional<lock_holder>& held) {
  if (!folder.advisory_held || !held) return -1;
  const bool own_earlier = is_self(*held, this_run());
  if (!own_earlier && !left_by_gone_process(*held, this_run(), running_start(held->pid))) return -1;
  const int error = take_away(name);
  if (error > 0 && !folder.told_stuck) {
    say(stuck_message(*held, ren_message(error)).c_str());
    folder.told_stuck = true;
  }
  if (error == 0 && !own_earlier) say(taken_over_message(*held).c_str());
  return error;
}

int take_over_empty(folder_state& folder, int& polls) {
  if (!folder.advisory_held || polls < 0 || ++polls < POLLS_BEFORE_EMPTY_IS_LEFT) return -1;
  const int error = take_away({});
  polls = error > 0 ? -POLLS_BEFORE_TELLING : 0;
  if (error == 0) say(TOOK_OVER_EMPTY);
  return error == 0 ? 0 : -1;
}
void clear_left_by_gone(folder_state& folder) {
  if (folder.cleared) return;
  folder.cleared = true;
  if (folder.leftovers == learnt::no) return;
  std::vector<std::string> left;
  {
    const owned_dir d(opendir("."));
    if (!d) return;
    while (const dirent* e = readdir(d.get())) {
      const std::string_view n = e->d_name;
      if (is_own_leftover(n)) left.emplace_back(n);
    }
  }
  for (const std::string& name : left) {
    bool is_folder = false;
    const std::vector<std::string> holders = holders_in(name.c_str(), is_folder);
    if (!is_folder || holders.size() > 1) continue;
    // An empty one by its own name, which an earlier version's does not tell.
    const std::optional<lock_holder> held = holders.empty() ? read_own_name(name, this_run()) : read_holder(holders[0]);
    const bool gone = held && left_by_gone_process(*held, this_run(), running_start(held->pid));
    if (!gone && !(aged(name.c_str()) && (holders.empty() || (held && is_trial(name))))) continue;
    int error = holders.empty() || rmdir(in(name.c_str(), holders[0]).c_str()) == 0 ? 0 : errno;
    if (error == 0 && rmdir(name.c_str()) != 0) error = errno;
    // Another run took it meanwhile, or put something in it.
    if (is_trial(name) && error != 0 && error != ENOENT && error != ENOTEMPTY) folder.trial_stays = true;
  }
}

std::string mount_type() {
#ifdef __linux__
  struct stat here;
  if (stat(".", &here) != 0) return {};
  const std::string device = std::to_string(major(here.st_dev)) + ":" + std::to_string(minor(here.st_dev));
  std::FILE* mounts = std::fopen("/proc/self/mountinfo", "re");
  if (!mounts) return {};
  std::string type;
  char line[4096];
  // ID PARENT MAJOR:MINOR ROOT POINT OPTIONS [TAGS...] - TYPE SOURCE ...
  while (type.empty() && std::fgets(line, sizeof line, mounts)) {
    const std::string_view l = line;
    std::size_t at = l.find(' ');
    at = at == std::string_view::npos ? at : l.find(' ', at + 1);
    if (at == std::string_view::npos || l.substr(at + 1, device.size() + 1) != device + " ") continue;
    const std::size_t at_type = l.find(" - ");
    if (at_type == std::string_view::npos) continue;
    const std::string_view rest = l.substr(at_type + 3);
    type = rest.substr(0, rest.find(' '));
  }
  std::fclose(mounts);
  return type;
#else
  return {};
#endif
}

// A union of branches (mergerfs) shows another run's lock beside this one's,
// each on branches of its own. Renamed away, the lock would take every
// branch's copy along, the other run's holder too, and leave that run going
// on with no lock: only this run's holder goes, and then the copies of the
// lock that it leaves empty (a union's rmdir takes those and keeps the
// others).
void step_aside(folder_state& folder) {
  const signals_held signals;
  if (rmdir(in(LOCK_FOLDER, folder.holder).c_str()) == 0) rmdir(LOCK_FOLDER);
  folder.lock_folder.forget();
  // Where the rename reported a success that left the own folder in place.
  const int error = folder.own_holder.remove();
  if (error == 0 || error == ENOENT) folder.own_lock.remove();
  folder.own_holder.forget();
  folder.own_lock.forget();
}

// A union's rename of the lock back to this run's own name took along the
// holder of a run that had put its lock beside it: that holder, an empty
// folder, goes with the own folder.
int remove_moved_in(const std::string& own) {
  for (int round = 0; round < 4; ++round) {
    bool is_folder = false;
    for (const std::string& name : holders_in(own.c_str(), is_folder)) rmdir(in(own.c_str(), name).c_str());
    if (rmdir(own.c_str()) == 0) return 0;
    if (errno != ENOTEMPTY && errno != EEXIST) return errno;
  }
  return ENOTEMPTY;
}

} // namespace tagnix::platform::lock_steps
