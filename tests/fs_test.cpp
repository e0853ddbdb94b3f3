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

// Signals that end a run at random moments, many of them in the middle of a
// rename of more than one step (each step is slowed down): every file is
// there once afterwards, whole, and no temporary name is left behind.
struct killed_runs {
  int runs = 0;
  int killed = 0;
};

class Killed : public OnTestFs {
protected:
  static constexpr int FILES = 4;
  static constexpr int RUNS = 24;

  // Starts `body` in a child in the mount, ends it with a random signal after
  // a random wait of up to `within_ms`; true when the signal ended it.
  template <typename Body> bool kill_at_random(std::mt19937& random, int within_ms, Body body) {
    static const int SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      const rlimit no_core{0, 0};
      setrlimit(RLIMIT_CORE, &no_core);
      if (chdir(work_.c_str()) != 0) _exit(126);
      body();
      _exit(0);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution(0, within_ms)(random)));
    kill(pid, SIGNALS[std::uniform_int_distribution(0, 3)(random)]);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFSIGNALED(status);
  }

  // Each file once under its old or its new name, content intact, nothing else.
  void expect_each_once(const std::vector<std::pair<std::string, std::string>>& renames) {
    auto state = files();
    for (std::size_t i = 0; i < renames.size(); ++i) {
      const auto& [from, to] = renames[i];
      const std::size_t n = state.count(from) + (from != to ? state.count(to) : 0);
      EXPECT_EQ(n, 1u) << from;
      const std::string& now = state.count(to) ? to : from;
      EXPECT_EQ(state[now], std::to_string(i)) << now;
      state.erase(from);
      state.erase(to);
    }
    EXPECT_TRUE(state.empty()) << "left behind: " << state.begin()->first;
  }

  std::mt19937 seeded() {
    const unsigned seed = std::random_device{}();
    RecordProperty("seed", std::to_string(seed));
    return std::mt19937(seed);
  }
};

TEST_F(Killed, ProgramOnAVolumeWithoutExclusiveRename) {
  ASSERT_NO_FATAL_FAILURE(mount({"--no-noreplace", "--delay-ms=15"}));
  std::mt19937 random = seeded();
  std::vector<std::pair<std::string, std::string>> renames;
  for (int i = 0; i < FILES; ++i)
    renames.emplace_back("[G] " + std::to_string(i) + " [x264].mkv", std::to_string(i) + " [G].mkv");
  const std::string yes = io_ / "yes";
  write_file(yes, std::string(FILES * 2, 'y'));
  int killed = 0;
  for (int run = 0; run < RUNS && !HasFailure(); ++run) {
    for (const auto& e : fs::directory_iterator(backing_)) fs::remove(e.path());
    for (int i = 0; i < FILES; ++i) touch(renames[i].first, std::to_string(i));
    killed += kill_at_random(random, FILES * 30, [&] {
      const int in = open(yes.c_str(), O_RDONLY), out = open("/dev/null", O_WRONLY);
      dup2(in, 0);
      dup2(out, 1);
      dup2(out, 2);
      const std::string program = binary();
      execl(program.c_str(), program.c_str(), "*.mkv", nullptr);
    });
    expect_each_once(renames);
  }
  RecordProperty("killed", std::to_string(killed) + " of " + std::to_string(RUNS));
}

TEST_F(Killed, CaseOnlyRenamesOnAVolumeWithNeitherWay) {
  ASSERT_NO_FATAL_FAILURE(mount({"--no-noreplace", "--no-links", "--fold-case", "--delay-ms=15"}));
  std::mt19937 random = seeded();
  std::vector<std::pair<std::string, std::string>> renames;
  for (int i = 0; i < FILES; ++i)
    renames.emplace_back("Show " + std::to_string(i) + ".MKV", "Show " + std::to_string(i) + ".mkv");
  int killed = 0;
  for (int run = 0; run < RUNS && !HasFailure(); ++run) {
    for (const auto& e : fs::directory_iterator(backing_)) fs::remove(e.path());
    for (int i = 0; i < FILES; ++i) touch(renames[i].first, std::to_string(i));
    killed += kill_at_random(random, FILES * 30, [&] {
      const int out = open("/dev/null", O_WRONLY);
      dup2(out, 2);
      for (const auto& [from, to] : renames) {
        const std::string_view words[] = {from, to};
        platform::run({platform::verb::ren, words, {}});
      }
    });
    expect_each_once(renames);
  }
  RecordProperty("killed", std::to_string(killed) + " of " + std::to_string(RUNS));
}

} // namespace
} // namespace tagnix::e2e
