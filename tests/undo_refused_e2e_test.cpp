// tagnix-undo end to end: the renames it leaves alone, each with the line
// that tells why, and what its status then says.
#include <cstdlib>
#include <string>
#include <vector>

#include "e2e.h"
#include "undo_fixture.h"
#include "undo_texts.h"

namespace tagnix::undo_e2e {
namespace {

// Two names with one proposal: the second rename is refused, and its
// refusal is in the log. The file that was renamed gets its own name back,
// not the refused one's.
TEST_F(Undo, LeavesARefusedRenameAlone) {
  touch("[A] Show [11].mkv", "eleven");
  touch("[A] Show [22].mkv", "twenty-two");
  const outcome logged_run = tagnix_2_to_1({"*.mkv"}, "y\ny\n");
  ASSERT_NE(logged_run.out.find(DUPLICATE), std::string::npos);
  touch("tagnix.log", logged_run.out);
  fs::remove(work_ / "[A] Show [22].mkv"); // the user's tidying of a leftover
  const std::string refusal = DUPLICATE.substr(0, DUPLICATE.size() - 1);
  const outcome r = undo({"tagnix.log"}, "y\ny\n", 1);
  EXPECT_EQ(r.out, refused(6, "Show [A].mkv", "[A] Show [22].mkv", refusal) +
                       taken_back({"[A] Show [11].mkv", "Show [A].mkv"}));
  EXPECT_EQ(entries(), (std::vector<std::string>{"[A] Show [11].mkv", "tagnix.log"}));
  EXPECT_EQ(content("[A] Show [11].mkv"), "eleven");
}

// A rename that ren always refuses is not asked about. A name with a folder
// part as Windows reads one (\\ too, which a POSIX name may hold) is refused
// on every platform, so that a log taken back elsewhere renames nothing in
// another folder.
TEST_F(Undo, LeavesARenameItWouldRefuseAloneWithoutAsking) {
  fs::create_directory(work_ / "sub");
  touch("sub/a [1F].mkv", "in sub");
  touch("a.mkv", "a");
  touch("b.mkv", "b");
  touch("sub\\c.mkv", "c");
  touch("tagnix.log",
        logged("sub/a [1F].mkv", "a.mkv") + logged("tagnix2.tmp", "b.mkv") + logged("c [1F].mkv", "sub\\c.mkv"));
  const std::string syntax = "The syntax of the command is incorrect.";
  const std::string duplicate = DUPLICATE.substr(0, DUPLICATE.size() - 1);
  const outcome r = undo({"tagnix.log"}, "y\ny\ny\n", 1);
  EXPECT_EQ(r.out, would_be_refused(9, "sub\\c.mkv", "c [1F].mkv", syntax) +
                       would_be_refused(6, "b.mkv", "tagnix2.tmp", duplicate) +
                       would_be_refused(3, "a.mkv", "sub/a [1F].mkv", syntax));
  EXPECT_EQ(r.err, summary(0, 0, 3, 0, 0));
  EXPECT_EQ(content("a.mkv"), "a");
  EXPECT_EQ(content("b.mkv"), "b");
  EXPECT_EQ(content("sub\\c.mkv"), "c");
}

// Output that cannot be written ends the undo: nothing is renamed, every
// line counts as left alone, and the status says so.
TEST_F(Undo, EndsWithStatusOneWhenItsOutputFails) {
  const std::vector<names> renames = {{"[G] a [1F].mkv", "a [G].mkv"}, {"[G] b [2E].mkv", "b [G].mkv"}};
  std::string log;
  for (const names& n : renames) {
    touch(n.second, n.second);
    log += logged(n.first, n.second);
  }
  touch("tagnix.log", log);
  const char* other = std::getenv("TAGNIX_UNDO_E2E_BINARY");
  const outcome r =
      run({"tagnix.log"}, "y\ny\n",
          {.stdout_file = "/dev/full", .status = 1, .binary = other && *other ? other : TAGNIX_UNDO_BINARY});
  EXPECT_NE(r.err.find(summary(0, 0, 2, 0, 0)), std::string::npos) << r.err;
  for (const names& n : renames) EXPECT_EQ(content(n.second), n.second);
}

// A NUL in a logged name (a damaged or crafted log, in UTF-8 or UTF-16) would
// end the name early and rename a file the log does not name.
TEST_F(Undo, RefusesANameHoldingANul) {
  touch("a.mkv", "a");
  const std::string with_nul("a.mkv\0junk", 10);
  touch("tagnix.log", logged("c.mkv", with_nul));
  const outcome r = undo({"tagnix.log"}, "y\n", 1);
  EXPECT_EQ(r.out, would_be_refused(3, with_nul, "c.mkv", "The syntax of the command is incorrect."));
  EXPECT_EQ(content("a.mkv"), "a");
  EXPECT_FALSE(fs::exists(work_ / "c.mkv"));
}

// An undo of many renames reads its folder once rather than looking up each
// old name: a name that one of its own renames made is still there for the
// renames after it. Two files that both had the name p.mkv: the newer goes
// back to it, and the older is then left alone.
TEST_F(Undo, ANameItsOwnRenameMadeIsThereForTheRenamesAfterIt) {
  std::string log = logged("p.mkv", "B.mkv"), out;
  touch("B.mkv", "older");
  std::vector<names> others;
  for (int i = 10; i < 50; ++i) {
    const std::string number = std::to_string(i);
    others.push_back({"[G] f" + number + " [1F].mkv", "f" + number + " [G].mkv"});
  }
  for (const names& n : others) {
    touch(n.second, n.second);
    log += logged(n.first, n.second);
  }
  touch("A.mkv", "newer");
  log += logged("p.mkv", "A.mkv");
  touch("tagnix.log", log);
  std::string expected = taken_back({"p.mkv", "A.mkv"});
  for (auto n = others.rbegin(); n != others.rend(); ++n) expected += taken_back(*n);
  expected += taken(3, "B.mkv", "p.mkv");
  std::string answers;
  for (std::size_t i = 0; i < others.size() + 2; ++i) answers += "y\n";
  const outcome r = undo({"tagnix.log"}, answers, 1);
  EXPECT_EQ(r.out, expected);
  EXPECT_EQ(content("p.mkv"), "newer");
  EXPECT_EQ(content("B.mkv"), "older");
  for (const names& n : others) EXPECT_EQ(content(n.first), n.second);
}

} // namespace
} // namespace tagnix::undo_e2e
