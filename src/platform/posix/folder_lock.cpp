// The folder's lock for renames by the check: an advisory lock on the folder,
// which leaves nothing behind, for runs on this machine, and a lock folder
// made with mkdir, which the file system (a share's server) decides, for runs
// on every machine. Held from the first such rename to the program's next
// wait for a person.
#include <cerrno>
#include <csignal>
#include <ctime>
#include <optional>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/lock_holder.h"
#include "platform/posix/folder_state.h"
#include "platform/posix/made_names.h"
#include "platform/posix/owned.h"
#include "platform/posix/posix.h"

namespace tagnix::platform {

namespace {

// smbnetfs answers a contested mkdir with EIO at times, and then every call
// for a few seconds: so many tries a tenth of a second apart.
constexpr int EIO_TRIES = 30;
// Tenths of a second a run waits before it says what it waits for.
constexpr int POLLS_BEFORE_TELLING = 10;

// While the program waits for the lock, the signals that end it work, also
// where a step holds them: nothing of a rename is under way then.
void pause_a_tenth() {
  const signals_let_through ending;
  const timespec tenth{0, 100'000'000};
  nanosleep(&tenth, nullptr);
}

int make_folder(const char* path) { return mkdir(path, 0755) == 0 ? 0 : errno; }

std::string text_of(const char* path) {
  std::string text;
  const owned_fd fd(open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
  if (!fd) return text;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fd.get(), buffer, sizeof buffer)) > 0 && text.size() < 65536)
    text.append(buffer, static_cast<std::size_t>(n));
  return text;
}

// When process `pid` started, in clock ticks since the boot (Linux); 0 unknown.
unsigned long long process_start(long long pid) {
  const std::string stat = text_of(("/proc/" + std::to_string(pid) + "/stat").c_str());
  std::size_t at = stat.rfind(')');
  // The 22nd field, the 20th after the name.
  for (int field = 0; at != std::string::npos && field < 20; ++field) at = stat.find(' ', at + 1);
  return at == std::string::npos ? 0 : std::strtoull(stat.c_str() + at + 1, nullptr, 10);
}

std::optional<unsigned long long> running_start(long long pid) {
  if (kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) return std::nullopt;
  return process_start(pid);
}

const lock_holder& this_run() {
  static const lock_holder self = [] {
    lock_holder h;
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) == 0) h.machine = host;
    if (h.machine.empty()) h.machine = "localhost";
    // Another run reads a holder named by printable ASCII alone.
    for (char& c : h.machine)
      if (c <= ' ' || c >= '\x7f') c = '_';
    h.boot = text_of("/proc/sys/kernel/random/boot_id");
    while (!h.boot.empty() && (h.boot.back() == '\n' || h.boot.back() == ' ')) h.boot.pop_back();
    // Where runs share a machine but not a PID namespace (containers), a
    // process id means a different process in each.
    struct stat ns;
    if (stat("/proc/self/ns/pid", &ns) == 0) h.pid_namespace = std::to_string(ns.st_ino);
    h.pid = getpid();
    h.process_start = process_start(h.pid);
    return h;
  }();
  return self;
}

// The name of the first entry of the lock folder, or empty.
std::string holder_in_lock() {
  const owned_dir d(opendir(LOCK_FOLDER));
  if (!d) return {};
  while (const dirent* e = readdir(d.get())) {
    const std::string_view n = e->d_name;
    if (n != "." && n != "..") return std::string(n);
  }
  return {};
}

std::string in_lock(const std::string& name) { return std::string(LOCK_FOLDER) + "/" + name; }

// A holder left unnamed only makes a waiting run's message vaguer.
void name_the_holder(folder_state& folder) {
  lock_holder self = this_run();
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  char since[32] = {};
  if (gmtime_r(&now, &utc)) std::strftime(since, sizeof since, "%Y%m%dT%H%M%SZ", &utc);
  self.since = since;
  const std::string path = in_lock(holder_name(self));
  const signals_held signals; // the holder is never made unknown to the handler
  folder.holder.make_at(made_kind::folder, path, make_folder);
}

