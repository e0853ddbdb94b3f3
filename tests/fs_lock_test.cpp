// The folder's lock where renames go by the check: two runs through two
// mounts of one folder, as two machines on one share, lose no file; a run
// that waits for the lock says so and can be ended; a lock left by a
// process that is gone is taken over only on its own machine.
#include <chrono>
#include <csignal>
#include <map>
#include <set>
#include <thread>

#include <sys/file.h>
#include <sys/wait.h>

#include "platform/lock_holder.h"
#include "testfs/fixture.h"
#include "testfs/volumes.h"

namespace tagnix::e2e {
namespace {

using state = std::map<std::string, std::string>;

class FolderLock : public OnTestFs {
protected:
  void TearDown() override {
    testfs::stop(other_);
    OnTestFs::TearDown();
  }

  // Starts the program in `in` with `answers`, its output in io_; its pid.
  pid_t start(const fs::path& in, const std::string& pattern, const std::string& answers) {
    write_file(io_ / "answers", answers);
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      dup2(open((io_ / "answers").c_str(), O_RDONLY), 0);
      dup2(open((io_ / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
      dup2(open((io_ / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
      if (chdir(in.c_str()) != 0) _exit(126);
      execl(binary_.c_str(), binary_.c_str(), pattern.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    return pid;
  }

  // Waits until the program has said `text` on standard error; false when it
  // ended first, or has not said it in 30 s, far longer than it should take.
  bool wait_for_said(pid_t pid, const std::string& text) {
    for (int waited = 0; waited < 1500; ++waited) {
      std::error_code none;
      if (fs::exists(io_ / "err", none) && slurp(io_ / "err").find(text) != std::string::npos) return true;
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  // A lock folder of a run on another machine.
  void lock_of_another_machine() {
    platform::lock_holder other;
    other.machine = "elsewhere";
    other.boot = "6a1f0d2e-0000-4000-8000-000000000000";
    other.pid = 4242;
    other.since = "20261225T231005Z";
    fs::create_directories(backing_ / platform::LOCK_FOLDER / platform::holder_name(other));
  }

  // Every entry with its content, the lock folder left out.
  state files_but_lock() const {
    state s;
    for (const std::string& n : entries())
      if (n != platform::LOCK_FOLDER) s[n] = content(n);
    return s;
  }

  testfs::instance other_;
};

const std::vector<std::string> NO_EXCLUSIVE_RENAME = testfs::options_of("Neither");

// Two runs at once through two mounts of one folder, which share no advisory
// lock, as two machines: each new name is taken once and no file is lost.
TEST_F(FolderLock, TwoMountsAtOnceLoseNoFile) {
  // InodePerName: mergerfs over one folder twice, whose link's two names
  // report inode numbers of their own.
  for (const char* volume : {"Neither", "SmbShare", "LinksAnswerEIO", "InodePerName"}) {
    SCOPED_TRACE(volume);
    const std::vector<std::string> options = testfs::options_of(volume, {"--threads", "--delay-absent-ms=5"});
    const fs::path second = make_temp("tagnix-second-");
    ASSERT_NO_FATAL_FAILURE(mount(options));
    ASSERT_NO_FATAL_FAILURE(testfs::start(other_, backing_, second, options));
    constexpr int PAIRS = 12;
    std::multiset<std::string> before;
    for (int i = 0; i < PAIRS; ++i)
      for (const char* tag : {"x264", "AAC"}) {
        const std::string name = "p" + std::to_string(i) + " [" + tag + "].mkv";
        touch(name, name);
        before.insert(name);
      }
    std::string yes;
    for (int i = 0; i < 2 * PAIRS; ++i) yes += "y\n";
    write_file(io_ / "yes", yes);
    std::vector<pid_t> runs;
    for (const auto& [in, pattern] : {std::pair{work_, "*x264].mkv"}, std::pair{second, "*AAC].mkv"}}) {
      std::fflush(nullptr);
      const pid_t pid = fork();
      if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(open((io_ / "yes").c_str(), O_RDONLY), 0);
        dup2(null, 1);
        dup2(null, 2);
        if (chdir(in.c_str()) != 0) _exit(126);
        execl(binary_.c_str(), binary_.c_str(), pattern, static_cast<char*>(nullptr));
        _exit(127);
      }
      runs.push_back(pid);
    }
    for (const pid_t pid : runs) waitpid(pid, nullptr, 0);
    std::multiset<std::string> contents;
    std::size_t renamed_names = 0;
    for (const auto& [name, text] : files()) {
      contents.insert(text);
      renamed_names += name.find('[') == std::string::npos;
    }
    EXPECT_EQ(contents, before);
    EXPECT_EQ(renamed_names, static_cast<std::size_t>(PAIRS));
    testfs::stop(other_);
    testfs::stop(fs_);
    std::error_code ignored;
    fs::remove_all(second, ignored);
    for (const auto& e : fs::directory_iterator(backing_)) fs::remove_all(e.path());
  }
}

// A run that waits for the lock says once what it waits for, and SIGTERM
// ends it there: no file is renamed or lost, and another's lock stays.
TEST_F(FolderLock, ASignalEndsAWaitForTheLock) {
  const struct {
    const char* held_by;
    std::vector<std::string> options;
    std::string said;
  } cases[] = {
      {"another program's advisory lock", NO_EXCLUSIVE_RENAME,
       "Waiting for another program that holds the folder's lock.\n"},
      {"another machine's lock folder", NO_EXCLUSIVE_RENAME,
       "Waiting for the folder's lock .tagnix.lock, held by process 4242 on elsewhere since 2026-12-25 23:10:05 UTC. "
       "If that process no longer runs, remove the folder .tagnix.lock by hand.\n"},
      {"another machine's lock folder, its making answering EIO", testfs::options_of("Neither", {"--lock-eio=3"}),
       "held by process 4242 on elsewhere"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.held_by);
    ASSERT_NO_FATAL_FAILURE(mount(c.options));
    touch("[G] a [x264].mkv", "A");
    const bool advisory = c.said.starts_with("Waiting for another");
    const int folder = open(work_.c_str(), O_RDONLY | O_DIRECTORY);
    if (advisory)
      ASSERT_EQ(flock(folder, LOCK_EX), 0);
    else
      lock_of_another_machine();
    const state before = files_but_lock();
    const pid_t pid = start(work_, "*.mkv", "y\n");
    EXPECT_TRUE(wait_for_said(pid, c.said)) << c.held_by << ": " << slurp(io_ / "err");
    kill(pid, SIGTERM);
    int status = 0;
    for (int waited = 0; waitpid(pid, &status, WNOHANG) == 0; ++waited) {
      // Where the signal does not end the wait, the lock is let go.
      if (waited == 500) {
        flock(folder, LOCK_UN);
        fs::remove_all(backing_ / platform::LOCK_FOLDER);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    close(folder);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << c.held_by;
    EXPECT_EQ(files_but_lock(), before) << c.held_by;
    EXPECT_EQ(fs::exists(backing_ / platform::LOCK_FOLDER), !advisory) << c.held_by;
    const std::string said = slurp(io_ / "err");
    EXPECT_EQ(said.find(c.said), said.rfind(c.said)) << c.held_by << ": said more than once";
    testfs::stop(fs_);
    for (const auto& e : fs::directory_iterator(backing_)) fs::remove_all(e.path());
  }
}

// The lock is given back before the program waits for a person: a run at
// its prompt keeps no other run waiting, and none leaves the lock behind.
TEST_F(FolderLock, IsGivenBackWhileAPersonIsAsked) {
  ASSERT_NO_FATAL_FAILURE(mount(NO_EXCLUSIVE_RENAME));
  touch("[G] a [x264].mkv", "A");
  touch("[G] b [x264].mkv", "B");
  std::vector<bool> locked;
  run_options o;
  o.at_prompt = [&](const std::string&) {
    locked.push_back(fs::exists(backing_ / platform::LOCK_FOLDER));
    return reply{"y\n"};
  };
  const outcome r = run({"*.mkv"}, "", o);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(locked, (std::vector<bool>{false, false}));
  EXPECT_EQ(files(), (state{{"a [G].mkv", "A"}, {"b [G].mkv", "B"}}));
}

std::string this_machine() {
  char host[256] = {};
  gethostname(host, sizeof host - 1);
  return host;
}

std::string this_boot() {
  std::string boot = slurp("/proc/sys/kernel/random/boot_id");
  while (!boot.empty() && boot.back() == '\n') boot.pop_back();
  return boot;
}

// A lock left on this machine by a process that is gone is taken over, and
// said; the run renames and leaves no lock behind.
TEST_F(FolderLock, TakesOverALockLeftByAProcessThatIsGone) {
  ASSERT_NO_FATAL_FAILURE(mount(NO_EXCLUSIVE_RENAME));
  touch("[G] a [x264].mkv", "A");
  const pid_t gone = fork();
  if (gone == 0) _exit(0);
  waitpid(gone, nullptr, 0);
  platform::lock_holder left;
  left.machine = this_machine();
  left.boot = this_boot();
  struct stat ns;
  ASSERT_EQ(stat("/proc/self/ns/pid", &ns), 0);
  left.pid_namespace = std::to_string(ns.st_ino);
  left.pid = gone;
  left.since = "20261225T231005Z";
  fs::create_directories(backing_ / platform::LOCK_FOLDER / platform::holder_name(left));
  const outcome r = run({"*.mkv"}, "y\n");
  EXPECT_EQ(r.err, platform::taken_over_message(left) + "\n");
  EXPECT_EQ(files(), (state{{"a [G].mkv", "A"}}));
}

// EIO from the lock's making is tried again a bounded number of times; then
// the rename is refused with it, the file keeps its name, and nothing of the
// lock stays.
TEST_F(FolderLock, RefusesTheRenameWhenMakingTheLockKeepsFailing) {
  ASSERT_NO_FATAL_FAILURE(mount(testfs::options_of("Neither", {"--lock-eio=1000"})));
  touch("[G] a [x264].mkv", "A");
  const outcome r = run({"*.mkv"}, "y\n");
  EXPECT_EQ(r.err, DEVICE_ERROR);
  EXPECT_EQ(files(), (state{{"[G] a [x264].mkv", "A"}}));
}

} // namespace
} // namespace tagnix::e2e
