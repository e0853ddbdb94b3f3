// The program on file systems that lack an exclusive rename, hard links or
// letter case, mounted for real through the test file system.
#include <map>
#include <set>

#include <sys/wait.h>

#include "testfs/fixture.h"
#include "testfs/volumes.h"

namespace tagnix::e2e {
namespace {

using testfs::volume;
using testfs::volume_name;

class EveryVolume : public OnTestFs, public testing::WithParamInterface<volume> {};
class CaseInsensitive : public EveryVolume {};

INSTANTIATE_TEST_SUITE_P(CaseSensitive, EveryVolume, testing::ValuesIn(testfs::volumes_where_case(false)), volume_name);
INSTANTIATE_TEST_SUITE_P(CaseInsensitive, EveryVolume, testing::ValuesIn(testfs::volumes_where_case(true)),
                         volume_name);
INSTANTIATE_TEST_SUITE_P(Fs, CaseInsensitive, testing::ValuesIn(testfs::volumes_where_case(true)), volume_name);

TEST_P(EveryVolume, RenamesButNeverOntoAnotherFile) {
  ASSERT_NO_FATAL_FAILURE(mount(GetParam().options));
  touch("[G] a [x264].mkv", "A");
  touch("[G] b [x264].mkv", "B");
  touch("b [G].mkv", "taken");
  const outcome r = run({"*.mkv"}, "y\ny\ny\n");
  EXPECT_EQ(r.out, renamed("[G] a [x264].mkv", "a [G].mkv") + renamed("[G] b [x264].mkv", "b [G].mkv") +
                       nothing_to_do("b [G].mkv"));
  EXPECT_EQ(r.err, DUPLICATE);
  EXPECT_EQ(files(), (std::map<std::string, std::string>{
                         {"[G] b [x264].mkv", "B"}, {"a [G].mkv", "A"}, {"b [G].mkv", "taken"}}));
}

// ren renames a folder too, which has no hard link: where that was the way,
// the check for the target is.
TEST_P(EveryVolume, RenamesAFolder) {
  ASSERT_NO_FATAL_FAILURE(mount(GetParam().options));
  fs::create_directory(work_ / "old");
  fs::create_directory(work_ / "taken");
  EXPECT_EQ(ren_here("old", "new"), "");
  EXPECT_EQ(ren_here("new", "taken"), DUPLICATE);
  EXPECT_EQ(entries(), (std::vector<std::string>{"new", "taken"}));
}

// The new name is taken by the file itself: the rename goes through a
// temporary name, but never onto another file's name in other letter case.
TEST_P(CaseInsensitive, ChangesOnlyTheLetterCase) {
  ASSERT_NO_FATAL_FAILURE(mount(GetParam().options));
  touch("Show.MKV", "S");
  touch("Other.mkv", "O");
  EXPECT_EQ(ren_here("Show.MKV", "Show.mkv"), "");
  EXPECT_EQ(ren_here("Other.mkv", "SHOW.MKV"), DUPLICATE);
  EXPECT_EQ(files(), (std::map<std::string, std::string>{{"Other.mkv", "O"}, {"Show.mkv", "S"}}));
}

// The lookup lists the name as the folder stores it: typed in other letter
// case, a name is not located, though the folder would find the file by it.
TEST_P(CaseInsensitive, LocatesANameOnlyInItsOwnLetterCase) {
  ASSERT_NO_FATAL_FAILURE(mount(GetParam().options));
  touch("Show [x264].mkv", "S");
  const outcome typed = run({"show [x264].mkv"}, "y\n");
  EXPECT_EQ(typed.out, not_located("show [x264].mkv", "Show [x264].mkv"));
  EXPECT_EQ(content("tagnix.tmp"), "Show [x264].mkv\n");
  const outcome stored = run({"Show [x264].mkv"}, "y\n");
  EXPECT_EQ(stored.out, renamed("Show [x264].mkv", "Show.mkv"));
  EXPECT_EQ(files(), (std::map<std::string, std::string>{{"Show.mkv", "S"}}));
}

// A file renamed to other letter case while a prompt waits is not located
// by its old spelling afterwards.
TEST_P(CaseInsensitive, LooksAgainAfterAWait) {
  ASSERT_NO_FATAL_FAILURE(mount(GetParam().options));
  touch("[G] a [x264].mkv", "A");
  touch("[G] b [x264].mkv", "B");
  run_options o;
  o.at_prompt = [&](const std::string&) {
    std::error_code once; // the first prompt only
    fs::rename(backing_ / "[G] b [x264].mkv", backing_ / "[g] B [x264].mkv", once);
    return reply{"n\n"};
  };
  const outcome r = run({"*.mkv"}, "", o);
  EXPECT_EQ(r.out, asked("[G] a [x264].mkv", "a [G].mkv") + not_located("[G] b [x264].mkv", "[g] B [x264].mkv"));
}

// Two runs at once whose proposals are the same names: each new name is
// taken once, and no file is lost, also where the check and the rename are
// two steps.
TEST_P(EveryVolume, TwoRunsAtOnceLoseNoFile) {
  std::vector<std::string> options = GetParam().options;
  options.insert(options.end(), {"--threads", "--delay-absent-ms=5"});
  ASSERT_NO_FATAL_FAILURE(mount(options));
  constexpr int PAIRS = 12;
  std::map<std::string, std::string> before;
  for (int i = 0; i < PAIRS; ++i) {
    const std::string n = std::to_string(i);
    for (const char* tag : {"x264", "AAC"}) {
      const std::string name = "p" + n + " [" + tag + "].mkv";
      touch(name, name);
      before[name] = name;
    }
  }
  const fs::path answers = io_ / "answers";
  std::string yes;
  for (int i = 0; i < 2 * PAIRS; ++i) yes += "y\n";
  write_file(answers, yes);
  std::vector<pid_t> runs;
  for (const char* pattern : {"*x264].mkv", "*AAC].mkv"}) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      const int null = open("/dev/null", O_WRONLY);
      dup2(open(answers.c_str(), O_RDONLY), 0);
      dup2(null, 1);
      dup2(null, 2);
      if (chdir(work_.c_str()) != 0) _exit(126);
      execl(binary_.c_str(), binary_.c_str(), pattern, static_cast<char*>(nullptr));
      _exit(127);
    }
    runs.push_back(pid);
  }
  for (const pid_t pid : runs) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::multiset<std::string> contents, expected;
  for (const auto& [name, text] : files()) contents.insert(text);
  for (const auto& [name, text] : before) expected.insert(text);
  EXPECT_EQ(contents, expected);
  std::size_t renamed_names = 0;
  for (const auto& [name, text] : files()) renamed_names += name.find('[') == std::string::npos;
  EXPECT_EQ(renamed_names, static_cast<std::size_t>(PAIRS));
}

