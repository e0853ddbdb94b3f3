// Writing a listing file so that it holds a listing whole or not at all, and
// never through another name: each listing is written to a new file of the
// run's own that then replaces the listing file, so that a run still reading
// the old one keeps it, and a reader finds one run's listing whole.
#include <cerrno>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/posix.h"
#include "platform/posix/stored_name.h"
#include "platform/posix/temp_file.h"

namespace tagnix::platform {

namespace {

// The listing file by its name is still the file this run wrote, and has no
// other name.
bool still_ours(const char* name, const lookup_state& lookup) {
  struct stat st;
  return lookup.written && fstatat(AT_FDCWD, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_nlink == 1 &&
         static_cast<unsigned long long>(st.st_dev) == lookup.dev &&
         static_cast<unsigned long long>(st.st_ino) == lookup.ino;
}

// ntfs-3g, exfat-fuse, lowntfs-3g and sshfs answer ENOENT now and then to an
// open(O_CREAT) while another process renames over the same name: the open
// is tried again while the folder is there.
constexpr int OPEN_TRIES = 8;

// The listing file opened, or -1 and errno; `absent` where every try found
// no file by the name while the folder was there.
int open_listing(const char* name, bool& absent) {
  // Never through a symbolic link, and never waiting on a FIFO.
  const int flags = O_CREAT | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK;
  absent = false;
  for (int attempt = 1;; ++attempt) {
    int fd = open(name, O_RDWR | flags, 0666);
    if (fd < 0 && errno == EACCES) fd = open(name, O_WRONLY | flags, 0666);
    if (fd >= 0 || errno != ENOENT) return fd;
    struct stat folder;
    if (stat(".", &folder) != 0) {
      errno = ENOENT;
      return -1;
    }
    if (attempt == OPEN_TRIES) {
      absent = true;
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

bool open_destination(const char* name, lookup_state* lookup, temp_file& to) {
  if (lookup) lookup->written = false;
  if (!temp_file::allowed()) return false;
  // The name is opened only to make it and to see what it is; nothing is
  // ever written through it.
  bool absent = false;
  const owned_fd listing(open_listing(name, absent));
  // Two mergerfs mounts of one pool whose create policy does not keep to
  // the branches that hold the folder (rand, mfs) rename at once: each
  // rename removes the name from the branches where the other's went, no
  // branch is left holding it, and the mount that knows the name answers
  // ENOENT to every open of it until its entry cache expires, though a new
  // name can be made there. Nothing is there to see, and the run's new file
  // makes the name as it replaces it.
  if (!listing && absent) return to.create(name);
  if (!listing) {
    say(open_message(errno));
    return false;
  }
  struct stat st;
  if (fstat(listing.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    // A FIFO, a device or a socket: the interpreter cannot write its listing there.
    say(DENIED);
    return false;
  }
  return to.create(name);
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

bool finish(const char* name, lookup_state* lookup, temp_file& to, int error) {
  struct stat st;
  if (error == 0 && lookup && fstat(to.fd(), &st) != 0) error = errno;
  // Closed before it takes the name: a FUSE file system keeps a file that
  // another run replaces while it is open as a .fuse_hidden name.
  if (error == 0 && lookup) error = to.close_now();
  if (error == 0) error = to.commit(name);
  if (error != 0) {
    to.discard();
    say(listing_message(error));
    return false;
  }
  if (lookup) {
    lookup->written = true;
    lookup->dev = static_cast<unsigned long long>(st.st_dev);
    lookup->ino = static_cast<unsigned long long>(st.st_ino);
  }
  return true;
}

void flush_listing(lookup_listing& listing) {
  lookup_state* lookup = listing.os.get();
  if (!lookup) return;
  if (!lookup->unwritten) {
    // Deleted, moved, linked or replaced meanwhile: written afresh, and what
    // was moved or linked keeps what it held.
    if (!lookup->written || still_ours(listing.name, *lookup)) return;
    lookup->written = false;
    // A listing too long to hold in memory is not written again.
    if (!lookup->whole) return;
  }
  lookup->unwritten = false;
  temp_file to;
  if (open_destination(listing.name, lookup, to))
    finish(listing.name, lookup, to, write_at(to.fd(), listing.reader.bytes, 0));
}

void take_rest_from(listing_reader& reader, directory_state& directory, owned_fd fd) {
  reader.bytes.clear();
  reader.at = 0;
  directory.rest = std::move(fd);
  reader.rest_at = 0;
  reader.read_rest = [fd = directory.rest.get()](char* to, std::size_t size, unsigned long long at) {
    return read_at(fd, to, size, at);
  };
}

void close_listing(lookup_listing&) {}

void close_listing(directory_listing& listing) {
  listing.reader.read_rest = nullptr;
  if (listing.os) listing.os->rest.close_now();
}

void state_deleter::operator()(lookup_state* state) const { delete state; }

void state_deleter::operator()(directory_state* state) const { delete state; }

void state_deleter::operator()(folder_state* state) const {
  close_folder(*state);
  delete state;
}

folder_state& state_of(folder& here) {
  if (!here.os) here.os.reset(new folder_state);
  return *here.os;
}

void folder::before_wait() {
  if (!os) return;
  give_back_folder_lock(*os);
  forget_stored_names(*os);
}

} // namespace tagnix::platform
