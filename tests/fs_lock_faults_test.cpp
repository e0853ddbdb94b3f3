// The folder's lock where something is in its way: an empty lock, a lock
// whose making answered EIO, one that cannot be taken away, a full volume, a
// union that shows another holder, a run killed at any point. None leaves a
// run waiting for ever, or an empty lock behind.
#include <chrono>
#include <csignal>
#include <thread>

#include <sys/file.h>
#include <sys/wait.h>

#include "platform/lock_holder.h"
#include "platform/messages.h"
#include "testfs/lock_in_the_way.h"
#include "testfs/volumes.h"

namespace tagnix::e2e {
namespace {

bool has_strace() { return std::system("strace -V >/dev/null 2>&1") == 0; }

// Each case: what stands in the lock's way, and what the run then says and
// does. No case waits for ever (the run's time is bounded), and none leaves a
// lock folder behind where the run took it.
TEST_F(LockInTheWay, NoneKeepsTheRunWaiting) {
  const platform::lock_holder left = gone_here();
  const std::string holder = platform::holder_name(left);
  const std::string TAKEN_OVER = platform::taken_over_message(left) + "\n";
  const struct {
    const char* what;
    std::vector<std::string> options;
    std::function<void(const fs::path& lock)> plant;
    std::string said; // where it begins with a ".", the end of what is said
    bool renamed;
    bool lock_stays;
  } cases[] = {
      {"an empty lock, left by an earlier version", testfs::options_of("Neither"),
       [](const fs::path& lock) { fs::create_directory(lock); }, std::string(platform::TOOK_OVER_EMPTY) + "\n", true,
       false},
      {"the same through a share", testfs::options_of("SmbShare"),
       [](const fs::path& lock) { fs::create_directory(lock); }, std::string(platform::TOOK_OVER_EMPTY) + "\n", true,
       false},
      {"a making of the lock that answered EIO once made",
       testfs::options_of("Neither", {"--lock-eio=1", "--lock-eio-made"}), [](const fs::path&) {}, "", true, false},
      {"the same through a share", testfs::options_of("SmbShare", {"--lock-eio=2", "--lock-eio-made"}),
       [](const fs::path&) {}, "", true, false},
      {"a stale holder that is a file", testfs::options_of("Neither"),
       [&](const fs::path& lock) {
         fs::create_directory(lock);
         write_file(lock / holder, "");
       },
       ", which held the folder's lock .tagnix.lock, cannot be removed: It holds what no tagnix made. "
       "Remove it by hand.\n" +
           TAKEN_OVER,
       true, false},
      {"a stale lock of another user: its holder cannot be removed (EACCES)",
       testfs::options_of("Neither", {"--refuse-rmdir=" + holder.substr(0, holder.find("_start"))}),
       [&](const fs::path& lock) { fs::create_directories(lock / holder); },
       ", which held the folder's lock .tagnix.lock, cannot be removed: Access is denied. Remove it by hand.\n" +
           TAKEN_OVER,
       true, false},
      {"a stale lock that cannot be moved (another's, in a sticky folder)",
       testfs::options_of("Neither", {"--refuse-rename-from=.tagnix.lock"}),
       [&](const fs::path& lock) { fs::create_directories(lock / holder); },
       platform::stuck_message(left, platform::DENIED) + "\n" + DENIED, false, true},
      {"a lock folder that cannot be given back (EBUSY): it stays, named",
       testfs::options_of("SmbShare", {"--lock-busy"}), [](const fs::path&) {},
       platform::not_removed_message(platform::IN_USE) + "\n", true, true},
      {"a folder's rename that loses what is in it (fusefat): the lock is made in place",
       testfs::options_of("Neither", {"--rename-loses-contents"}), [](const fs::path&) {}, "", true, false},
      {"a folder that lists every name in lower case (lowntfs-3g -o ignore_case): the holder is known",
       testfs::options_of("FoldingNeither", {"--list-lower"}), [](const fs::path&) {}, "", true, false},
      {"a full volume, where the rename needs no space", testfs::options_of("Neither", {"--mkdir-enospc"}),
       [](const fs::path&) {}, platform::unmade_message(platform::NO_SPACE) + "\n", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(mount(c.options));
    touch("[G] a [x264].mkv", "A");
    c.plant(backing_ / platform::LOCK_FOLDER);
    run_options o;
    o.seconds = 15;
    const outcome r = run({"*.mkv"}, "y\n", o);
    if (c.said.starts_with(","))
      EXPECT_TRUE(r.err.starts_with("The folder .tagnix-") && r.err.find(c.said) != std::string::npos) << r.err;
    else
      EXPECT_EQ(r.err, c.said);
    EXPECT_EQ(exists("a [G].mkv"), c.renamed);
    EXPECT_EQ(lock_entries() >= 0, c.lock_stays);
    EXPECT_NE(lock_entries(), 0) << "an empty lock";
    // Only a lock taken out of the way whose contents cannot go stays.
    std::size_t own = 0;
    for (const std::string& n : backing_names()) own += n.starts_with(".tagnix-");
    EXPECT_EQ(own, c.said.starts_with(",") ? 1u : 0u);
    testfs::stop(fs_);
    for (const auto& e : fs::directory_iterator(backing_)) fs::remove_all(e.path());
  }
}

// A wait for the lock is said before the ren line it holds back, on the
// folder's first rename by the check as on a later one: never between a ren
// line and its outcome, where a log's reader would take the message for it.
TEST_F(LockInTheWay, AWaitIsSaidBeforeTheRenLine) {
  for (const std::size_t held_at : {1u, 2u}) {
    SCOPED_TRACE(held_at);
    ASSERT_NO_FATAL_FAILURE(mount(testfs::options_of("Neither")));
    touch("[G] a [x264].mkv", "A");
    touch("[G] b [x264].mkv", "B");
    const int folder = open(work_.c_str(), O_RDONLY | O_DIRECTORY);
    std::thread releaser;
    run_options o;
    std::size_t prompts = 0;
    // This machine's other run holds the lock for 1.5 s from that prompt on.
    o.at_prompt = [&](const std::string&) {
      if (++prompts == held_at) {
        flock(folder, LOCK_EX);
        releaser = std::thread([folder] {
          std::this_thread::sleep_for(std::chrono::milliseconds(1500));
          flock(folder, LOCK_UN);
        });
      }
      return reply{"y\n"};
    };
    const outcome r = run_shell("exec \"$0\" \"$@\" 2>&1", binary_, {"*.mkv"}, "", o);
    releaser.join();
    close(folder);
    const std::string waiting = std::string(platform::WAITING_FOR_ADVISORY) + "\n";
    const std::string ren = held_at == 1 ? "ren \"[G] a [x264].mkv\"" : "ren \"[G] b [x264].mkv\"";
    const std::size_t said = r.out.find(waiting), line = r.out.find(ren);
    ASSERT_NE(said, std::string::npos) << r.out;
    EXPECT_LT(said, line) << r.out;
    EXPECT_TRUE(exists("a [G].mkv") && exists("b [G].mkv")) << r.out;
    testfs::stop(fs_);
    for (const auto& e : fs::directory_iterator(backing_)) fs::remove_all(e.path());
  }
}

// A union of branches (mergerfs) whose lock folder shows another run's
// holder beside this one's: the run does not trust it, takes its own holder
// out and waits, saying for whom, until it is ended. It never renames that
// lock away, which on a union would take the other run's holder along:
// where such a rename is refused, it still waits, and renames nothing.
TEST_F(LockInTheWay, ALockThatShowsAnotherHolderIsNotTrusted) {
  platform::lock_holder other;
  other.machine = "elsewhere";
  other.pid = 4242;
  const std::string waiting =
      "Waiting for the folder's lock .tagnix.lock, held by process 4242 on elsewhere. If that "
      "process no longer runs, remove the folder .tagnix.lock by hand.\n";
  for (const std::vector<std::string>& more : {std::vector<std::string>{}, {"--refuse-rename-from=.tagnix.lock"}}) {
    SCOPED_TRACE(more.empty() ? "" : more[0]);
    std::vector<std::string> options = testfs::options_of("Neither", {"--lock-shows=" + platform::holder_name(other)});
    options.insert(options.end(), more.begin(), more.end());
    ASSERT_NO_FATAL_FAILURE(mount(options));
    touch("[G] a [x264].mkv", "A");
    write_file(io_ / "answers", "y\n");
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      dup2(open((io_ / "answers").c_str(), O_RDONLY), 0);
      dup2(open("/dev/null", O_WRONLY), 1);
      dup2(open((io_ / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
      if (chdir(work_.c_str()) != 0) _exit(126);
      execl(binary_.c_str(), binary_.c_str(), "*.mkv", static_cast<char*>(nullptr));
      _exit(127);
    }
    std::string said;
    for (int waited = 0; waited < 500 && said.find(waiting) == std::string::npos; ++waited) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      std::error_code none;
      if (fs::exists(io_ / "err", none)) said = slurp(io_ / "err");
    }
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_EQ(said, waiting);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    EXPECT_EQ(files(), (std::map<std::string, std::string>{{"[G] a [x264].mkv", "A"}}));
    EXPECT_EQ(lock_entries(), -1);
    testfs::stop(fs_);
    for (const auto& e : fs::directory_iterator(backing_)) fs::remove_all(e.path());
  }
}

// A run killed (SIGKILL) on entering any call that names a file (its trial
// folder's too, for a name that ends in a dot) leaves the lock folder absent
// or naming its holder, never empty; and the next run renames at once and
// takes away every folder of the run's own that the killed one left.
TEST_F(LockInTheWay, AKillAtAnyPointLeavesNoEmptyLock) {
  if (!has_strace()) GTEST_SKIP() << "no strace";
  for (const char* volume : {"Neither", "SmbShare"}) {
    SCOPED_TRACE(volume);
    ASSERT_NO_FATAL_FAILURE(mount(testfs::options_of(volume)));
    bool ran_through = false;
    for (int at = 1; at < 400 && !ran_through; ++at) {
      SCOPED_TRACE(at);
      for (const char* name : {"[G] a [x264].mkv", "[G] b [x264].mkv", "[G] d [x264]."}) touch(name, name);
      write_file(io_ / "answers", "y\ny\ny\n");
      std::fflush(nullptr);
      const pid_t pid = fork();
      if (pid == 0) {
        dup2(open((io_ / "answers").c_str(), O_RDONLY), 0);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        if (chdir(work_.c_str()) != 0) _exit(126);
        setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
        const std::string inject = "%file:signal=SIGKILL:when=" + std::to_string(at);
        execlp("strace", "strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=%file", "-e",
               ("inject=" + inject).c_str(), binary_.c_str(), "*x264*", static_cast<char*>(nullptr));
        _exit(127);
      }
      int status = 0;
      waitpid(pid, &status, 0);
      ran_through = WIFEXITED(status);
      ASSERT_NE(lock_entries(), 0) << "an empty lock";
      // A file for the next run to rename, under the lock.
      touch("[G] c [x264].mkv", "c");
      run_options o;
      o.seconds = 10;
      const outcome r = run({"*x264*"}, "y\ny\ny\ny\n", o);
      EXPECT_EQ(lock_entries(), -1);
      EXPECT_TRUE(exists("a [G].mkv") && exists("b [G].mkv") && exists("c [G].mkv") && exists("d [G].")) << r.err;
      for (const std::string& n : backing_names()) EXPECT_FALSE(n.starts_with(".tagnix-")) << n;
      for (const auto& e : fs::directory_iterator(backing_)) fs::remove_all(e.path());
    }
    EXPECT_TRUE(ran_through);
    testfs::stop(fs_);
  }
}

} // namespace
} // namespace tagnix::e2e