// A new name over the folder's limit is never handed to the file system,
// which would lose the file (as fusefat does).
TEST_F(OnTestFs, RefusesANameOverTheFoldersLimit) {
  ASSERT_NO_FATAL_FAILURE(mount(testfs::options_of("Neither", {"--name-max=40"})));
  const std::string name = "[G]" + std::string(37, 'a'), proposed = std::string(37, 'a') + " [G]";
  touch(name, "long");
  const outcome r = run({name}, "y\n");
  EXPECT_EQ(r.out, renamed(name, proposed));
  EXPECT_EQ(r.err, TOO_LONG);
  EXPECT_EQ(files(), (std::map<std::string, std::string>{{name, "long"}}));
}

TEST_F(OnTestFs, SaysWhenAListingsNameIsOverTheFoldersLimit) {
  ASSERT_NO_FATAL_FAILURE(mount(testfs::options_of("ExclusiveRename", {"--name-max=9"})));
  touch("[G] a.mkv", "A");
  const outcome r = run({"[G] a.mkv"}, "y\n");
  EXPECT_EQ(r.out, could_not_open("[G] a.mkv"));
  EXPECT_EQ(r.err, TOO_LONG);
  EXPECT_EQ(files(), (std::map<std::string, std::string>{{"[G] a.mkv", "A"}}));
}

// A FUSE file system that answers ENOENT to the listing's open now and then,
// as ntfs-3g does while another process renames over the name: the open is
// tried again, a bounded number of times. One that answers so to every open
// of the name while the folder is there, as a mergerfs mount does while its
// entry cache holds a name that another mount's rename took off every branch:
// the run's new file makes the name as it replaces it.
TEST_F(OnTestFs, OpensAListingAgainAfterENOENT) {
  for (const char* refusals : {"3", "1000"}) {
    SCOPED_TRACE(std::string(refusals) + " refused opens");
    ASSERT_NO_FATAL_FAILURE(
        mount(testfs::options_of("ExclusiveRename", {std::string("--enoent-on-open=") + refusals})));
    touch("[G] a.mkv", "A");
    const outcome r = run({"[G] a.mkv"}, "n\n");
    EXPECT_EQ(r.out, asked("[G] a.mkv", "a [G].mkv")) << refusals;
    EXPECT_EQ(r.err, "") << refusals;
    EXPECT_EQ(slurp(backing_ / "tagnix.tmp"), "[G] a.mkv\n") << refusals;
    testfs::stop(fs_);
    fs::remove(backing_ / "[G] a.mkv");
    fs::remove(backing_ / "tagnix.tmp");
  }
}

