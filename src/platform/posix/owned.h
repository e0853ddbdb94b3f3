// Owners of what the POSIX calls hand out: a file descriptor and an open
// folder, each closed when its owner goes.
#pragma once

#include <cerrno>
#include <memory>
#include <utility>

#include <dirent.h>
#include <unistd.h>

namespace tagnix::platform {

// A file descriptor, closed when its owner goes.
class owned_fd {
public:
  owned_fd() = default;
  explicit owned_fd(int fd) : fd_(fd) {}
  owned_fd(owned_fd&& other) noexcept : fd_(other.release()) {}
  owned_fd& operator=(owned_fd&& other) noexcept {
    if (this != &other) {
      close_now();
      fd_ = other.release();
    }
    return *this;
  }
  // A failed close has nothing left to tell here; errno stays as it was.
  ~owned_fd() {
    const int saved = errno;
    close_now();
    errno = saved;
  }

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  int release() { return std::exchange(fd_, -1); }
  // Closes it now: 0, or the errno of a failed close. An interrupted close
  // has closed the descriptor all the same.
  int close_now() {
    if (fd_ < 0) return 0;
    return ::close(release()) == 0 || errno == EINTR ? 0 : errno;
  }

private:
  int fd_ = -1;
};

struct dir_closer {
  void operator()(DIR* d) const {
    const int saved = errno;
    closedir(d);
    errno = saved;
  }
};

// An open folder, closed when its owner goes.
using owned_dir = std::unique_ptr<DIR, dir_closer>;

} // namespace tagnix::platform
