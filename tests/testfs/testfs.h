// Starts and stops the test file system (testfs.cpp) for a test: mounted over
// a folder, backed by another, unmounted when the test ends or its process dies.
#pragma once

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <csignal>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace tagnix::testfs {

namespace fs = std::filesystem;

// Why the test file system cannot run here, or empty when it can.
inline std::string unusable() {
  if (access("/dev/fuse", R_OK | W_OK) != 0) return "/dev/fuse is missing or not open to this user";
  return {};
}

// Skips the test where FUSE is missing, but fails it under CI, where a skip
// would hide the file-system tests for good.
#define TAGNIX_REQUIRE_FUSE()                                                                                          \
  do {                                                                                                                 \
    if (const std::string why = ::tagnix::testfs::unusable(); !why.empty()) {                                          \
      if (std::getenv("CI")) FAIL() << "FUSE is needed under CI: " << why;                                             \
      GTEST_SKIP() << "no FUSE, the file-system test is skipped: " << why;                                             \
    }                                                                                                                  \
  } while (false)

inline bool mounted_at(const fs::path& at) {
  struct stat here, parent;
  return stat(at.c_str(), &here) == 0 && stat(at.parent_path().c_str(), &parent) == 0 && here.st_dev != parent.st_dev;
}

// One running instance; `options` are those of testfs.cpp.
struct instance {
  pid_t pid = -1;
  fs::path at;
};

// Mounts `backing` at `at` and waits until the mount is there.
inline void start(instance& fs, const fs::path& backing, const fs::path& at, const std::vector<std::string>& options) {
  std::vector<std::string> words = {TAGNIX_TESTFS};
  words.insert(words.end(), options.begin(), options.end());
  words.push_back(backing.string());
  words.push_back(at.string());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    // Should the test die, the file system ends and unmounts itself.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(1);
    execv(argv[0], argv.data());
    _exit(127);
  }
  ASSERT_GT(pid, 0) << "fork failed";
  fs.pid = pid;
  fs.at = at;
  for (int waited = 0; !mounted_at(at); ++waited) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      fs.pid = -1;
      FAIL() << "the test file system ended before it was mounted (status " << status << ")";
    }
    ASSERT_LT(waited, 500) << "the test file system was not mounted within 5 s";
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

inline void stop(instance& fs) {
  if (fs.pid < 0) return;
  pid_t helper = -1;
  const char* argv[] = {"fusermount3", "-u", "-z", fs.at.c_str(), nullptr};
  int status = 0;
  if (posix_spawnp(&helper, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ) == 0)
    waitpid(helper, &status, 0);
  if (mounted_at(fs.at)) umount2(fs.at.c_str(), MNT_DETACH);
  for (int waited = 0; waitpid(fs.pid, &status, WNOHANG) == 0; ++waited) {
    if (waited == 200) kill(fs.pid, SIGKILL);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  fs.pid = -1;
}

} // namespace tagnix::testfs