// Where the new name is a hard link of the file, made by another run, the
// rename is refused as any taken name is: only names that differ in letter
// case alone go through a name of the program's own.
TEST_F(OnTestFs, ATakenNameThatIsAHardLinkIsNoCaseOnlyRename) {
  ASSERT_NO_FATAL_FAILURE(mount(testfs::options_of("HardLinksOnly", {"--refuse-unlink"})));
  touch("a.mkv", "A");
  fs::create_hard_link(backing_ / "a.mkv", backing_ / "b.mkv");
  EXPECT_EQ(ren_here("a.mkv", "b.mkv"), DUPLICATE);
  EXPECT_EQ(files(), (std::map<std::string, std::string>{{"a.mkv", "A"}, {"b.mkv", "A"}}));
}

// Another process moves a file onto the old name between the hard link and
// the removal of the old name: that file is not the one renamed, and stays.
TEST_F(OnTestFs, LeavesAFileMovedOntoTheOldNameMeanwhile) {
  ASSERT_NO_FATAL_FAILURE(mount(testfs::options_of("HardLinksOnly", {"--swap-on-link=other"})));
  touch("[G] a [x264].mkv", "A");
  write_file(backing_ / "other", "not renamed");
  const outcome r = run({"[G] a [x264].mkv"}, "y\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(files(), (std::map<std::string, std::string>{{"[G] a [x264].mkv", "not renamed"}, {"a [G].mkv", "A"}}));
}

// The same on a later rename of the run, once hard links have shown that
// they work and the old name is checked against the file the lookup found.
TEST_F(OnTestFs, LeavesAFileMovedOntoTheOldNameOnALaterRename) {
  ASSERT_NO_FATAL_FAILURE(mount(testfs::options_of("HardLinksOnly", {"--swap-on-link=other"})));
  touch("[G] a [x264].mkv", "A");
  touch("[G] b [x264].mkv", "B");
  int prompts = 0;
  run_options o;
  o.at_prompt = [&](const std::string&) {
    if (++prompts == 2) write_file(backing_ / "other", "not renamed");
    return reply{"y\n"};
  };
  const outcome r = run({"*.mkv"}, "", o);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(files(), (std::map<std::string, std::string>{
                         {"[G] b [x264].mkv", "not renamed"}, {"a [G].mkv", "A"}, {"b [G].mkv", "B"}}));
}

// When a rename cannot be undone, the message says where the file is now.
TEST_F(OnTestFs, NamesWhereTheFileIsWhenTheWayBackFails) {
  ASSERT_NO_FATAL_FAILURE(mount(testfs::options_of("HardLinksOnly", {"--refuse-unlink"})));
  touch("[G] a [x264].mkv", "A");
  const outcome r = run({"[G] a [x264].mkv"}, "y\n");
  EXPECT_EQ(r.err, under_both_names("[G] a [x264].mkv", "a [G].mkv"));
  EXPECT_EQ(files(), (std::map<std::string, std::string>{{"[G] a [x264].mkv", "A"}, {"a [G].mkv", "A"}}));
}

TEST_F(OnTestFs, NamesTheTemporaryNameWhenACaseOnlyRenameIsStuckThere) {
  ASSERT_NO_FATAL_FAILURE(mount(testfs::options_of("FoldingExclusiveRename", {"--refuse-rename-from=.tagnix-"})));
  touch("Show.MKV", "S");
  const std::string said = ren_here("Show.MKV", "Show.mkv");
  const auto state = files();
  ASSERT_EQ(state.size(), 1u);
  const std::string held = state.begin()->first;
  EXPECT_TRUE(held.starts_with(".tagnix-")) << held;
  EXPECT_EQ(state.begin()->second, "S");
  EXPECT_EQ(said, now_named(held));
}

} // namespace
} // namespace tagnix::e2e
