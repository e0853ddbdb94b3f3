// The registry of the names a run makes: every way out of the program takes
// away what is still on it, a folder after what was made in it, and a file
// moved to a name of the run's own goes back only where its old name is free.
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/posix/made_names.h"
#include "temp_folder.h"

namespace tagnix::platform {
namespace {

namespace fs = std::filesystem;

int make_folder(const char* path) { return mkdir(path, 0700) == 0 ? 0 : errno; }

int make_file(const char* path) {
  const int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  return fd >= 0 && close(fd) == 0 ? 0 : errno;
}

// Makes an outer folder, a folder in it on a slot the registry had before
// (so that the order of making, not of slots, decides), a file, and moves
// "person.mkv" to a name of the run's own; then `end`. Never returns. The
// names are never destroyed: only the registry may take them away.
[[noreturn]] void make_names_and(bool take_old_name, const std::function<void()>& end) {
  const rlimit no_core{0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  static made_name* const names = new made_name[5];
  {
    const signals_held held;
    const bool made =
        names[0].make_at(made_kind::file, "first", make_file) == 0 &&
        names[1].make_at(made_kind::folder, "outer", make_folder) == 0 && names[0].remove() == 0 &&
        names[2].make_at(made_kind::folder, "outer/inner", make_folder) == 0 &&
        names[3].make_own(made_kind::file, "tagnix.tmp", "", make_file) == 0 &&
        names[4].make_own(
            made_kind::moved, "tagnix", ".ren",
            [](const char* path) { return rename("person.mkv", path) == 0 ? 0 : errno; }, "person.mkv") == 0;
    if (!made) _exit(100);
    if (take_old_name) tests::write_file("person.mkv", "another's");
  }
  end();
  _exit(101);
}

class MadeNames : public tests::TempFolder {};

TEST_F(MadeNames, EveryWayOutTakesAwayWhatIsRegistered) {
  const struct {
    const char* way;
    std::function<void()> end;
    int signal, status;
    bool old_name_taken;
  } cases[] = {
      {"SIGTERM", [] { raise(SIGTERM); }, SIGTERM, 0, false},
      {"SIGQUIT", [] { kill(getpid(), SIGQUIT); }, SIGQUIT, 0, false},
      {"exit", [] { std::exit(3); }, 0, 3, false},
      {"SIGHUP, the old name taken meanwhile", [] { raise(SIGHUP); }, SIGHUP, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.way);
    tests::write_file(work_ / "person.mkv", "mine");
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      if (chdir(work_.c_str()) != 0) _exit(102);
      make_names_and(c.old_name_taken, c.end);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    if (c.signal)
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status;
    else
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.status) << status;
    std::map<std::string, std::string> expected{{"person.mkv", "mine"}};
    if (c.old_name_taken)
      expected = {{"person.mkv", "another's"}, {".tagnix-" + std::to_string(pid) + "-0.ren", "mine"}};
    std::map<std::string, std::string> left;
    for (const auto& e : fs::directory_iterator(work_))
      left[e.path().filename().string()] = e.is_directory() ? "<dir>" : tests::slurp(e.path());
    EXPECT_EQ(left, expected);
    for (const auto& e : fs::directory_iterator(work_)) fs::remove_all(e.path());
  }
}

} // namespace
} // namespace tagnix::platform
