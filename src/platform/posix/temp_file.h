// A new file of the run's own beside a listing file, in which a listing is
// written before it replaces the listing file: kept under the listing's name,
// or removed.
#pragma once

#include <cassert>
#include <cerrno>
#include <exception>
#include <optional>

#include "platform/posix/made_names.h"
#include "platform/posix/owned.h"
#include "platform/posix/posix.h"

namespace tagnix::platform {

// A new file of the run's own beside `name` in the current folder, as a
// listing is written before it replaces the listing file: kept under `name`
// by commit, or removed by discard. The signals that end the program are held
// from its making until then. In a folder where such a file could stay
// behind (its removal forbidden), none is made.
class temp_file {
public:
  temp_file() = default;
  temp_file(temp_file&&) = delete;
  // Every way out commits or discards it but an exception's, which is
  // discarded here: a path that forgets it is a fault of the caller's.
  ~temp_file() {
    assert((!name_ || std::uncaught_exceptions() > exceptions_) &&
           "a listing's new file neither committed nor discarded");
    const int saved = errno;
    discard();
    errno = saved;
  }

  // Makes it: false when it cannot be made, told.
  bool create(const char* name);
  // False in a folder that forbids removal, where such a file could stay
  // behind: Access is denied, told once in the run.
  static bool allowed();
  int fd() const { return fd_.get(); }
  // Closes it before it takes its name: 0 or the errno.
  int close_now() { return fd_.close_now(); }
  // Renames it over `name`: 0, or the errno, and then it is removed. The
  // descriptor, if still open, stays with the owner.
  int commit(const char* name);
  // Hands over the descriptor of a committed file.
  owned_fd take_fd() { return std::move(fd_); }
  // Removes it unless committed. Where that is forbidden, no more such files
  // are made in the folder, and the failure that kept it is taken as told.
  void discard();

private:
  made_name name_{}; // made and not yet committed or removed
  owned_fd fd_{};
  std::optional<signals_held> signals_{};
  [[maybe_unused]] int exceptions_ = std::uncaught_exceptions(); // read by the check alone
};

} // namespace tagnix::platform
