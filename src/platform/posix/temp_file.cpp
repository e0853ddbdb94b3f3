// The run's own new files beside a listing, and the folders where one could
// stay behind: append-only or immutable by their flags, or found so when a
// removal was refused.
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/temp_file.h"

namespace tagnix::platform {

namespace {

// What the run knows of the current folder, by its device and inode.
struct folder_verdict {
  bool known = false;
  dev_t dev = 0;
  ino_t ino = 0;
  bool forbidden = false; // a file made here might never be removed
  bool told = false;
};

folder_verdict here;

bool flags_forbid_removal() {
  const owned_fd folder(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK));
  return removal_forbidden(folder.get());
}

folder_verdict& current_folder() {
  struct stat st;
  if (stat(".", &st) != 0) return here;
  if (!here.known || here.dev != st.st_dev || here.ino != st.st_ino)
    here = {true, st.st_dev, st.st_ino, flags_forbid_removal(), false};
  return here;
}

} // namespace

bool temp_file::allowed() {
  folder_verdict& folder = current_folder();
  if (!folder.forbidden) return true;
  if (!folder.told) say(DENIED);
  folder.told = true;
  return false;
}

bool temp_file::create(const char* name) {
  if (!allowed()) return false;
  signals_.emplace();
  int fd = -1;
  const int error = name_.make_own(made_kind::file, name, "", [&fd](const char* path) {
    fd = open(path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW, 0666);
    return fd >= 0 ? 0 : errno;
  });
  if (error != 0) {
    signals_.reset();
    // No new file can be made in a folder that is no longer there.
    say(error == ENOENT ? NO_PATH : listing_message(error));
    return false;
  }
  fd_ = owned_fd(fd);
  return true;
}

// A rename that replaces the listing file answers EEXIST now and then on
// smbnetfs, while another client renames there: it is tried again a while.
constexpr int COMMIT_TRIES = 20;

int temp_file::commit(const char* name) {
  int r, tries = 0;
  while ((r = renameat(AT_FDCWD, name_.path(), AT_FDCWD, name)) != 0 && errno == EEXIST && ++tries < COMMIT_TRIES)
    usleep(50 * 1000);
  if (r != 0) {
    const int error = errno;
    discard();
    return error;
  }
  name_.forget();
  signals_.reset();
  return 0;
}

void temp_file::discard() {
  if (name_ && unlinkat(AT_FDCWD, name_.path(), 0) != 0 && (errno == EPERM || errno == EACCES)) {
    // What it holds goes at least, and the folder gets no more of them.
    if (fd_) {
      [[maybe_unused]] const int cut = ftruncate(fd_.get(), 0);
    } else {
      const owned_fd emptied(open(name_.path(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK));
    }
    folder_verdict& folder = current_folder();
    folder.forbidden = true;
    folder.told = true;
  }
  name_.forget();
  fd_.close_now();
  signals_.reset();
}

} // namespace tagnix::platform
