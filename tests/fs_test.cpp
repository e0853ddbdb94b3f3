// The program on file systems that lack an exclusive rename, hard links or
// letter case, mounted for real through the test file system.
#include <map>

#include "testfs/fixture.h"

namespace tagnix::e2e {
namespace {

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
  EXPECT_EQ(r.err, under_both_names("[G] a [x264].mkv", "a [G].mkv"));
  EXPECT_EQ(files(), (std::map<std::string, std::string>{{"[G] a [x264].mkv", "A"}, {"a [G].mkv", "A"}}));
}

TEST_F(OnTestFs, NamesTheTemporaryNameWhenACaseOnlyRenameIsStuckThere) {
  ASSERT_NO_FATAL_FAILURE(mount({"--fold-case", "--refuse-rename-from=.tagnix-"}));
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
