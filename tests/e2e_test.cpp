// The program end to end: a fresh folder, scripted answers, stdout compared
// byte for byte.
#include "e2e.h"

namespace tagnix::e2e {
namespace {

using SingleFile = Folder;

TEST_F(SingleFile, PrintsTheUsageWithoutAWord) {
  const outcome r = run({});
  EXPECT_EQ(r.out, usage(TAGNIX_VERSION));
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(fs::is_empty(work_));
}

TEST_F(SingleFile, RenamesOnlyOnALowerCaseY) {
  const std::string name = "[Group] Show - 01 [1A2B3C4D].mkv", proposed = "Show - 01 [Group].mkv";
  struct {
    const char* answer;
    bool renames;
  } cases[] = {{"y\n", true},  {"yes please\n", true}, {"y", true},     {"Y\n", false},
               {"n\n", false}, {"\n", false},          {" y\n", false}, {"", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE("answer " + testing::PrintToString(std::string(c.answer)));
    touch(name, "data");
    const outcome r = run({name}, c.answer);
    std::string expected = asked(name, proposed);
    if (c.renames) expected += ren(name, proposed);
    EXPECT_EQ(r.out, expected) << "answer \"" << c.answer << "\"";
    EXPECT_EQ(r.err, "") << "answer \"" << c.answer << "\"";
    EXPECT_EQ(exists(proposed), c.renames) << "answer \"" << c.answer << "\"";
    EXPECT_EQ(content(c.renames ? proposed : name), "data");
    fs::remove(work_ / (c.renames ? proposed : name));
  }
}

TEST_F(SingleFile, EndOfInputIsNo) {
  touch("Show [ABCD1234].mkv");
  const outcome r = run({"Show [ABCD1234].mkv"}, "", {.closed_stdin = true});
  EXPECT_EQ(r.out, asked("Show [ABCD1234].mkv", "Show.mkv"));
  EXPECT_TRUE(exists("Show [ABCD1234].mkv"));
}

TEST_F(SingleFile, LocatesOnlyTheExactName) {
  touch("Show [ABCD1234].mkv");
  fs::create_directory(work_ / "sub");
  touch("sub/x.mkv");
  struct {
    std::string name, listed;
  } cases[] = {
      {"missing.mkv", ""},    {"show [abcd1234].mkv", "Show [ABCD1234].mkv"},
      {"sub/x.mkv", "x.mkv"}, {"Show*.mkv", "Show [ABCD1234].mkv"},
      {"verbose", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.name));
    const outcome r = run({c.name, "v"}, "y\n");
    EXPECT_EQ(r.out, "filename:  " + c.name + "\n" + not_located(c.name, c.listed)) << c.name;
  }
  EXPECT_EQ(entries(), (std::vector<std::string>{"Show [ABCD1234].mkv", "sub"}));
  EXPECT_EQ(content("tagnix.tmp"), "");
}

TEST_F(SingleFile, SaysWhenTheListingCannotBeOpened) {
  fs::create_directory(work_ / "tagnix.tmp");
  touch("[G] a.mkv");
  const outcome r = run({"[G] a.mkv"}, "y\n");
  EXPECT_EQ(r.out, "Could not locate file using:  " + lookup("[G] a.mkv") + "\n  (could not open tagnix.tmp)");
  EXPECT_TRUE(exists("[G] a.mkv"));
}

TEST_F(SingleFile, HasNothingToDo) {
  touch("Show.mkv");
  touch("Show (Part 1.mkv");
  EXPECT_EQ(run({"Show.mkv"}, "y\n").out, nothing_to_do("Show.mkv"));
  EXPECT_EQ(run({"Show (Part 1.mkv"}, "y\n").out, "Nothing to do.\n");
  EXPECT_EQ(run({"Show (Part 1.mkv", "verbose"}, "y\n").out,
            "filename:  Show (Part 1.mkv\n"
            "Show (Part 1.mkv\n     ^\nFound entry (offset = 5, char = ().\n\n"
            "strip:  '(', couldn't find matching exit.Nothing to do.\n");
}

TEST_F(SingleFile, TracesTheTagsWhenVerbose) {
  touch("Show [ABCD1234].mkv");
  EXPECT_EQ(run({"Show [ABCD1234].mkv", "x", "verbose"}, "n\n").out,
            "filename:  Show [ABCD1234].mkv\n"
            "Show [ABCD1234].mkv\n     ^\nFound entry (offset = 5, char = [).\n\n"
            "Show [ABCD1234].mkv\n              ^\nFound exit (offset = 14, char = ]).\n"
            "what_is:  \"ABCD1234\", len = 8\n"
            "what_is:  Contains only hex digits, probably a checksum.\n"
            "Saved as tag 0\n\n" +
                asked("Show [ABCD1234].mkv", "Show.mkv"));
}

TEST_F(SingleFile, SplitsALongProposalOverTwoLines) {
  const std::string at73 = std::string(31, 'a') + " [ABCD1234]"; // 42 + 31
  const std::string at74 = std::string(32, 'b') + "[ABCD1234]";  // 42 + 32
  touch(at73);
  touch(at74);
  EXPECT_EQ(run({at73}, "n\n").out, "\n" + at73 + " -> " + std::string(31, 'a') + "\n" + PROMPT);
  EXPECT_EQ(run({at74}, "n\n").out, "\n" + at74 + " ->\n" + std::string(32, 'b') + "\n" + PROMPT);
}

TEST_F(SingleFile, ReadsTheOptionWordsByTheirFirstCharacter) {
  touch("a.mkv");
  struct {
    std::vector<std::string> options;
    bool verbose, multiple;
  } cases[] = {
      {{"verbose"}, true, false},  {{"v"}, true, false},
      {{"vm"}, true, false},       {{"m"}, false, true},
      {{"multiple"}, false, true}, {{"mv"}, false, true},
      {{"V"}, false, false},       {{"M"}, false, false},
      {{"x", "M"}, false, false},  {{"x", "y", "v"}, false, false},
      {{"m", "v"}, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.options));
    std::vector<std::string> args = {"a.mkv"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const outcome r = run(args, "n\n");
    std::string expected;
    if (c.multiple) {
      // "a.mkv" as an extension: *.a.mkv matches nothing here.
      expected = c.verbose ? MULTIPLE_MODE : "";
    } else {
      expected = (c.verbose ? "filename:  a.mkv\nNo tags to strip.\n" : "") + nothing_to_do("a.mkv");
    }
    EXPECT_EQ(r.out, expected) << testing::PrintToString(c.options);
  }
}

// A dir of a folder's name lists what the folder holds: not a file of that
// name, even where the folder holds one of its own name, in either mode.
TEST_F(SingleFile, DoesNotTakeAFolderForAFile) {
  const std::string same = "[G] Show - 01 [ABCD1234].mkv";
  fs::create_directory(work_ / "Show [ABCD1234]");
  touch("Show [ABCD1234]/x.mkv");
  fs::create_directory(work_ / same);
  touch(same + "/" + same, "inside");
  const struct {
    std::vector<std::string> words;
    std::string out;
  } cases[] = {
      {{"Show [ABCD1234]"}, not_located("Show [ABCD1234]", "x.mkv")},
      {{same}, not_located(same, "")},
      {{"*.mkv"}, not_located(same, "")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words[0]);
    EXPECT_EQ(run(c.words, "y\n").out, c.out);
  }
  EXPECT_TRUE(fs::is_directory(work_ / same));
  EXPECT_EQ(content(same + "/" + same), "inside");
}

TEST_F(SingleFile, NeverReplacesAnExistingTarget) {
  touch("[G] a.mkv", "first");
  touch("a [G].mkv", "second");
  const outcome r = run({"[G] a.mkv"}, "y\n");
  EXPECT_EQ(r.out, renamed("[G] a.mkv", "a [G].mkv"));
  EXPECT_EQ(r.err, DUPLICATE);
  EXPECT_EQ(content("[G] a.mkv"), "first");
  EXPECT_EQ(content("a [G].mkv"), "second");
}

TEST_F(SingleFile, TakesEveryByteOfANameAsData) {
  const std::string hostile[] = {
      "$(touch X)", "`touch X`", "a;touch X", "a & touch X",  "a | touch X", "a > X",  "a\"b", "a'b",      "%PATH%",
      "50%off%",    "a*b",       "a?b",       "\x01\x1f\x7f", "-rf",         "--help", "a\\b", "!x! ^ ,=",
  };
  for (const std::string& stem : hostile) {
    SCOPED_TRACE(testing::PrintToString(stem));
    const std::string name = stem + " [ABCD1234].mkv", proposed = stem + ".mkv";
    touch(name, stem);
    const outcome r = run({name}, "y\n");
    EXPECT_EQ(r.out, renamed(name, proposed)) << stem;
    EXPECT_EQ(entries(), std::vector<std::string>{proposed}) << stem;
    EXPECT_EQ(content(proposed), stem);
    EXPECT_EQ(r.err, "") << stem;
    fs::remove(work_ / proposed);
  }
}

using MultipleFiles = Folder;

// A file named like the pattern itself (`touch *.mkv`) is one match among the others.
TEST_F(MultipleFiles, ReviewsEveryMatchInListingOrder) {
  for (const char* name : {"[B] two [ABCD1234].mkv", "[A] one (x264).MKV", "three.mkv", "skip [ABCD1234].avi", "*.mkv"})
    touch(name);
  const std::string expected = nothing_to_do("*.mkv") + renamed("[A] one (x264).MKV", "one [A].MKV") +
                               asked("[B] two [ABCD1234].mkv", "two [B].mkv") + nothing_to_do("three.mkv");
  EXPECT_EQ(run({"*.mkv"}, "y\nn\n").out, expected);
  EXPECT_EQ(entries(), (std::vector<std::string>{"*.mkv", "[B] two [ABCD1234].mkv", "one [A].MKV",
                                                 "skip [ABCD1234].avi", "three.mkv"}));
  fs::rename(work_ / "one [A].MKV", work_ / "[A] one (x264).MKV");
  EXPECT_EQ(run({"mkv", "m"}, "y\nn\n").out, expected);
  fs::rename(work_ / "one [A].MKV", work_ / "[A] one (x264).MKV");
  EXPECT_EQ(run({"*.mkv", "m"}, "y\nn\n").out, expected);
}

TEST_F(MultipleFiles, KeepsTheDotOfAnExtension) {
  touch("a..avi");
  touch("b.avi");
  EXPECT_EQ(run({".avi", "m"}).out, nothing_to_do("a..avi"));
}

TEST_F(MultipleFiles, ListsTheListingFilesToo) {
  touch("tagnix.tmp", "old\n");
  touch("x [ABCD1234]");
  EXPECT_EQ(run({"*"}, "n\n").out,
            nothing_to_do("tagnix.tmp") + nothing_to_do("tagnix2.tmp") + asked("x [ABCD1234]", "x"));
  EXPECT_EQ(content("tagnix.tmp"), "x [ABCD1234]\n");
}

TEST_F(MultipleFiles, SaysNothingWhenNothingMatches) {
  const outcome r = run({"*.mkv", "verbose"});
  EXPECT_EQ(r.out, MULTIPLE_MODE);
  EXPECT_EQ(r.err, FILE_NOT_FOUND);
  EXPECT_EQ(snapshot(), (std::map<std::string, std::string>{{"tagnix2.tmp", ""}}));
}

TEST_F(MultipleFiles, EndsSilentlyWithoutAListing) {
  fs::create_directory(work_ / "tagnix2.tmp");
  touch("[G] a.mkv");
  const outcome r = run({"*", "v"}, "y\n");
  EXPECT_EQ(r.out, MULTIPLE_MODE);
  EXPECT_TRUE(exists("[G] a.mkv"));
}

TEST_F(MultipleFiles, ConsumesEachAnswerLineWhole) {
  for (const char* name : {"a [ABCD1234].mkv", "b [ABCD1234].mkv", "c [ABCD1234].mkv", "d [ABCD1234].mkv"}) touch(name);
  const std::string answers = "n" + std::string(100000, 'y') + "\n" + "y\n" + "\n";
  const outcome r = run({"*.mkv"}, answers);
  EXPECT_EQ(r.out, asked("a [ABCD1234].mkv", "a.mkv") + renamed("b [ABCD1234].mkv", "b.mkv") +
                       asked("c [ABCD1234].mkv", "c.mkv") + asked("d [ABCD1234].mkv", "d.mkv"));
  EXPECT_EQ(entries(), (std::vector<std::string>{"a [ABCD1234].mkv", "b.mkv", "c [ABCD1234].mkv", "d [ABCD1234].mkv"}));
}

TEST_F(MultipleFiles, RefusesTheSecondOfTwoCollidingRenames) {
  touch("[A] Show [ABCD1234].mkv", "1");
  touch("[A] Show [1234ABCD].mkv", "2");
  touch("[B] x.mkv", "3");
  const outcome r = run({"*.mkv"}, "y\ny\ny\n");
  EXPECT_EQ(r.out, renamed("[A] Show [1234ABCD].mkv", "Show [A].mkv") +
                       renamed("[A] Show [ABCD1234].mkv", "Show [A].mkv") + renamed("[B] x.mkv", "x [B].mkv"));
  EXPECT_EQ(r.err, DUPLICATE);
  EXPECT_EQ(content("Show [A].mkv"), "2");
  EXPECT_EQ(content("[A] Show [ABCD1234].mkv"), "1");
  EXPECT_EQ(content("x [B].mkv"), "3");
}

// Standard error in the same pipe as standard output (2>&1 | tee, as a log
// is kept): each refusal stands right after its ren line, before the next
// file's proposal, or the undo would take it for that file's.
TEST_F(MultipleFiles, EachRefusalStandsAfterItsRenLineInOnePipe) {
  const struct {
    const char* what;
    std::string name, proposed, taken;
  } cases[] = {
      {"the new name is taken", "[A] Show [x264].mkv", "Show [A].mkv", "Show [A].mkv"},
      {"a listing file's name", "tagnix [x264].tmp", "tagnix.tmp", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    touch(c.name, "1");
    if (!c.taken.empty()) touch(c.taken, "2");
    touch("zz [x264].mkv", "3");
    const outcome r = run_shell("exec \"$0\" \"$@\" 2>&1", binary_, {"*x264*"}, "y\ny\n");
    EXPECT_EQ(r.out, renamed(c.name, c.proposed) + DUPLICATE + renamed("zz [x264].mkv", "zz.mkv"));
    EXPECT_EQ(content(c.name), "1");
    for (const std::string& name : entries()) fs::remove(work_ / name);
  }
}

TEST_F(MultipleFiles, SplitsAPatternAtBlanksOnly) {
  for (const char* name : {"01.avi", "My Show 01.avi", "the Show", "x [ABCD].avi"}) touch(name);
  EXPECT_EQ(run({"*Show 01.avi"}, "").out, nothing_to_do("the Show") + nothing_to_do("01.avi"));
}

TEST_F(MultipleFiles, TracesEachNameAndContinuesACouldNotLocateLine) {
  touch("a.mkv");
  fs::create_directory(work_ / "b.mkv");
  touch("b.mkv/inner");
  touch("c [G].mkv");
  EXPECT_EQ(run({"*.mkv", "v"}, "n\n").out, MULTIPLE_MODE + filename("a.mkv") + NO_TAGS + nothing_to_do("a.mkv") +
                                                filename("b.mkv") + not_located("b.mkv", "inner") +
                                                filename("c [G].mkv") +
                                                "c [G].mkv\n  ^\nFound entry (offset = 2, char = [).\n\n"
                                                "c [G].mkv\n    ^\nFound exit (offset = 4, char = ]).\n"
                                                "what_is:  \"G\", len = 1\nwhat_is:  Unknown.\nSaved as tag 0\n\n" +
                                                nothing_to_do("c [G].mkv"));
}

TEST_F(MultipleFiles, RunsNothingFromAPattern) {
  touch("a [ABCD1234].mkv");
  for (const char* word : {"*.mkv & touch X", "*;touch X", "*$(touch X)", "*`touch X`", "*.mkv > X", "*|touch X"}) {
    run({word}, "n\nn\nn\nn\n");
    EXPECT_EQ(entries(), std::vector<std::string>{"a [ABCD1234].mkv"}) << word;
  }
}

} // namespace
} // namespace tagnix::e2e
