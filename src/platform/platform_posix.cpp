// The POSIX command layer. There is no command interpreter here: each command
// is carried out in-process with the effect the interpreter's dir and ren
// have, and no byte of a name is ever given to a shell.
#ifndef _GNU_SOURCE
#define _GNU_SOURCE 1 // renameat2
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform.h"

namespace tagnix::platform {

namespace {

char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equal_folded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (fold(a[i]) != fold(b[i])) return false;
  return true;
}

bool has_wildcard(std::string_view word) { return word.find_first_of("*?") != std::string_view::npos; }

// `*` is any run, `?` one character, anything else itself ignoring ASCII case.
// Brackets have no meaning: they stand in nearly every release name.
bool wildcard_match(std::string_view pattern, std::string_view name) {
  if (pattern == "*.*") return true;
  std::size_t p = 0, n = 0;
  std::size_t star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || (pattern[p] != '*' && fold(pattern[p]) == fold(name[n])))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// The listing order: bytes with ASCII letters folded, ties by the raw bytes.
bool listing_before(const std::string& a, const std::string& b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const auto x = static_cast<unsigned char>(fold(a[i]));
    const auto y = static_cast<unsigned char>(fold(b[i]));
    if (x != y) return x < y;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

bool is_dot_entry(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// The entries of `dir` that `keep` accepts, in listing order.
template <typename Keep> std::vector<std::string> scan(const char* dir, Keep keep) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir)) {
    while (const dirent* e = readdir(d)) {
      if (is_dot_entry(e->d_name)) continue;
      std::string_view name = e->d_name;
      if (keep(name)) names.emplace_back(name);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end(), listing_before);
  return names;
}

bool hidden(std::string_view name) { return !name.empty() && name[0] == '.'; }

// What dir lists for one word: the entry of that exact name (one fstatat, no
// scan), a folder's contents, the matches of a pattern, or the entries that
// differ from the word only in letter case.
void list_word(std::string_view word, std::string& out) {
  const std::string path(word);
  struct stat st;
  if (!path.empty() && fstatat(AT_FDCWD, path.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISDIR(st.st_mode)) {
      for (const std::string& name : scan(path.c_str(), [](std::string_view n) { return !hidden(n); }))
        out.append(name).push_back('\n');
    } else {
      const std::size_t slash = word.rfind('/');
      out.append(slash == std::string_view::npos ? word : word.substr(slash + 1)).push_back('\n');
    }
    return;
  }
  if (word.empty() || word.find('/') != std::string_view::npos) return;
  std::vector<std::string> names;
  if (has_wildcard(word))
    names = scan(".", [word](std::string_view n) { return !hidden(n) && wildcard_match(word, n); });
  else
    names = scan(".", [word](std::string_view n) { return equal_folded(word, n); });
  for (const std::string& name : names) out.append(name).push_back('\n');
}

void write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
}

const char* const DUPLICATE = "A duplicate file name exists, or the file cannot be found.";
const char* const SYNTAX = "The syntax of the command is incorrect.";
const char* const DENIED = "Access is denied.";
const char* const BAD_NAME = "The filename, directory name, or volume label syntax is incorrect.";

void say(const char* message) {
  std::fputs(message, stderr);
  std::fputc('\n', stderr);
}

void dir(const command& c) {
  // The listing file exists before anything is listed, so a pattern that
  // matches it lists it, as the interpreter's redirection does.
  const std::string listing(c.listing);
  // Never through a symbolic link, and never waiting on a FIFO: the listing
  // is written into this folder or not at all.
  const int fd = open(listing.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK, 0666);
  if (fd < 0) {
    say(errno == EACCES || errno == EPERM || errno == EROFS ? DENIED : "The system cannot find the path specified.");
    return;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return;
  }
  std::string out;
  for (std::string_view word : c.words) list_word(word, out);
  // Overwrite in place, then cut to length: truncating to zero first makes
  // ext4 flush the file to disk at close, which costs more than the lookup.
  write_all(fd, out);
  if (ftruncate(fd, static_cast<off_t>(out.size())) != 0) {
    // A listing that cannot be cut keeps a stale tail; better none at all.
    (void)ftruncate(fd, 0);
  }
  close(fd);
  if (out.empty()) say("File Not Found");
}

const char* message_for(int error) {
  switch (error) {
  case EACCES:
  case EPERM:
  case EROFS:
    return DENIED;
  case ENAMETOOLONG:
  case EILSEQ:
    return BAD_NAME;
  default:
    return DUPLICATE;
  }
}

// Renames without ever replacing an existing entry: 0, or the errno.
int rename_exclusive(const char* from, const char* to) {
#if defined(__linux__) && defined(RENAME_NOREPLACE)
  if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
#elif defined(__APPLE__)
  if (renamex_np(from, to, RENAME_EXCL) == 0) return 0;
  if (errno != ENOTSUP && errno != EINVAL) return errno;
#endif
  // The file system has no exclusive rename: a hard link fails atomically
  // when the target exists. Only a regular file can go this way.
  struct stat st;
  if (fstatat(AT_FDCWD, from, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  if (!S_ISREG(st.st_mode)) return EPERM;
  if (linkat(AT_FDCWD, from, AT_FDCWD, to, 0) != 0) return errno;
  if (unlinkat(AT_FDCWD, from, 0) != 0) {
    const int error = errno;
    unlinkat(AT_FDCWD, to, 0);
    return error;
  }
  return 0;
}

// On a case-insensitive volume `Show.MKV` -> `Show.mkv` finds the target
// taken by the file itself: go through a name of our own.
int rename_case_only(const char* from, const char* to) {
  struct stat a, b;
  if (fstatat(AT_FDCWD, from, &a, AT_SYMLINK_NOFOLLOW) != 0 ||
      fstatat(AT_FDCWD, to, &b, AT_SYMLINK_NOFOLLOW) != 0 || a.st_dev != b.st_dev || a.st_ino != b.st_ino)
    return EEXIST;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string temp = ".tagnix-" + std::to_string(getpid()) + "-" + std::to_string(attempt) + ".ren";
    const int error = rename_exclusive(from, temp.c_str());
    if (error == EEXIST) continue;
    if (error != 0) return error;
    const int second = rename_exclusive(temp.c_str(), to);
    if (second != 0) rename_exclusive(temp.c_str(), from);
    return second;
  }
  return EEXIST;
}

void ren(const command& c) {
  if (c.words.size() != 2) {
    say(SYNTAX);
    return;
  }
  const std::string from(c.words[0]), to(c.words[1]);
  // ren renames inside one folder: a target with a folder part is refused.
  if (from.empty() || to.empty() || to.find('/') != std::string::npos || from.find('/') != std::string::npos) {
    say(SYNTAX);
    return;
  }
  int error = rename_exclusive(from.c_str(), to.c_str());
  if (error == EEXIST && from != to) error = rename_case_only(from.c_str(), to.c_str());
  if (error != 0) say(message_for(error));
}

} // namespace

void run(const command& c) {
  std::fflush(stdout);
  switch (c.what) {
  case verb::dir_name:
  case verb::dir_patterns:
    dir(c);
    break;
  case verb::ren:
    ren(c);
    break;
  }
}

std::FILE* open_listing(const char* file) {
  const int fd = open(file, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return nullptr;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return nullptr;
  }
  std::FILE* listing = fdopen(fd, "r");
  if (!listing) close(fd);
  return listing;
}

std::vector<std::string> command_words(int argc, char** argv) { return {argv, argv + argc}; }

} // namespace tagnix::platform
