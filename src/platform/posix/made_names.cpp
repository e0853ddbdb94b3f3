// The registry of the names the run made, its one handler of the signals
// that end the program, and its one look at whether a folder lets them go.
// The handler may run between any two instructions of the rest: it reads
// only fixed slots, each put on the registry by one store once its names are
// written, and calls only what a signal handler may.
#include <atomic>
#include <cassert>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef __linux__
#include <linux/fs.h>
#include <sys/ioctl.h>
#endif

#include "platform/posix/made_names.h"

namespace tagnix::platform {

namespace {

constexpr int ENDING[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

sigset_t ending_signals() {
  sigset_t ending;
  sigemptyset(&ending);
  for (const int s : ENDING) sigaddset(&ending, s);
  return ending;
}

// How many signals_held are alive, for a name's making to check; 0 while a
// wait lets the signals through.
int held = 0;

// A run has a few names at once: the lock folder and its holder, a listing's
// new file, a trial folder, a case-only rename's name.
constexpr int SLOTS = 16;
// A holder folder's path is the longest: the lock folder's name and a holder
// name of a machine name, a boot id and a time.
constexpr std::size_t LONGEST = 512;

constexpr sig_atomic_t FREE = 0, RESERVED = 1; // then 2 + the made_kind: on the registry

struct slot {
  volatile sig_atomic_t state = FREE;
  pid_t owner = 0;        // a child forked with the registry leaves its parent's names alone
  unsigned long made = 0; // the order of making: the handler takes the newest first
  char path[LONGEST] = {};
  char back_to[LONGEST] = {}; // a moved file's old name
};

slot slots[SLOTS];
unsigned long made_count = 0;

// Takes one name away as the handler may: 0, or the errno.
int take_away(const slot& s) {
  const auto kind = static_cast<made_kind>(s.state - 2);
  if (kind == made_kind::file) return unlinkat(AT_FDCWD, s.path, 0) == 0 ? 0 : errno;
  if (kind == made_kind::folder) return rmdir(s.path) == 0 ? 0 : errno;
  // Put back only where the old name is free: never over another file.
  struct stat st;
  if (fstatat(AT_FDCWD, s.back_to, &st, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
  if (errno != ENOENT) return errno;
  return renameat(AT_FDCWD, s.path, AT_FDCWD, s.back_to) == 0 ? 0 : errno;
}

// Takes away every name this process has on the registry, newest first: a
// folder after what was made in it.
void take_all_away() {
  const int saved = errno;
  pid_t self = 0; // asked only when a name is there
  std::atomic_signal_fence(std::memory_order_acquire);
  for (unsigned long below = ~0UL;;) {
    slot* newest = nullptr;
    for (slot& s : slots) {
      if (s.state <= RESERVED || s.made >= below || (newest && s.made < newest->made)) continue;
      if (self == 0) self = getpid();
      if (s.owner == self) newest = &s;
    }
    if (!newest) break;
    below = newest->made;
    take_away(*newest);
    newest->state = FREE;
  }
  errno = saved;
}

extern "C" void take_away_and_end(int signal) {
  take_all_away();
  struct sigaction end {};
  end.sa_handler = SIG_DFL;
  sigemptyset(&end.sa_mask);
  sigaction(signal, &end, nullptr);
  // Pending until the handler returns, and then it ends the program as if
  // no handler had been there.
  raise(signal);
}

extern "C" void take_away_at_exit() { take_all_away(); }

// At the first name made, with the ending signals held: one that the
// program was started with ignored, or that another handler takes, gets its
// action back before it can arrive, and one pending then goes where it went.
void take_away_on_every_way_out() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  std::atexit(take_away_at_exit);
  struct sigaction now {};
  now.sa_handler = take_away_and_end;
  now.sa_mask = ending_signals();
  now.sa_flags = SA_RESTART;
  for (const int s : ENDING) {
    struct sigaction before {};
    if (sigaction(s, &now, &before) == 0 && before.sa_handler != SIG_DFL) sigaction(s, &before, nullptr);
  }
}

bool put(char* to, std::string_view text, std::size_t& at) {
  if (text.size() >= LONGEST - at) return false;
  std::memcpy(to + at, text.data(), text.size());
  at += text.size();
  to[at] = '\0';
  return true;
}

bool put_number(char* to, unsigned long long n, std::size_t& at) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  return put(to, std::string_view(digits, static_cast<std::size_t>(end - digits)), at);
}

} // namespace

sigset_t hold_signals() {
  const sigset_t ending = ending_signals();
  sigset_t before;
  sigprocmask(SIG_BLOCK, &ending, &before);
  ++held;
  return before;
}

void release_signals(const sigset_t& before) {
  --held;
  sigprocmask(SIG_SETMASK, &before, nullptr);
}

signals_let_through::signals_let_through() : held_before(std::exchange(held, 0)) {
  const sigset_t ending = ending_signals();
  sigprocmask(SIG_UNBLOCK, &ending, &before);
}

signals_let_through::~signals_let_through() {
  sigprocmask(SIG_SETMASK, &before, nullptr);
  held = held_before;
}

bool removal_forbidden(int folder_fd) {
  if (folder_fd < 0) return false;
#if defined(__linux__) && defined(FS_IOC_GETFLAGS)
  int flags = 0;
  return ioctl(folder_fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & (FS_APPEND_FL | FS_IMMUTABLE_FL)) != 0;
#elif defined(__APPLE__)
  struct stat st;
  return fstat(folder_fd, &st) == 0 && (st.st_flags & (UF_APPEND | SF_APPEND | UF_IMMUTABLE | SF_IMMUTABLE)) != 0;
#else
  return false;
#endif
}

int made_name::make_by(made_kind kind, std::string_view stem, std::string_view suffix, int tries, const char* back_to,
                       maker make, void* context) {
  assert(slot_ < 0 && "one name an owner");
  assert(held > 0 && "a name is made with the ending signals held");
  int at = 0;
  while (at < SLOTS && slots[at].state != FREE) ++at;
  assert(at < SLOTS && "more names at once than a run makes");
  if (at == SLOTS) return ENOMEM;
  slot& s = slots[at];
  s.state = RESERVED;
  std::size_t end = 0;
  if (back_to && !put(s.back_to, back_to, end)) {
    s.state = FREE;
    return ENAMETOOLONG;
  }
  const pid_t self = getpid();
  int error = EEXIST;
  for (int attempt = 0; error == EEXIST && attempt < (tries < 0 ? 1 : tries); ++attempt) {
    std::size_t length = 0;
    const bool fits = tries < 0 ? put(s.path, stem, length)
                                : put(s.path, ".", length) && put(s.path, stem, length) && put(s.path, "-", length) &&
                                      put_number(s.path, static_cast<unsigned long long>(self), length) &&
                                      put(s.path, "-", length) && put_number(s.path, attempt, length) &&
                                      put(s.path, suffix, length);
    error = fits ? make(s.path, context) : ENAMETOOLONG;
  }
  if (error != 0) {
    s.state = FREE;
    return error;
  }
  take_away_on_every_way_out();
  s.owner = self;
  s.made = ++made_count;
  std::atomic_signal_fence(std::memory_order_release);
  s.state = 2 + static_cast<sig_atomic_t>(kind);
  slot_ = at;
  return 0;
}

const char* made_name::path() const { return slot_ >= 0 ? slots[slot_].path : ""; }

void made_name::forget() {
  if (slot_ < 0) return;
  slots[slot_].state = FREE;
  slot_ = -1;
}

int made_name::remove() {
  if (slot_ < 0) return 0;
  // Taken away already where the program ends.
  const int error = slots[slot_].state > RESERVED ? take_away(slots[slot_]) : 0;
  forget();
  return error;
}

} // namespace tagnix::platform
