// The POSIX command layer. There is no command interpreter here: each command
// is carried out in-process with the effect the interpreter's dir and ren
// have, and no byte of a name is ever given to a shell.
#ifndef _GNU_SOURCE
#define _GNU_SOURCE 1 // renameat2
#endif

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <queue>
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
bool listing_before(std::string_view a, std::string_view b) {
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

// Writes at `offset` rather than at the descriptor's position, which the
// reader of the lookup listing moves.
bool write_all(int fd, std::string_view data, off_t offset) {
  while (!data.empty()) {
    const ssize_t n = pwrite(fd, data.data(), data.size(), offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
    offset += n;
  }
  return true;
}

// The listing as it is written from its start, one line per name, in
// blocks; `size` counts every byte so that a longer old listing can be cut
// to the new length.
struct listing_out {
  int fd;
  std::size_t size = 0;
  std::size_t used = 0;
  bool failed = false;
  char block[16 * 1024];
};

void flush(listing_out& out) {
  const auto at = static_cast<off_t>(out.size - out.used);
  if (out.used > 0 && !write_all(out.fd, {out.block, out.used}, at)) out.failed = true;
  out.used = 0;
}

void put_line(listing_out& out, std::string_view name) {
  if (out.used + name.size() + 1 > sizeof out.block) {
    flush(out);
    if (name.size() + 1 > sizeof out.block) {
      const auto at = static_cast<off_t>(out.size);
      if (!write_all(out.fd, name, at) || !write_all(out.fd, "\n", at + static_cast<off_t>(name.size())))
        out.failed = true;
      out.size += name.size() + 1;
      return;
    }
  }
  std::memcpy(out.block + out.used, name.data(), name.size());
  out.used += name.size();
  out.block[out.used++] = '\n';
  out.size += name.size() + 1;
}

// A folder is listed in sorted order in bounded memory: its names are read in
// batches of about BATCH_BYTES; when there is more than one batch, each is
// sorted and spilled as a run into an unnamed temporary file, and the runs
// are merged into the listing.
constexpr std::size_t BATCH_BYTES = 128 * 1024;
constexpr std::size_t RUN_BLOCK = 4096;

// Adds the entries that `keep` accepts to `batch`, each ended by a NUL (which
// no name holds), until it holds `budget` bytes: true then, false at the end
// of the folder.
template <typename Keep> bool gather(DIR* d, Keep& keep, std::size_t budget, std::string& batch) {
  while (const dirent* e = readdir(d)) {
    if (is_dot_entry(e->d_name)) continue;
    const std::string_view name = e->d_name;
    if (!keep(name)) continue;
    batch.append(name).push_back('\0');
    if (batch.size() >= budget) return true;
  }
  return false;
}

void sort_batch(const std::string& batch, std::vector<std::string_view>& sorted) {
  sorted.clear();
  for (std::size_t at = 0; at < batch.size();) {
    const std::size_t end = batch.find('\0', at);
    sorted.emplace_back(batch.data() + at, end - at);
    at = end + 1;
  }
  std::sort(sorted.begin(), sorted.end(), listing_before);
}

// One sorted run of the spill file, read a block at a time.
struct run {
  off_t next, end;
  std::string block;
  std::size_t at = 0;
  std::string_view name;
};

// Moves to the run's next name; false when the run is used up.
bool advance(run& r, int fd) {
  for (;;) {
    const std::size_t nul = r.block.find('\0', r.at);
    if (nul != std::string::npos) {
      r.name = std::string_view(r.block).substr(r.at, nul - r.at);
      r.at = nul + 1;
      return true;
    }
    r.block.erase(0, r.at);
    r.at = 0;
    if (r.next >= r.end) return false;
    const std::size_t kept = r.block.size();
    const auto want = static_cast<std::size_t>(std::min<off_t>(RUN_BLOCK, r.end - r.next));
    r.block.resize(kept + want);
    const ssize_t got = pread(fd, r.block.data() + kept, want, r.next);
    if (got <= 0) return false;
    r.block.resize(kept + static_cast<std::size_t>(got));
    r.next += got;
  }
}

// Spills `batch` and the rest of the folder as sorted runs and merges them
// into `out`. False, with nothing written to `out`, when there is no spill
// file to be had.
template <typename Keep>
bool list_spilled(DIR* d, Keep& keep, std::string& batch, std::vector<std::string_view>& sorted, listing_out& out) {
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> spill(std::tmpfile(), &std::fclose);
  if (!spill) return false;
  std::vector<run> runs;
  off_t at = 0;
  for (bool more = true; !batch.empty();) {
    sort_batch(batch, sorted);
    const off_t begin = at;
    for (std::string_view name : sorted) {
      std::fwrite(name.data(), 1, name.size() + 1, spill.get()); // with its NUL
      at += static_cast<off_t>(name.size() + 1);
    }
    runs.push_back({begin, at, {}, 0, {}});
    batch.clear();
    if (more) more = gather(d, keep, BATCH_BYTES, batch);
  }
  if (std::fflush(spill.get()) != 0 || std::ferror(spill.get())) return false;
  std::string().swap(batch);
  std::vector<std::string_view>().swap(sorted);

  const int fd = fileno(spill.get());
  const auto later = [&runs](std::size_t a, std::size_t b) { return listing_before(runs[b].name, runs[a].name); };
  std::priority_queue<std::size_t, std::vector<std::size_t>, decltype(later)> next(later);
  for (std::size_t i = 0; i < runs.size(); ++i) {
    runs[i].block.reserve(RUN_BLOCK + NAME_MAX + 1);
    if (advance(runs[i], fd)) next.push(i);
  }
  while (!next.empty()) {
    const std::size_t i = next.top();
    next.pop();
    put_line(out, runs[i].name);
    if (advance(runs[i], fd)) next.push(i);
  }
  return true;
}

// Writes the entries of the folder `path` that `keep` accepts to `out`, in
// listing order.
template <typename Keep> void list_folder(const char* path, Keep keep, listing_out& out) {
  DIR* d = opendir(path);
  if (!d) return;
  std::string batch;
  batch.reserve(BATCH_BYTES + NAME_MAX + 1);
  std::vector<std::string_view> sorted;
  if (gather(d, keep, BATCH_BYTES, batch)) {
    if (list_spilled(d, keep, batch, sorted, out)) {
      closedir(d);
      return;
    }
    // No spill file: the whole folder is sorted in memory instead.
    rewinddir(d);
    batch.clear();
    gather(d, keep, SIZE_MAX, batch);
  }
  closedir(d);
  sort_batch(batch, sorted);
  for (std::string_view name : sorted) put_line(out, name);
}

bool hidden(std::string_view name) { return !name.empty() && name[0] == '.'; }

// A word as a C string for a system call, copied to the stack where it fits,
// as every name the program handles does: a file's review allocates nothing
// for its commands.
struct c_string {
  char small[MAX_NAME + 2];
  std::string large;
  const char* text;

  explicit c_string(std::string_view word) : text(small) {
    if (word.size() < sizeof small) {
      std::memcpy(small, word.data(), word.size());
      small[word.size()] = '\0';
    } else {
      text = large.assign(word).c_str();
    }
  }
  c_string(const c_string&) = delete;
  c_string& operator=(const c_string&) = delete;
};

// What dir lists for one word: the entry of that exact name (one fstatat, no
// scan), a folder's contents, the matches of a pattern, or the entries that
// differ from the word only in letter case.
void list_word(std::string_view word, listing_out& out) {
  const c_string word_text(word);
  const char* path = word_text.text;
  struct stat st;
  if (!word.empty() && fstatat(AT_FDCWD, path, &st, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISDIR(st.st_mode)) {
      list_folder(
          path, [](std::string_view n) { return !hidden(n); }, out);
    } else {
      const std::size_t slash = word.rfind('/');
      put_line(out, slash == std::string_view::npos ? word : word.substr(slash + 1));
    }
    return;
  }
  if (word.empty() || word.find('/') != std::string_view::npos) return;
  if (has_wildcard(word))
    list_folder(
        ".", [word](std::string_view n) { return !hidden(n) && wildcard_match(word, n); }, out);
  else
    list_folder(
        ".", [word](std::string_view n) { return equal_folded(word, n); }, out);
}

const char* const DUPLICATE = "A duplicate file name exists, or the file cannot be found.";
const char* const SYNTAX = "The syntax of the command is incorrect.";
const char* const DENIED = "Access is denied.";
const char* const BAD_NAME = "The filename, directory name, or volume label syntax is incorrect.";

// What the program printed comes first: standard output is flushed here, not
// before every command, as the commands say nothing else.
void say(const char* message) {
  std::fflush(stdout);
  std::fputs(message, stderr);
  std::fputc('\n', stderr);
}

// The lookup listing is written and read back once for every file. Its
// descriptor, opened for reading and writing, is kept from one lookup to the
// next for as long as the name still leads to the same file with the same
// mode; otherwise the listing is opened afresh, as it would be every time.
struct kept_listing {
  int fd = -1;
  dev_t dev = 0;
  ino_t ino = 0;
  mode_t mode = 0;
  bool fresh = false; // written by the last command run
};
kept_listing kept;

void drop_kept() {
  if (kept.fd >= 0) close(kept.fd);
  kept = {};
}

#ifdef __GLIBC__
// A reader over the kept descriptor with a position of its own: closing it
// leaves the descriptor open. It is closed before the next command runs, as
// review_file does; one still open would read what the next lookup writes.
struct kept_reader {
  int fd;
  off_t at;
  char buffer[4096]; // rather than one allocated and freed for every lookup
};

ssize_t read_kept(void* cookie, char* buffer, std::size_t size) {
  auto* r = static_cast<kept_reader*>(cookie);
  const ssize_t n = pread(r->fd, buffer, size, r->at);
  if (n > 0) r->at += n;
  return n;
}

int close_kept(void* cookie) {
  delete static_cast<kept_reader*>(cookie);
  return 0;
}

std::FILE* open_kept() {
  auto* r = new kept_reader; // the buffer is left uninitialised
  r->fd = kept.fd;
  r->at = 0;
  std::FILE* f = fopencookie(r, "r", {read_kept, nullptr, nullptr, close_kept});
  if (!f)
    delete r;
  else
    setvbuf(f, r->buffer, _IOFBF, sizeof r->buffer);
  return f;
}
#else
std::FILE* open_kept() { return nullptr; }
#endif

bool still_kept(const char* listing, struct stat& st) {
  return kept.fd >= 0 && fstatat(AT_FDCWD, listing, &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_dev == kept.dev &&
         st.st_ino == kept.ino && st.st_mode == kept.mode;
}

void dir(const command& c) {
  // The listing file exists before anything is listed, so a pattern that
  // matches it lists it, as the interpreter's redirection does.
  const std::string listing(c.listing);
  const bool lookup = c.listing == LOOKUP_LISTING;
  struct stat st;
  int fd = -1;
  if (lookup && still_kept(listing.c_str(), st)) {
    fd = kept.fd;
  } else {
    if (lookup) drop_kept();
    // Never through a symbolic link, and never waiting on a FIFO: the listing
    // is written into this folder or not at all.
    const int flags = O_CREAT | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK;
    // The lookup listing is kept only where it can be read through the same
    // descriptor; a listing that may only be written is written all the same.
    if (lookup) fd = open(listing.c_str(), O_RDWR | flags, 0666);
    const bool keep = fd >= 0;
    if (fd < 0) fd = open(listing.c_str(), O_WRONLY | flags, 0666);
    if (fd < 0) {
      say(errno == EACCES || errno == EPERM || errno == EROFS ? DENIED : "The system cannot find the path specified.");
      return;
    }
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      close(fd);
      return;
    }
    if (keep) {
      kept.fd = fd;
      kept.dev = st.st_dev;
      kept.ino = st.st_ino;
      kept.mode = st.st_mode;
    }
  }
  listing_out out;
  out.fd = fd;
  for (std::string_view word : c.words) list_word(word, out);
  flush(out);
  // Overwrite in place and cut to length only where the old listing was
  // longer: truncating to zero first makes ext4 flush the file to disk at
  // close, and even a cut to the same length costs a journal entry. An empty
  // listing is written by the cut alone.
  if (out.failed || out.size == 0 || static_cast<std::size_t>(st.st_size) > out.size) {
    if (ftruncate(fd, static_cast<off_t>(out.size)) != 0) {
      // A listing that cannot be cut keeps a stale tail; better none at all.
      (void)ftruncate(fd, 0);
    }
  }
  if (fd == kept.fd)
    kept.fresh = true;
  else
    close(fd);
  if (out.size == 0) say("File Not Found");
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
  if (fstatat(AT_FDCWD, from, &a, AT_SYMLINK_NOFOLLOW) != 0 || fstatat(AT_FDCWD, to, &b, AT_SYMLINK_NOFOLLOW) != 0 ||
      a.st_dev != b.st_dev || a.st_ino != b.st_ino)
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
  const std::string_view from = c.words[0], to = c.words[1];
  // ren renames inside one folder: a target with a folder part is refused.
  if (from.empty() || to.empty() || to.find('/') != std::string_view::npos ||
      from.find('/') != std::string_view::npos) {
    say(SYNTAX);
    return;
  }
  const c_string from_text(from), to_text(to);
  int error = rename_exclusive(from_text.text, to_text.text);
  if (error == EEXIST && from != to) error = rename_case_only(from_text.text, to_text.text);
  if (error != 0) say(message_for(error));
}

} // namespace

void run(const command& c) {
  kept.fresh = false;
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
  // Right after a lookup, its listing is read back through the kept
  // descriptor, which the lookup has just checked against the name.
  if (kept.fresh && std::strcmp(file, LOOKUP_LISTING) == 0) {
    kept.fresh = false;
    if (std::FILE* listing = open_kept()) return listing;
  }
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
