// Writing a listing file so that it holds a listing whole or not at all, and
// never through another name: the lookup listing in place through the
// descriptor open from one lookup to the next, every other listing (and one that shares its file with another
// name) as a new file that replaces the old one, so that a run still reading
// the old one keeps it.
#include <cerrno>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "posix.h"
#include "stored_name.h"

namespace tagnix::platform {

namespace {

void hold_open(lookup_state& lookup, int fd, const struct stat& st) {
  lookup.fd = fd;
  lookup.dev = static_cast<unsigned long long>(st.st_dev);
  lookup.ino = static_cast<unsigned long long>(st.st_ino);
  lookup.size = static_cast<unsigned long long>(st.st_size);
}

void close_open(lookup_state& lookup) {
  if (lookup.fd < 0) return;
  close(lookup.fd);
  lookup.fd = -1;
  lookup.dev = lookup.ino = lookup.size = 0;
}

// The listing file by its name is still the open file, and has no other name.
bool named_open(const char* name, const lookup_state& lookup) {
  struct stat st;
  return fstatat(AT_FDCWD, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_nlink == 1 &&
         static_cast<unsigned long long>(st.st_dev) == lookup.dev &&
         static_cast<unsigned long long>(st.st_ino) == lookup.ino;
}

void close_rest(directory_state& directory) {
  if (directory.rest_fd >= 0) close(directory.rest_fd);
  directory.rest_fd = -1;
}

// ntfs-3g, exfat-fuse, lowntfs-3g and sshfs answer ENOENT now and then to an
// open(O_CREAT) while another process renames over the same name (2,047 of
// 157,761 opens on ntfs-3g): the open is tried again while the folder is there.
constexpr int OPEN_TRIES = 8;

int open_listing(const char* name) {
  // Never through a symbolic link, and never waiting on a FIFO.
  const int flags = O_CREAT | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK;
  for (int attempt = 1;; ++attempt) {
    int fd = open(name, O_RDWR | flags, 0666);
    if (fd < 0 && errno == EACCES) fd = open(name, O_WRONLY | flags, 0666);
    if (fd >= 0 || errno != ENOENT || attempt == OPEN_TRIES) return fd;
    struct stat folder;
    if (stat(".", &folder) != 0) {
      errno = ENOENT;
      return -1;
    }
  }
}

// An open that finds no file, or a folder part that leads nowhere, is told
// as a path not found.
const char* open_message(int error) { return error_message(error, NO_PATH); }

long long read_at(int fd, char* to, std::size_t size, unsigned long long at) {
  for (;;) {
    const ssize_t n = pread(fd, to, size, static_cast<off_t>(at));
    if (n < 0 && errno == EINTR) continue;
    // The names the listing has not reached are not reviewed: told, as a
    // listing that cannot be read is.
    if (n < 0) say(listing_message(errno));
    return n;
  }
}

} // namespace

bool open_destination(const char* name, lookup_state* lookup, destination& to) {
  if (lookup && lookup->fd >= 0) {
    // Checked here, where the program writes again after it may have waited:
    // a name moved or linked meanwhile keeps what it holds.
    if (named_open(name, *lookup)) {
      to.fd = lookup->fd;
      to.in_place = true;
      return true;
    }
    close_open(*lookup);
  }
  int fd = open_listing(name);
  if (fd < 0) {
    say(open_message(errno));
    return false;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    // A FIFO, a device or a socket: the interpreter cannot write its listing there.
    say(DENIED);
    return false;
  }
  if (lookup && st.st_nlink == 1) {
    hold_open(*lookup, fd, st);
    to.fd = fd;
    to.in_place = true;
    return true;
  }
  close(fd);
  std::string stem = ".";
  stem.append(name).append("-").append(std::to_string(getpid())).append("-");
  to.signals.emplace();
  for (int attempt = 0; attempt < 100; ++attempt) {
    to.temp = stem + std::to_string(attempt);
    fd = open(to.temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW, 0666);
    if (fd >= 0 || errno != EEXIST) break;
  }
  if (fd < 0) {
    const int error = errno;
    to.signals.reset();
    say(listing_message(error));
    return false;
  }
  to.fd = fd;
  to.in_place = false;
  return true;
}

int write_at(int fd, std::string_view data, unsigned long long at) {
  while (!data.empty()) {
    const ssize_t n = pwrite(fd, data.data(), data.size(), static_cast<off_t>(at));
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
    at += static_cast<unsigned long long>(n);
  }
  return 0;
}

bool finish(const char* name, lookup_state* lookup, destination& to, std::size_t size, int error) {
  if (to.in_place) {
    // Cut to length only where the old listing was longer: truncating to zero
    // first makes ext4 flush the file to disk at close, and even a cut to the
    // same length costs a journal entry.
    if (error == 0 && lookup->size > size && ftruncate(to.fd, static_cast<off_t>(size)) != 0) error = errno;
    if (error != 0) {
      // A cut never needs room: what was written in part goes, and no stale
      // or padded tail stays. A failed cut leaves nothing more to do; a
      // variable, since the fortified ftruncate warns on a (void) cast.
      [[maybe_unused]] const int cut = ftruncate(to.fd, 0);
      lookup->size = 0;
      say(listing_message(error));
      return false;
    }
    lookup->size = size;
    return true;
  }
  if (error == 0 && renameat(AT_FDCWD, to.temp.c_str(), AT_FDCWD, name) != 0) error = errno;
  struct stat st;
  if (error == 0 && lookup && fstat(to.fd, &st) != 0) error = errno;
  if (error != 0) {
    if (to.fd >= 0) close(to.fd);
    unlinkat(AT_FDCWD, to.temp.c_str(), 0);
  }
  to.signals.reset();
  if (error != 0) {
    say(listing_message(error));
    return false;
  }
  if (lookup) hold_open(*lookup, to.fd, st);
  return true;
}

void flush_listing(lookup_listing& listing) {
  lookup_state* lookup = listing.os.get();
  if (!lookup) return;
  give_back_folder_lock(lookup->folder);
  forget_stored_names(lookup->folder);
  if (!lookup->unwritten) {
    if (lookup->fd < 0 || named_open(listing.name, *lookup)) return;
    close_open(*lookup);
    // A listing too long to hold in memory is not written again.
    if (!lookup->whole) return;
  }
  lookup->unwritten = false;
  destination to;
  if (open_destination(listing.name, lookup, to))
    finish(listing.name, lookup, to, listing.reader.bytes.size(), write_at(to.fd, listing.reader.bytes, 0));
}

void take_rest_from(listing_reader& reader, directory_state& directory, int fd) {
  reader.bytes.clear();
  reader.at = 0;
  directory.rest_fd = fd;
  reader.rest_at = 0;
  reader.read_rest = [fd](char* to, std::size_t size, unsigned long long at) { return read_at(fd, to, size, at); };
}

void close_listing(lookup_listing& listing) {
  if (!listing.os) return;
  close_open(*listing.os);
  close_folder(listing.os->folder);
}

void close_listing(directory_listing& listing) {
  listing.reader.read_rest = nullptr;
  if (!listing.os) return;
  close_rest(*listing.os);
  close_folder(listing.os->folder);
}

void state_deleter::operator()(lookup_state* state) const {
  close_open(*state);
  close_folder(state->folder);
  delete state;
}

void state_deleter::operator()(directory_state* state) const {
  close_rest(*state);
  close_folder(state->folder);
  delete state;
}

} // namespace tagnix::platform
