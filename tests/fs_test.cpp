// The program on file systems that lack an exclusive rename, hard links or
// letter case, mounted for real through the test file system.
#include <csignal>
#include <map>
#include <random>

#include <sys/resource.h>

#include "e2e.h"
#include "platform/platform.h"
#include "testfs/testfs.h"

namespace tagnix::e2e {
namespace {

const std::string DUPLICATE = "A duplicate file name exists, or the file cannot be found.\n";

// A folder on the test file system: the program runs in the mount, and the
// test sees the backing folder as well.
class OnTestFs : public Folder {
protected:
  void SetUp() override {
    Folder::SetUp();
    TAGNIX_REQUIRE_FUSE();
    backing_ = make_temp("tagnix-backing-");
  }
  void TearDown() override {
    testfs::stop(fs_);
    std::error_code ignored;
    fs::remove_all(backing_, ignored);
    Folder::TearDown();
  }
  void mount(const std::vector<std::string>& options) { testfs::start(fs_, backing_, work_, options); }

  // Every entry with its content, listing files left out.
  std::map<std::string, std::string> files() const {
    std::map<std::string, std::string> state;
    for (const std::string& n : entries()) state[n] = content(n);
    return state;
  }

  // Runs platform::run in the mount, as the program would; what it says.
  std::string run_here(const platform::command& c) {
    const fs::path back = fs::current_path();
    fs::current_path(work_);
    testing::internal::CaptureStderr();
    platform::run(c);
    const std::string said = testing::internal::GetCapturedStderr();
    fs::current_path(back);
    return said;
  }

  testfs::instance fs_;
  fs::path backing_;
};

// What a volume lacks, from nothing to both ways of renaming without replacing.
struct volume {
  const char* what;
  std::vector<std::string> options;
};

const volume CASE_SENSITIVE[] = {
    {"ExclusiveRename", {}},
    {"HardLinksOnly", {"--no-noreplace"}},
    {"Neither", {"--no-noreplace", "--no-links"}},
};
const volume CASE_INSENSITIVE[] = {
    {"ExclusiveRename", {"--fold-case"}},
    {"HardLinksOnly", {"--no-noreplace", "--fold-case"}},
    {"Neither", {"--no-noreplace", "--no-links", "--fold-case"}},
};

void PrintTo(const volume& v, std::ostream* os) { *os << v.what; }

class EveryVolume : public OnTestFs, public testing::WithParamInterface<volume> {};
class CaseInsensitive : public EveryVolume {};

std::string volume_name(const testing::TestParamInfo<volume>& info) { return info.param.what; }
INSTANTIATE_TEST_SUITE_P(CaseSensitive, EveryVolume, testing::ValuesIn(CASE_SENSITIVE), volume_name);
INSTANTIATE_TEST_SUITE_P(CaseInsensitive, EveryVolume, testing::ValuesIn(CASE_INSENSITIVE), volume_name);
INSTANTIATE_TEST_SUITE_P(Fs, CaseInsensitive, testing::ValuesIn(CASE_INSENSITIVE), volume_name);

TEST_P(EveryVolume, RenamesButNeverOntoAnotherFile) {
  ASSERT_NO_FATAL_FAILURE(mount(GetParam().options));
  touch("[G] a [x264].mkv", "A");
  touch("[G] b [x264].mkv", "B");
  touch("b [G].mkv", "taken");
  const outcome r = run({"*.mkv"}, "y\ny\ny\n");
  EXPECT_EQ(r.err, DUPLICATE);
  EXPECT_EQ(files(), (std::map<std::string, std::string>{
                         {"[G] b [x264].mkv", "B"}, {"a [G].mkv", "A"}, {"b [G].mkv", "taken"}}));
}

// The new name is taken by the file itself: the rename goes through a
// temporary name, but never onto another file's name in other letter case.
TEST_P(CaseInsensitive, ChangesOnlyTheLetterCase) {
  ASSERT_NO_FATAL_FAILURE(mount(GetParam().options));
  touch("Show.MKV", "S");
  touch("Other.mkv", "O");
  const std::string_view words[] = {"Show.MKV", "Show.mkv"}, onto[] = {"Other.mkv", "SHOW.MKV"};
  EXPECT_EQ(run_here({platform::verb::ren, words, {}}), "");
  EXPECT_EQ(run_here({platform::verb::ren, onto, {}}), DUPLICATE);
  EXPECT_EQ(files(), (std::map<std::string, std::string>{{"Other.mkv", "O"}, {"Show.mkv", "S"}}));
}

// The lookup lists the name as the folder stores it: typed in other letter
// case, a name is not located, though the folder would find the file by it.
TEST_P(CaseInsensitive, LocatesANameOnlyInItsOwnLetterCase) {
  ASSERT_NO_FATAL_FAILURE(mount(GetParam().options));
  touch("Show [x264].mkv", "S");
  const outcome typed = run({"show [x264].mkv"}, "y\n");
  EXPECT_EQ(typed.out,
            "Could not locate file with:  dir /b \"show [x264].mkv\" > tagnix.tmp\n"
            " (show [x264].mkv != Show [x264].mkv)");
  EXPECT_EQ(content("tagnix.tmp"), "Show [x264].mkv\n");
  const outcome stored = run({"Show [x264].mkv"}, "y\n");
  EXPECT_NE(stored.out.find("ren \"Show [x264].mkv\" \"Show.mkv\""), std::string::npos) << stored.out;
  EXPECT_EQ(files(), (std::map<std::string, std::string>{{"Show.mkv", "S"}}));
}

// Another process moves a file onto the old name between the hard link and
// the removal of the old name: that file is not the one renamed, and stays.
TEST_F(OnTestFs, LeavesAFileMovedOntoTheOldNameMeanwhile) {
  ASSERT_NO_FATAL_FAILURE(mount({"--no-noreplace", "--swap-on-link=other"}));
  touch("[G] a [x264].mkv", "A");
  write_file(backing_ / "other", "not renamed");
  const outcome r = run({"[G] a [x264].mkv"}, "y\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(files(), (std::map<std::string, std::string>{{"[G] a [x264].mkv", "not renamed"}, {"a [G].mkv", "A"}}));
}

// When a rename cannot be undone, the message says where the file is now.
TEST_F(OnTestFs, NamesWhereTheFileIsWhenTheWayBackFails) {
  ASSERT_NO_FATAL_FAILURE(mount({"--no-noreplace", "--refuse-unlink"}));
  touch("[G] a [x264].mkv", "A");
  const outcome r = run({"[G] a [x264].mkv"}, "y\n");
  EXPECT_EQ(r.err, "The file is now under both names, \"[G] a [x264].mkv\" and \"a [G].mkv\".\n");
  EXPECT_EQ(files(), (std::map<std::string, std::string>{{"[G] a [x264].mkv", "A"}, {"a [G].mkv", "A"}}));
}

TEST_F(OnTestFs, NamesTheTemporaryNameWhenACaseOnlyRenameIsStuckThere) {
  ASSERT_NO_FATAL_FAILURE(mount({"--fold-case", "--refuse-rename-from=.tagnix-"}));
  touch("Show.MKV", "S");
  const std::string_view words[] = {"Show.MKV", "Show.mkv"};
  const std::string said = run_here({platform::verb::ren, words, {}});
  const auto state = files();
  ASSERT_EQ(state.size(), 1u);
  const std::string held = state.begin()->first;
  EXPECT_TRUE(held.starts_with(".tagnix-")) << held;
  EXPECT_EQ(state.begin()->second, "S");
  EXPECT_EQ(said, "The file is now named \"" + held + "\".\n");
}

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
    const std::string path = binary();
    execl(path.c_str(), path.c_str(), "*.mkv", nullptr);
  }

