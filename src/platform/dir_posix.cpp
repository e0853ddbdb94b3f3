// dir without a command interpreter: the listing of its words, in listing
// order, written into its listing file.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "dir_match.h"
#include "posix.h"
#include "sort_names.h"
#include "stored_name.h"

namespace tagnix::platform {

namespace {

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

// Writes the entries of the folder `path` that `keep` accepts to `out`, in
// listing order.
template <typename Keep> void list_folder(const char* path, Keep keep, listing_out& out) {
  DIR* d = opendir(path);
  if (!d) return;
  const name_source source{[d, &keep](std::string_view& name) {
                             while (const dirent* e = readdir(d)) {
                               if (is_dot_entry(e->d_name)) continue;
                               name = e->d_name;
                               if (keep(name)) return true;
                             }
                             return false;
                           },
                           [d] { rewinddir(d); }};
  sort_names(source, [&out](std::string_view name) { put_line(out, name); });
  closedir(d);
}

// Whether the folder of this run ignores letter case, once a lookup has told.
letter_case folder_case = letter_case::unknown;

bool hidden(std::string_view name) { return !name.empty() && name[0] == '.'; }

// What dir lists for one word: the entry of that exact name (one fstatat, no
// scan), a folder's contents, the matches of a pattern, or the entries that
// differ from the word only in letter case.
void list_word(std::string_view word, listing_out& out) {
  const std::string word_text(word);
  const char* path = word_text.c_str();
  struct stat st;
  if (!word.empty() && fstatat(AT_FDCWD, path, &st, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISDIR(st.st_mode)) {
      list_folder(
          path, [](std::string_view n) { return !hidden(n); }, out);
    } else {
      const std::size_t slash = word.rfind('/');
      std::string stored;
      put_line(out,
               slash == std::string_view::npos ? stored_name(word, st, folder_case, stored) : word.substr(slash + 1));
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

} // namespace

void dir(const command& c) {
  kept.fresh = false;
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
      say(errno == EACCES || errno == EPERM || errno == EROFS ? DENIED : NO_PATH);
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

} // namespace tagnix::platform
