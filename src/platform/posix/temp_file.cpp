// The run's own new files beside a listing, and the folders where one could
// stay behind: append-only or immutable by their flags, or found so when a
// removal was refused.
#include <cerrno>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef __linux__
#include <linux/fs.h>
#include <sys/ioctl.h>
#endif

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
#if defined(__linux__) && defined(FS_IOC_GETFLAGS)
  const owned_fd folder(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK));
  int flags = 0;
  return folder && ioctl(folder.get(), FS_IOC_GETFLAGS, &flags) == 0 && (flags & (FS_APPEND_FL | FS_IMMUTABLE_FL)) != 0;
#elif defined(__APPLE__)
  struct stat st;
  return stat(".", &st) == 0 && (st.st_flags & (UF_APPEND | SF_APPEND | UF_IMMUTABLE | SF_IMMUTABLE)) != 0;
#else
  return false;
#endif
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
  std::string stem = ".";
  stem.append(name).append("-").append(std::to_string(getpid())).append("-");
  signals_.emplace();
  int fd = -1;
  for (int attempt = 0; attempt < 100; ++attempt) {
    path_ = stem + std::to_string(attempt);
    fd = open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW, 0666);
    if (fd >= 0 || errno != EEXIST) break;
  }
  if (fd < 0) {
    const int error = errno;
    signals_.reset();
    say(listing_message(error));
    return false;
  }
  fd_ = owned_fd(fd);
  named_ = true;
  return true;
}

// A rename that replaces the listing file answers EEXIST now and then on
// smbnetfs, while another client renames there: it is tried again a while.
constexpr int COMMIT_TRIES = 20;

int temp_file::commit(const char* name) {
  int r, tries = 0;
  while ((r = renameat(AT_FDCWD, path_.c_str(), AT_FDCWD, name)) != 0 && errno == EEXIST && ++tries < COMMIT_TRIES)
    usleep(50 * 1000);
  if (r != 0) {
    const int error = errno;
    discard();
    return error;
  }
  named_ = false;
  signals_.reset();
  return 0;
}

void temp_file::discard() {
  if (named_ && unlinkat(AT_FDCWD, path_.c_str(), 0) != 0 && (errno == EPERM || errno == EACCES)) {
    // What it holds goes at least, and the folder gets no more of them.
    if (fd_) {
      [[maybe_unused]] const int cut = ftruncate(fd_.get(), 0);
    } else {
      const owned_fd emptied(open(path_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK));
    }
    folder_verdict& folder = current_folder();
    folder.forbidden = true;
    folder.told = true;
  }
  named_ = false;
  fd_.close_now();
  signals_.reset();
}

} // namespace tagnix::platform
