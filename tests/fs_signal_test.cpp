// Signals that end the program in the middle of a rename of more than one
// step, on the test file system.
#include <chrono>
#include <csignal>
#include <random>
#include <thread>

#include <sys/resource.h>

#include "testfs/fixture.h"
#include "testfs/volumes.h"

namespace tagnix::e2e {
namespace {

// Signals that end a run in the middle of a rename of more than one step:
// every file is there once afterwards, whole, and no temporary name is left.
using renames = std::vector<std::pair<std::string, std::string>>;

class Killed : public OnTestFs {
protected:
  static constexpr int FILES = 4;
  static constexpr int RUNS = 24;

  void SetUp() override {
    OnTestFs::SetUp();
    for (int i = 0; i < FILES; ++i) {
      const std::string n = std::to_string(i);
      program_renames_.emplace_back("[G] " + n + " [x264].mkv", n + " [G].mkv");
      case_renames_.emplace_back("Show " + n + ".MKV", "Show " + n + ".mkv");
    }
  }

  void fresh_files(const renames& r) {
    for (const auto& e : fs::directory_iterator(backing_)) fs::remove(e.path());
    for (std::size_t i = 0; i < r.size(); ++i) touch(r[i].first, std::to_string(i));
  }

  // Runs `body` in a child in the mount; after `wait_ms` (if not negative) it
  // gets `signal`. True when a signal ended it.
  template <typename Body> bool run_child(int wait_ms, int signal, Body body) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      const rlimit no_core{0, 0};
      setrlimit(RLIMIT_CORE, &no_core);
      const int null = open("/dev/null", O_RDWR);
      dup2(null, 1);
      dup2(null, 2);
      if (chdir(work_.c_str()) != 0) _exit(126);
      body();
      _exit(0);
    }
    if (wait_ms >= 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(wait_ms));
      kill(pid, signal);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFSIGNALED(status);
  }

  // The program renaming every file of `r` it is asked about.
  void program() {
    const std::string yes = (io_ / "yes").string();
    std::string answers;
    for (int i = 0; i < FILES; ++i) answers += "y\n";
    write_file(yes, answers);
    const int in = open(yes.c_str(), O_RDONLY);
    dup2(in, 0);
    execl(binary_.c_str(), binary_.c_str(), "*.mkv", nullptr);
  }

  void case_only() {
    for (const auto& [from, to] : case_renames_) ren(from, to);
  }

  // What is wrong with the folder after the renames `r` were tried: empty
  // when each file is there once, under its old or its new name, whole.
  std::string damage(const renames& r) const {
    auto state = files();
    for (std::size_t i = 0; i < r.size(); ++i) {
      const auto& [from, to] = r[i];
      const std::size_t n = state.count(from) + state.count(to);
      if (n != 1) return from + " is there " + std::to_string(n) + " times";
      const std::string& now = state.count(to) ? to : from;
      if (state[now] != std::to_string(i)) return now + " holds " + state[now];
      state.erase(from);
      state.erase(to);
    }
    return state.empty() ? "" : "left behind: " + state.begin()->first;
  }

  // RUNS runs, each ended by one of the signals at a random moment within
  // `within_ms`, many of them within a rename, as each step is slowed down.
  template <typename Body> void kill_at_random(const renames& r, int within_ms, Body body) {
    static const int SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    int killed = 0, damaged = 0;
    for (int run = 0; run < RUNS; ++run) {
      fresh_files(r);
      const int wait = std::uniform_int_distribution(0, within_ms)(random);
      killed += run_child(wait, SIGNALS[std::uniform_int_distribution(0, 3)(random)], body);
      const std::string wrong = damage(r);
      if (!wrong.empty() && damaged++ == 0) ADD_FAILURE() << "run " << run << " (seed " << seed << "): " << wrong;
    }
    RecordProperty("runs", std::to_string(killed) + " of " + std::to_string(RUNS) + " killed, " +
                               std::to_string(damaged) + " damaged");
  }

  renames program_renames_, case_renames_;
};

// The test file system sends SIGTERM right after the first step.
TEST_F(Killed, BetweenTheLinkAndTheRemovalOfTheOldName) {
  ASSERT_NO_FATAL_FAILURE(mount(testfs::options_of("HardLinksOnly", {"--term-after-link"})));
  fresh_files(program_renames_);
  EXPECT_TRUE(run_child(-1, 0, [this] { program(); }));
  EXPECT_EQ(damage(program_renames_), "");
  EXPECT_FALSE(exists(program_renames_[0].first));
}

TEST_F(Killed, BetweenTheStepsOfACaseOnlyRename) {
  ASSERT_NO_FATAL_FAILURE(mount(testfs::options_of("FoldingExclusiveRename", {"--term-after-rename-to=.tagnix-"})));
  fresh_files(case_renames_);
  EXPECT_TRUE(run_child(-1, 0, [this] { case_only(); }));
  EXPECT_EQ(damage(case_renames_), "");
  EXPECT_TRUE(exists(case_renames_[0].second));
}

TEST_F(Killed, AtRandomOnAVolumeWithoutExclusiveRename) {
  ASSERT_NO_FATAL_FAILURE(mount(testfs::options_of("HardLinksOnly", {"--delay-ms=15"})));
  kill_at_random(program_renames_, FILES * 45, [this] { program(); });
}

TEST_F(Killed, AtRandomInCaseOnlyRenames) {
  ASSERT_NO_FATAL_FAILURE(mount(testfs::options_of("FoldingExclusiveRename", {"--delay-ms=15"})));
  kill_at_random(case_renames_, FILES * 30, [this] { case_only(); });
}

} // namespace
} // namespace tagnix::e2e
