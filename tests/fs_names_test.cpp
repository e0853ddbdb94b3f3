// New names that a share's folder cannot keep or cannot show, refused before
// the file system sees them, on the test file system.
#include <map>

#include "testfs/fixture.h"
#include "testfs/volumes.h"

namespace tagnix::e2e {
namespace {

// A limit above 255 bytes, as smbnetfs reports, is no file system's: a name
// over 255 bytes is refused before any call, whose server would fail it.
TEST_F(OnTestFs, RefusesANameOverTheLongestAnyFolderKeeps) {
  ASSERT_NO_FATAL_FAILURE(mount(testfs::options_of("SmbShare", {"--name-max=255", "--reported-name-max=4096"})));
  const std::string name = "[G]" + std::string(252, 'a'), proposed = std::string(252, 'a') + " [G]";
  touch(name, "long");
  const outcome r = run({name}, "y\n");
  EXPECT_EQ(r.out, renamed(name, proposed));
  EXPECT_EQ(r.err, TOO_LONG);
  EXPECT_EQ(files(), (std::map<std::string, std::string>{{name, "long"}}));
}

// A Windows-style share lists a name that ends in a blank or a dot under a
// short name of its own: such a proposal is refused there, and the file
// keeps its name; elsewhere it is renamed.
TEST_F(OnTestFs, RefusesANameThatTheFolderWouldNotList) {
  const struct {
    std::vector<std::string> options;
    const char* to;
    bool refused;
  } cases[] = {
      {testfs::options_of("SmbShare", {"--short-trailing"}), "a.mkv.", true},
      {testfs::options_of("SmbShare", {"--short-trailing"}), "plain. ", true},
      {testfs::options_of("ExclusiveRename", {"--short-trailing"}), "a.mkv", false},
      {testfs::options_of("SmbShare"), "a.mkv.", false},
      {testfs::options_of("ExclusiveRename"), "plain. ", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.options) + " to \"" + c.to + "\"");
    ASSERT_NO_FATAL_FAILURE(mount(c.options));
    touch("a [x264].mkv", "A");
    EXPECT_EQ(ren_here("a [x264].mkv", c.to), c.refused ? BAD_NAME : "");
    const std::string now = c.refused ? "a [x264].mkv" : c.to;
    EXPECT_EQ(files(), (std::map<std::string, std::string>{{now, "A"}}));
    testfs::stop(fs_);
    fs::remove(backing_ / now);
  }
}

// Where a trial folder cannot be removed (EACCES), one stays, but it is the
// folder's last: the run that left it makes none for the other last
// character, and a later run that cannot remove it makes none either. The
// renames go on.
TEST_F(OnTestFs, AFolderThatKeepsATrialFolderGetsNoOther) {
  ASSERT_NO_FATAL_FAILURE(mount(testfs::options_of("ExclusiveRename")));
  touch("[G] a [x264] ", "A");
  touch("[G] b [x264].", "B");
  const outcome logged = run({"*x264*"}, "y\ny\n");
  ASSERT_EQ(entries(), (std::vector<std::string>{"a [G]", "b [G]."}));
  write_file(io_ / "tagnix.log", logged.out);
  testfs::stop(fs_);
  ASSERT_NO_FATAL_FAILURE(mount(testfs::options_of("ExclusiveRename", {"--refuse-rmdir-trial"})));
  const auto trials = [this] {
    std::size_t n = 0;
    for (const auto& e : fs::directory_iterator(backing_))
      n += e.path().filename().string().find(".try") != std::string::npos;
    return n;
  };
  // Back to a name that ends in a blank and one that ends in a dot.
  run({(io_ / "tagnix.log").string()}, "y\ny\n", {.binary = TAGNIX_UNDO_BINARY});
  EXPECT_TRUE(exists("[G] a [x264] ") && exists("[G] b [x264]."));
  EXPECT_EQ(trials(), 1u);
  run({"*x264*"}, "y\ny\n");
  EXPECT_TRUE(exists("a [G]") && exists("b [G]."));
  EXPECT_EQ(trials(), 1u);
}

// A name that the share's client hides from a lookup but lists is taken:
// the rename by the check does not replace it.
TEST_F(OnTestFs, NeverRenamesOntoANameThatALookupCannotSee) {
  ASSERT_NO_FATAL_FAILURE(mount({"--smb-rename", "--no-links", "--hide-from-lookup=Desktop.ini"}));
  touch("Desktop.ini", "settings");
  touch("Desktop [1234ABCD].ini", "other");
  const outcome r = run({"Desktop [1234ABCD].ini"}, "y\n");
  EXPECT_EQ(r.out, renamed("Desktop [1234ABCD].ini", "Desktop.ini"));
  EXPECT_EQ(r.err, DUPLICATE);
  // Read beside the mount: through it, the hidden name cannot be opened.
  EXPECT_EQ(slurp(backing_ / "Desktop.ini"), "settings");
  EXPECT_EQ(slurp(backing_ / "Desktop [1234ABCD].ini"), "other");
}

// smbnetfs refuses to rename a file that is open (EBUSY): a directory
// listing too long to hold is renamed closed and opened again to be read.
TEST_F(OnTestFs, ReviewsAListingTooLongToHoldWhereAnOpenFileCannotBeRenamed) {
  ASSERT_NO_FATAL_FAILURE(mount({"--smb-rename", "--no-links", "--busy-when-open"}));
  const int files = 4000;
  for (int i = 0; i < files; ++i) touch("[G] video " + std::to_string(10000 + i) + " of a long series.mkv");
  const outcome r = run({"*.mkv"}, "");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(occurrences(r.out, PROMPT), static_cast<std::size_t>(files));
}

// smbnetfs answers EEXIST now and then when a listing's new file replaces
// the listing file while another client renames there: it is tried again.
TEST_F(OnTestFs, ReplacesTheListingFileWhereAReplacingRenameFailsForAMoment) {
  ASSERT_NO_FATAL_FAILURE(mount({"--smb-rename", "--no-links", "--rename-eexist=3"}));
  touch("[G] a.mkv", "A");
  touch("tagnix2.tmp", "an older listing");
  const outcome r = run({"*.mkv"}, "y\n");
  EXPECT_EQ(r.out, renamed("[G] a.mkv", "a [G].mkv"));
  EXPECT_EQ(r.err, "");
}

} // namespace
} // namespace tagnix::e2e
