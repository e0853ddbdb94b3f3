// The journal's files on Linux and macOS. macOS's command-line tools keep
// state as on Linux, in dot folders of the home, so the XDG place serves
// both.
#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/journal_file.h"
#include "platform/posix/owned.h"

namespace tagnix::platform {

namespace {

std::string from_environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

} // namespace

journal_place journal_folder() {
  if (from_environment("TAGNIX_JOURNAL") == "off") return {"", "TAGNIX_JOURNAL is off"};
  // An XDG path that is not absolute is to be ignored.
  std::string state = from_environment("XDG_STATE_HOME");
  if (state.empty() || state[0] != '/') {
    const std::string home = from_environment("HOME");
    if (home.empty() || home[0] != '/') return {"", "there is no home folder (HOME is not set)"};
    state = home + "/.local/state";
  }
  return {state + "/tagnix", ""};
}

bool make_journal_folder(const std::string& folder) {
  struct stat st;
  if (stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  // The folders above where missing, and the journal's, for the user alone
  // (XDG_STATE_HOME is made so where it is missing).
  for (std::size_t slash = folder.find('/', 1); slash != std::string::npos; slash = folder.find('/', slash + 1))
    if (mkdir(folder.substr(0, slash).c_str(), 0700) != 0 && errno != EEXIST) return false;
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool journal_writable(const std::string& folder, std::string& why) {
  // A folder not made yet is made by the first run that renames, where the
  // nearest folder above it that exists lets it.
  std::string nearest = folder;
  while (access(nearest.c_str(), F_OK) != 0 && errno == ENOENT && nearest.find('/', 1) != std::string::npos)
    nearest.erase(nearest.rfind('/'));
  if (access(nearest.c_str(), W_OK | X_OK) == 0) return true;
  why = nearest + " may not be written: " + std::strerror(errno);
  return false;
}

bool make_journal_file(const std::string& path, journal_file& file) {
  int fd;
  while ((fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600)) < 0 && errno == EINTR) {
  }
  file = {};
  file.fd = fd;
  return fd >= 0;
}

namespace {

bool write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

#ifdef __linux__
// The part of the file mapped at a time: a window that moves on as records
// are added, so that the run's memory stays the same however many it writes.
constexpr std::size_t WINDOW = 256 * 1024;

void unmap(journal_file& file) {
  if (file.view) munmap(file.view, file.mapped);
  file.view = nullptr;
}

// Maps the window from the page that holds the file's end, its blocks taken
// first: a store into a page that the disk has no room for would end the
// process with SIGBUS. Its pages are not populated ahead: a fault on each
// page written costs less than making the whole window ready, whose last
// pages a run seldom uses (bench/README.md).
bool slide(journal_file& file, std::size_t needed) {
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  const std::size_t start = file.used / page * page;
  const std::size_t size = (file.used - start + needed + WINDOW - 1) / WINDOW * WINDOW;
  if (posix_fallocate(file.fd, static_cast<off_t>(start), static_cast<off_t>(size)) != 0) return false;
  // The window before goes first, so that two are never mapped at once.
  unmap(file);
  void* view = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, file.fd, static_cast<off_t>(start));
  if (view == MAP_FAILED) return false;
  file.view = static_cast<char*>(view);
  file.start = start;
  file.mapped = size;
  return true;
}
#endif

} // namespace

bool write_journal(journal_file& file, std::string_view text) {
#ifdef __linux__
  // Written into the mapping where it can be; once that fails, by write at
  // the end of what the mapping holds.
  if (file.mapped || file.used == 0) {
    if (file.used + text.size() <= file.start + file.mapped || slide(file, text.size())) {
      std::memcpy(file.view + (file.used - file.start), text.data(), text.size());
      file.used += text.size();
      return true;
    }
    if (file.mapped) {
      unmap(file);
      file.mapped = 0;
      if (ftruncate(file.fd, static_cast<off_t>(file.used)) != 0 ||
          lseek(file.fd, static_cast<off_t>(file.used), SEEK_SET) < 0)
        return false;
    }
  }
#endif
  if (!write_all(file.fd, text)) return false;
  file.used += text.size();
  return true;
}

void close_journal(journal_file& file) {
  if (file.fd < 0) return;
#ifdef __linux__
  if (file.mapped) {
    unmap(file);
    if (ftruncate(file.fd, static_cast<off_t>(file.used)) != 0) {
      // Left with NUL bytes at its end, which the undo reads past.
    }
  }
#endif
  close(file.fd);
  file = {};
}

std::vector<std::string> journal_names(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (const dirent* entry = readdir(dir)) names.emplace_back(entry->d_name);
    closedir(dir);
  }
  return names;
}

void remove_journal_file(const std::string& path) { unlink(path.c_str()); }

bool read_journal(const std::string& path, std::string& text) {
  const owned_fd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (!fd) return false;
  text.clear();
  char block[64 * 1024];
  for (;;) {
    const ssize_t n = read(fd.get(), block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    text.append(block, static_cast<std::size_t>(n));
  }
}

std::string journal_path(const std::string& folder, std::string_view name) {
  std::string path = folder;
  path.push_back('/');
  return path.append(name);
}

unsigned long process_id() { return static_cast<unsigned long>(getpid()); }

std::string current_folder() {
  std::string path(PATH_MAX, '\0');
  while (!getcwd(path.data(), path.size())) {
    if (errno != ERANGE) return "";
    path.resize(path.size() * 2);
  }
  path.resize(std::strlen(path.c_str()));
  return path;
}

} // namespace tagnix::platform
