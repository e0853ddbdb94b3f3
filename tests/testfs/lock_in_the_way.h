// The fixture of the tests of what stands in the folder lock's way: the
// names in the backing folder, what is in the lock folder, and a holder of
// this machine whose process is gone.
#pragma once

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/lock_holder.h"
#include "testfs/fixture.h"

namespace tagnix::e2e {

class LockInTheWay : public OnTestFs {
protected:
  // The names in the backing folder, those of the lock's and the run's own
  // folders too.
  std::vector<std::string> backing_names() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(backing_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  // What stands in the lock folder, or -1 where there is none.
  long lock_entries() const {
    const fs::path lock = backing_ / platform::LOCK_FOLDER;
    if (!fs::is_directory(lock)) return -1;
    return std::distance(fs::directory_iterator(lock), fs::directory_iterator());
  }

  // A holder of this machine whose process is gone.
  static platform::lock_holder gone_here() {
    const pid_t gone = fork();
    if (gone == 0) _exit(0);
    waitpid(gone, nullptr, 0);
    platform::lock_holder left;
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    left.machine = host;
    left.boot = slurp("/proc/sys/kernel/random/boot_id");
    while (!left.boot.empty() && left.boot.back() == '\n') left.boot.pop_back();
    struct stat ns;
    if (stat("/proc/self/ns/pid", &ns) == 0) left.pid_namespace = std::to_string(ns.st_ino);
    left.pid = gone;
    left.since = "20261225T231005Z";
    return left;
  }
};

} // namespace tagnix::e2e