  void case_only() {
    for (const auto& [from, to] : case_renames_) {
      const std::string_view words[] = {from, to};
      platform::run({platform::verb::ren, words, {}});
    }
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
  ASSERT_NO_FATAL_FAILURE(mount({"--no-noreplace", "--term-after-link"}));
  fresh_files(program_renames_);
  EXPECT_TRUE(run_child(-1, 0, [this] { program(); }));
  EXPECT_EQ(damage(program_renames_), "");
  EXPECT_FALSE(exists(program_renames_[0].first));
}

TEST_F(Killed, BetweenTheStepsOfACaseOnlyRename) {
  ASSERT_NO_FATAL_FAILURE(mount({"--fold-case", "--term-after-rename-to=.tagnix-"}));
  fresh_files(case_renames_);
  EXPECT_TRUE(run_child(-1, 0, [this] { case_only(); }));
  EXPECT_EQ(damage(case_renames_), "");
  EXPECT_TRUE(exists(case_renames_[0].second));
}

TEST_F(Killed, AtRandomOnAVolumeWithoutExclusiveRename) {
  ASSERT_NO_FATAL_FAILURE(mount({"--no-noreplace", "--delay-ms=15"}));
  kill_at_random(program_renames_, FILES * 45, [this] { program(); });
}

TEST_F(Killed, AtRandomInCaseOnlyRenames) {
  ASSERT_NO_FATAL_FAILURE(mount({"--fold-case", "--delay-ms=15"}));
  kill_at_random(case_renames_, FILES * 30, [this] { case_only(); });
}

} // namespace
} // namespace tagnix::e2e
