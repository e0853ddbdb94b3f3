// tagnix-undo on a folder that ignores letter case, mounted for real through
// the test file system: a rename that changed only the case is taken back,
// and found back on the next run.
#include "platform/lock_holder.h"
#include "platform/messages.h"
#include "testfs/fixture.h"
#include "testfs/volumes.h"

namespace tagnix::e2e {
namespace {

class UndoFoldingCase : public OnTestFs, public testing::WithParamInterface<testfs::volume> {};

INSTANTIATE_TEST_SUITE_P(Fs, UndoFoldingCase, testing::ValuesIn(testfs::volumes_where_case(true)), testfs::volume_name);

TEST_P(UndoFoldingCase, TakesBackACaseOnlyRename) {
  ASSERT_NO_FATAL_FAILURE(mount(GetParam().options));
  touch("[x] [X].mkv", "x");
  const outcome logged = run({"[x] [X].mkv"}, "y\n");
  ASSERT_EQ(entries(), std::vector<std::string>{"[X] [x].mkv"});
  write_file(io_ / "tagnix.log", logged.out);

  const char* other = std::getenv("TAGNIX_UNDO_E2E_BINARY");
  const std::string undo = other && *other ? other : TAGNIX_UNDO_BINARY;
  const outcome r = run({(io_ / "tagnix.log").string()}, "y\n", {.binary = undo});
  EXPECT_EQ(r.out, renamed("[X] [x].mkv", "[x] [X].mkv"));
  EXPECT_EQ(r.err, "tagnix-undo: 1 taken back, 0 declined, 0 left alone, 0 already back, 0 not found.\n");
  EXPECT_EQ(files(), (std::map<std::string, std::string>{{"[x] [X].mkv", "x"}}));

  // Run again: both spellings lead to the file, which the folder stores under
  // the old one alone.
  const outcome again = run({(io_ / "tagnix.log").string()}, "y\n", {.binary = undo});
  EXPECT_EQ(again.out,
            "\n[X] [x].mkv -> [x] [X].mkv\nAlready taken back (line 3): \"[x] [X].mkv\" is there and "
            "\"[X] [x].mkv\" is not.\n");
  EXPECT_EQ(again.err, "tagnix-undo: 0 taken back, 0 declined, 0 left alone, 1 already back, 0 not found.\n");
  EXPECT_EQ(files(), (std::map<std::string, std::string>{{"[x] [X].mkv", "x"}}));
}

// The undo keeps one folder per folder it enters: where the lock folder
// could not be given back after one rename (EBUSY), the next rename goes on
// under it, held still, and never waits for the undo's own lock.
TEST_F(OnTestFs, UndoDoesNotWaitForItsOwnLock) {
  ASSERT_NO_FATAL_FAILURE(mount(testfs::options_of("Neither")));
  touch("[G] a [x264].mkv", "A");
  touch("[G] b [x264].mkv", "B");
  const outcome logged = run({"*.mkv"}, "y\ny\n");
  ASSERT_EQ(entries(), (std::vector<std::string>{"a [G].mkv", "b [G].mkv"}));
  write_file(io_ / "tagnix.log", logged.out);
  testfs::stop(fs_);
  ASSERT_NO_FATAL_FAILURE(mount(testfs::options_of("Neither", {"--lock-busy"})));
  const char* other = std::getenv("TAGNIX_UNDO_E2E_BINARY");
  const std::string undo = other && *other ? other : TAGNIX_UNDO_BINARY;
  const outcome r = run({(io_ / "tagnix.log").string()}, "y\ny\n", {.seconds = 15, .binary = undo});
  EXPECT_EQ(r.err, platform::not_removed_message(platform::IN_USE) +
                       "\ntagnix-undo: 2 taken back, 0 declined, 0 left alone, 0 already back, 0 not found.\n");
  EXPECT_TRUE(exists("[G] a [x264].mkv") && exists("[G] b [x264].mkv"));
}

} // namespace
} // namespace tagnix::e2e