bool wait_for_advisory_lock(folder_state& folder) {
  if (!folder.lock_fd) folder.lock_fd = owned_fd(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder.lock_fd) return false;
  for (int polls = 0; polls < POLLS_BEFORE_TELLING; ++polls) {
    if (flock(folder.lock_fd.get(), LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK) return false;
    pause_a_tenth();
  }
  say(WAITING_FOR_ADVISORY);
  const signals_let_through ending;
  int r;
  while ((r = flock(folder.lock_fd.get(), LOCK_EX)) != 0 && errno == EINTR) {
  }
  return r == 0;
}

// A lock left on this machine by a process that is gone, taken away under the
// advisory lock, which every run of this machine takes first.
bool take_over(folder_state& folder, const std::string& name, const std::optional<lock_holder>& held) {
  if (!folder.advisory_held || !held || !left_by_gone_process(*held, this_run(), running_start(held->pid)))
    return false;
  if (rmdir(in_lock(name).c_str()) != 0 || rmdir(LOCK_FOLDER) != 0) return false;
  say(taken_over_message(*held).c_str());
  return true;
}

int make_lock_folder(folder_state& folder) {
  int eio = 0, polls = 0;
  for (;;) {
    int error = 0;
    {
      const signals_held signals; // the lock folder is never made unknown to the handler
      error = folder.lock_folder.make_at(made_kind::folder, LOCK_FOLDER, make_folder);
    }
    if (error == 0) {
      name_the_holder(folder);
      return 0;
    }
    if (error == EIO && ++eio < EIO_TRIES) {
      pause_a_tenth();
      continue;
    }
    // A file system without folders: the advisory lock is all there is.
    if (error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP || error == ENAMETOOLONG) {
      folder.no_lock_folder = true;
      return 0;
    }
    if (error != EEXIST) return error;
    eio = 0;
    const std::string name = holder_in_lock();
    const std::optional<lock_holder> held = read_holder(name);
    if (take_over(folder, name, held)) continue;
    if (++polls == POLLS_BEFORE_TELLING) say(waiting_message(held, this_run()).c_str());
    pause_a_tenth();
  }
}

} // namespace

bool keeps_what_is_made(folder_state& folder) {
  if (folder.removal == learnt::unknown) {
    if (!folder.lock_fd) folder.lock_fd = owned_fd(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    folder.removal = removal_forbidden(folder.lock_fd.get()) ? learnt::no : learnt::yes;
  }
  return folder.removal == learnt::no;
}

int take_folder_lock(folder_state& folder) {
  if (!folder.advisory_held) folder.advisory_held = wait_for_advisory_lock(folder);
  if (folder.lock_folder || folder.no_lock_folder) return 0;
  // A folder that lets no entry be removed would keep the lock folder; its
  // renames fail anyway.
  if (keeps_what_is_made(folder)) {
    folder.no_lock_folder = true;
    return 0;
  }
  return make_lock_folder(folder);
}

void give_back_folder_lock(folder_state& folder) {
  if (folder.lock_folder) {
    folder.holder.remove();
    int r, tries = 0;
    while ((r = rmdir(LOCK_FOLDER)) != 0 && errno == EIO && ++tries < EIO_TRIES) pause_a_tenth();
    const int error = r == 0 ? 0 : errno;
    // Gone, or left and told: no longer the handler's to take away.
    folder.lock_folder.forget();
    if (error != 0 && error != ENOENT) {
      say(not_removed_message(ren_message(error)).c_str());
      folder.no_lock_folder = true;
    }
  }
  if (folder.advisory_held) flock(folder.lock_fd.get(), LOCK_UN);
  folder.advisory_held = false;
}

void close_folder(folder_state& folder) {
  give_back_folder_lock(folder);
  folder.lock_fd.close_now();
}

} // namespace tagnix::platform
