// tagnix-undo end to end: logs of real tagnix runs taken back in a fresh
// folder, and the lines it must leave alone.
#include <utility>

#include "e2e.h"
#include "undo_texts.h"

namespace tagnix::undo_e2e {
namespace {

using names = std::pair<std::string, std::string>; // old, new

class Undo : public Folder {
protected:
  outcome tagnix(const std::vector<std::string>& args, const std::string& input) {
    return run(args, input, {.binary = TAGNIX_BINARY});
  }
  outcome undo(const std::vector<std::string>& args, const std::string& input, int status = 0) {
    return run(args, input, {.status = status, .binary = TAGNIX_UNDO_BINARY});
  }
  // NEW -> OLD, asked and renamed back.
  static std::string taken_back(const names& n) { return renamed(n.second, n.first); }
};

TEST_F(Undo, TakesBackALoggedRunExactly) {
  const std::vector<names> renames = {
      {"[Coalgirls]_Toradora_ED2_(704x480_DVD_AAC)_[3B65D1E6].mkv", "Toradora_ED2 [Coalgirls].mkv"},
      {"[HorribleSubs] Tower of Druaga - Sword of Uruk - 04 [480p].mkv",
       "Tower of Druaga - Sword of Uruk - 04 [480p] [HorribleSubs].mkv"},
      {"Eve no Jikan 2 [88F4F7F0].mkv", "Eve no Jikan 2.mkv"},
  };
  for (const names& n : renames) touch(n.first, n.first);
  touch("plain.mkv", "plain");
  const std::vector<std::string> before = entries();

  const outcome logged = tagnix({"*.mkv"}, "y\ny\ny\ny\n");
  for (const names& n : renames) ASSERT_NE(logged.out.find(renamed(n.first, n.second)), std::string::npos);
  touch("tagnix.log", logged.out);

  std::string expected;
  for (auto n = renames.rbegin(); n != renames.rend(); ++n) expected += taken_back(*n);
  EXPECT_EQ(undo({"tagnix.log"}, "y\ny\ny\n").out, expected);
  std::vector<std::string> after = entries();
  std::erase(after, "tagnix.log");
  EXPECT_EQ(after, before);
  for (const names& n : renames) EXPECT_EQ(content(n.first), n.first);
}

TEST_F(Undo, TakesBackTwoAppendedRunsNewestFirst) {
  // A second run over a tidied name drops the moved group tag as a checksum.
  const names first = {"[DB]_Bleach_225_[C63D149C].avi", "Bleach_225 [DB].avi"};
  const names second = {"Bleach_225 [DB].avi", "Bleach_225.avi"};
  touch(first.first, "video");
  std::string log = tagnix({first.first}, "y\n").out;
  log += tagnix({"*.avi"}, "y\n").out;
  ASSERT_EQ(entries(), std::vector<std::string>{second.second});
  touch("tagnix.log", log);

  EXPECT_EQ(undo({"tagnix.log"}, "y\ny\n").out, taken_back(second) + taken_back(first));
  EXPECT_EQ(entries(), (std::vector<std::string>{first.first, "tagnix.log"}));
  EXPECT_EQ(content(first.first), "video");
}

TEST_F(Undo, RenamesOnlyOnALowerCaseY) {
  const names n = {"[G] a [1F2E3D4C].mkv", "a [G].mkv"};
  touch("tagnix.log", "rename (y, default = n):  " + ren(n.first, n.second));
  for (const char* answer : {"", "\n", "n\n", "Y\n", "q\n", " y\n"}) {
    touch(n.second);
    EXPECT_EQ(undo({"tagnix.log"}, answer).out, asked(n.second, n.first)) << answer;
    EXPECT_TRUE(exists(n.second)) << answer;
    EXPECT_FALSE(exists(n.first)) << answer;
  }
  EXPECT_EQ(undo({"tagnix.log"}, "yes\n").out, taken_back(n));
  EXPECT_TRUE(exists(n.first));
}

TEST_F(Undo, LeavesALineAloneWhenTheFolderHasChanged) {
  touch("tagnix.log", ren("a [1F].mkv", "a.mkv") + ren("b [1F].mkv", "b.mkv") + ren("c [1F].mkv", "c.mkv"));
  touch("b [1F].mkv", "old b");
  touch("b.mkv", "new b");
  touch("c.mkv");
  const outcome r = undo({"tagnix.log"}, "y\n", 1);
  EXPECT_EQ(r.out,
            taken_back({"c [1F].mkv", "c.mkv"}) + taken(2, "b.mkv", "b [1F].mkv") + not_here(1, "a.mkv", "a [1F].mkv"));
  EXPECT_EQ(content("b [1F].mkv"), "old b");
  EXPECT_EQ(content("b.mkv"), "new b");
  EXPECT_TRUE(exists("c [1F].mkv"));
  // Run again, the log finds every file back already.
  EXPECT_EQ(undo({"tagnix.log"}, "", 1).out,
            not_here(3, "c.mkv", "c [1F].mkv") + taken(2, "b.mkv", "b [1F].mkv") + not_here(1, "a.mkv", "a [1F].mkv"));
}

TEST_F(Undo, ReadsANameHoldingQuoteBlankQuoteByTheFolder) {
  const names n = {"a\" \"b [1F].mkv", "a\" \"b.mkv"};
  touch(n.first);
  const std::string log = tagnix({n.first}, "y\n").out;
  ASSERT_EQ(entries(), std::vector<std::string>{n.second});
  touch("tagnix.log", log);
  EXPECT_EQ(undo({"tagnix.log"}, "y\n").out, taken_back(n));
  EXPECT_TRUE(exists(n.first));

  // Both readings of this line name a file here with a free old name.
  touch("other.log", ren("a", "b\" \"c"));
  touch("b\" \"c");
  touch("c");
  EXPECT_EQ(undo({"other.log"}, "y\n", 1).out, unclear(1, "ren \"a\" \"b\" \"c\""));
  EXPECT_TRUE(exists("b\" \"c"));
  EXPECT_TRUE(exists("c"));
}

TEST_F(Undo, TellsWhatItCannotRead) {
  fs::create_directory(work_ / "folder.log");
  touch("empty.log");
  touch("other.log", "\nplain.mkv -> plain.mkv\nNothing to do.\n");
  struct {
    std::vector<std::string> args;
    int status;
    std::string out, err;
  } cases[] = {
      {{"missing.log"}, 2, "", cannot_read("missing.log", "there is no such file")},
      {{"folder.log"}, 2, "", cannot_read("folder.log", "it is a folder")},
      {{}, 2, undo_usage(TAGNIX_VERSION), ""},
      {{"a.log", "b.log"}, 2, undo_usage(TAGNIX_VERSION), ""},
      {{"--help"}, 0, undo_usage(TAGNIX_VERSION), ""},
      {{"empty.log"}, 0, no_ren_lines("empty.log"), ""},
      {{"other.log"}, 0, no_ren_lines("other.log"), ""},
  };
  for (const auto& c : cases) {
    const outcome r = undo(c.args, "y\n", c.status);
    EXPECT_EQ(r.out, c.out) << testing::PrintToString(c.args);
    EXPECT_EQ(r.err, c.err) << testing::PrintToString(c.args);
  }
}

} // namespace
} // namespace tagnix::undo_e2e
