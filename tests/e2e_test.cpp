// The program end to end: a fresh folder, scripted answers, stdout compared
// byte for byte.
#include <set>

#include "e2e.h"
#include "tags/tags.h"

namespace tagnix::e2e {
namespace {

const std::string USAGE = "TAGNIX.EXE - filename stripper VERSION:  " TAGNIX_VERSION
                          "\n"
                          "usage:  <filename or \"*.[avi/mkv/mp4]\"> [verbose] [multiple]\n"
                          "\n"
                          "TAGNIX is a filename 'stripper' that will attempt to identify and remove\n"
                          "unnecessary 'tags' from the filename.  It will identify most hexadecimal\n"
                          "checksums and format identifiers.  If a tag cannot be identified, it will\n"
                          "ignore it.  When a group tags is used to prefix a file description, it will\n"
                          "attempt to move the group tag into the postfix position.  TAGNIX will always\n"
                          "ask for confirmation before renaming a file, requiring an affirmative\n"
                          "response before renaming.  This program is and will probably forever remain\n"
                          "to be a work-in-progress as file naming is constantly changing.\n"
                          "\n"
                          "Creates or overwrites two temp files:  tagnix.tmp, tagnix2.tmp\n"
                          "Get it from the tagnix source repository, where it is built and released.\n"
                          "Discuss it on the issue tracker of the tagnix source repository.\n";

const std::string PROMPT = "rename (y, default = n):  ";

std::string lookup(const std::string& name) { return "dir /b \"" + name + "\" > tagnix.tmp"; }
std::string not_located(const std::string& name, const std::string& listed) {
  return "Could not locate file with:  " + lookup(name) + "\n (" + name + " != " + listed + ")";
}
std::string proposal(const std::string& name, const std::string& proposed) {
  return "\n" + name + (name.size() + proposed.size() > 73 ? " ->\n" : " -> ") + proposed + "\n";
}
std::string ren(const std::string& from, const std::string& to) { return "ren \"" + from + "\" \"" + to + "\"\n"; }

using SingleFile = Folder;

TEST_F(SingleFile, PrintsTheUsageWithoutAWord) {
  const outcome r = run({});
  EXPECT_EQ(r.out, USAGE);
  EXPECT_EQ(r.status, 0);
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
    touch(name, "data");
    const outcome r = run({name}, c.answer);
    std::string expected = proposal(name, proposed) + PROMPT;
    if (c.renames) expected += ren(name, proposed);
    EXPECT_EQ(r.out, expected) << "answer \"" << c.answer << "\"";
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(exists(proposed), c.renames) << "answer \"" << c.answer << "\"";
    EXPECT_EQ(content(c.renames ? proposed : name), "data");
    fs::remove(work_ / (c.renames ? proposed : name));
  }
}

TEST_F(SingleFile, EndOfInputIsNo) {
  touch("Show [ABCD1234].mkv");
  const outcome r = run({"Show [ABCD1234].mkv"}, "", true);
  EXPECT_EQ(r.out, proposal("Show [ABCD1234].mkv", "Show.mkv") + PROMPT);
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
  EXPECT_EQ(run({"Show.mkv"}, "y\n").out, proposal("Show.mkv", "Show.mkv") + "Nothing to do.\n");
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
                proposal("Show [ABCD1234].mkv", "Show.mkv") + PROMPT);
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
    std::vector<std::string> args = {"a.mkv"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const outcome r = run(args, "n\n");
    std::string expected;
    if (c.multiple) {
      // "a.mkv" as an extension: *.a.mkv matches nothing here.
      expected = c.verbose ? "Multiple file mode.\n" : "";
    } else {
      expected =
          (c.verbose ? "filename:  a.mkv\nNo tags to strip.\n" : "") + proposal("a.mkv", "a.mkv") + "Nothing to do.\n";
    }
    EXPECT_EQ(r.out, expected) << testing::PrintToString(c.options);
  }
}

TEST_F(SingleFile, CutsALongWordTo999Characters) {
  const std::string word(1200, 'n');
  const std::string cut(999, 'n');
  EXPECT_EQ(run({word, "v"}).out, "filename:  " + cut + "\n" + not_located(cut, ""));
}

TEST_F(SingleFile, NeverReplacesAnExistingTarget) {
  touch("[G] a.mkv", "first");
  touch("a [G].mkv", "second");
  const outcome r = run({"[G] a.mkv"}, "y\n");
  EXPECT_EQ(r.out, proposal("[G] a.mkv", "a [G].mkv") + PROMPT + ren("[G] a.mkv", "a [G].mkv"));
  EXPECT_EQ(r.err, "A duplicate file name exists, or the file cannot be found.\n");
  EXPECT_EQ(content("[G] a.mkv"), "first");
  EXPECT_EQ(content("a [G].mkv"), "second");
}

TEST_F(SingleFile, TakesEveryByteOfANameAsData) {
  const std::string hostile[] = {
      "$(touch X)", "`touch X`", "a;touch X", "a & touch X",  "a | touch X", "a > X",  "a\"b", "a'b",      "%PATH%",
      "50%off%",    "a*b",       "a?b",       "\x01\x1f\x7f", "-rf",         "--help", "a\\b", "!x! ^ ,=",
  };
  for (const std::string& stem : hostile) {
    const std::string name = stem + " [ABCD1234].mkv", proposed = stem + ".mkv";
    touch(name, stem);
    const outcome r = run({name}, "y\n");
    EXPECT_EQ(r.out, proposal(name, proposed) + PROMPT + ren(name, proposed)) << stem;
    EXPECT_EQ(entries(), std::vector<std::string>{proposed}) << stem;
    EXPECT_EQ(content(proposed), stem);
    EXPECT_EQ(r.status, 0);
    fs::remove(work_ / proposed);
  }
}

TEST_F(SingleFile, RenamesA999CharacterNameThatGrows) {
  // Beyond what the file system holds, but the proposal is whole.
  const std::string name = "[G]" + std::string(996, 'z');
  const outcome r = run({name}, "y\n");
  EXPECT_EQ(r.out, not_located(name, ""));
  std::string proposed;
  ASSERT_EQ(strip(name, proposed), 1);
  EXPECT_EQ(proposed.size(), 1000u);
}

using MultipleFiles = Folder;

TEST_F(MultipleFiles, ReviewsEveryMatchInListingOrder) {
  for (const char* name : {"[B] two [ABCD1234].mkv", "[A] one (x264).MKV", "three.mkv", "skip [ABCD1234].avi"})
    touch(name);
  const std::string expected = proposal("[A] one (x264).MKV", "one [A].MKV") + PROMPT +
                               ren("[A] one (x264).MKV", "one [A].MKV") +
                               proposal("[B] two [ABCD1234].mkv", "two [B].mkv") + PROMPT +
                               proposal("three.mkv", "three.mkv") + "Nothing to do.\n";
  EXPECT_EQ(run({"*.mkv"}, "y\nn\n").out, expected);
  EXPECT_EQ(entries(),
            (std::vector<std::string>{"[B] two [ABCD1234].mkv", "one [A].MKV", "skip [ABCD1234].avi", "three.mkv"}));
  fs::rename(work_ / "one [A].MKV", work_ / "[A] one (x264).MKV");
  EXPECT_EQ(run({"mkv", "m"}, "y\nn\n").out, expected);
  fs::rename(work_ / "one [A].MKV", work_ / "[A] one (x264).MKV");
  EXPECT_EQ(run({"*.mkv", "m"}, "y\nn\n").out, expected);
}

TEST_F(MultipleFiles, KeepsTheDotOfAnExtension) {
  touch("a..avi");
  touch("b.avi");
  EXPECT_EQ(run({".avi", "m"}).out, proposal("a..avi", "a..avi") + "Nothing to do.\n");
}

TEST_F(MultipleFiles, ListsTheListingFilesToo) {
  touch("tagnix.tmp", "old\n");
  touch("x [ABCD1234]");
  EXPECT_EQ(run({"*"}, "n\n").out, proposal("tagnix.tmp", "tagnix.tmp") + "Nothing to do.\n" +
                                       proposal("tagnix2.tmp", "tagnix2.tmp") + "Nothing to do.\n" +
                                       proposal("x [ABCD1234]", "x") + PROMPT);
  EXPECT_EQ(content("tagnix.tmp"), "x [ABCD1234]\n");
}

TEST_F(MultipleFiles, SaysNothingWhenNothingMatches) {
  const outcome r = run({"*.mkv", "verbose"});
  EXPECT_EQ(r.out, "Multiple file mode.\n");
  EXPECT_EQ(r.err, "File Not Found\n");
  EXPECT_EQ(content("tagnix2.tmp"), "");
  EXPECT_EQ(r.status, 0);
}

TEST_F(MultipleFiles, EndsSilentlyWithoutAListing) {
  fs::create_directory(work_ / "tagnix2.tmp");
  touch("[G] a.mkv");
  const outcome r = run({"*", "v"}, "y\n");
  EXPECT_EQ(r.out, "Multiple file mode.\n");
  EXPECT_TRUE(exists("[G] a.mkv"));
}

TEST_F(MultipleFiles, ConsumesEachAnswerLineWhole) {
  for (const char* name : {"a [ABCD1234].mkv", "b [ABCD1234].mkv", "c [ABCD1234].mkv", "d [ABCD1234].mkv"}) touch(name);
  const std::string answers = "n" + std::string(100000, 'y') + "\n" + "y\n" + "\n";
  const outcome r = run({"*.mkv"}, answers);
  EXPECT_EQ(r.out, proposal("a [ABCD1234].mkv", "a.mkv") + PROMPT + proposal("b [ABCD1234].mkv", "b.mkv") + PROMPT +
                       ren("b [ABCD1234].mkv", "b.mkv") + proposal("c [ABCD1234].mkv", "c.mkv") + PROMPT +
                       proposal("d [ABCD1234].mkv", "d.mkv") + PROMPT);
  EXPECT_EQ(entries(), (std::vector<std::string>{"a [ABCD1234].mkv", "b.mkv", "c [ABCD1234].mkv", "d [ABCD1234].mkv"}));
}

TEST_F(MultipleFiles, RefusesTheSecondOfTwoCollidingRenames) {
  touch("[A] Show [ABCD1234].mkv", "1");
  touch("[A] Show [1234ABCD].mkv", "2");
  touch("[B] x.mkv", "3");
  const outcome r = run({"*.mkv"}, "y\ny\ny\n");
  EXPECT_EQ(r.out, proposal("[A] Show [1234ABCD].mkv", "Show [A].mkv") + PROMPT +
                       ren("[A] Show [1234ABCD].mkv", "Show [A].mkv") +
                       proposal("[A] Show [ABCD1234].mkv", "Show [A].mkv") + PROMPT +
                       ren("[A] Show [ABCD1234].mkv", "Show [A].mkv") + proposal("[B] x.mkv", "x [B].mkv") + PROMPT +
                       ren("[B] x.mkv", "x [B].mkv"));
  EXPECT_EQ(r.err, "A duplicate file name exists, or the file cannot be found.\n");
  EXPECT_EQ(content("Show [A].mkv"), "2");
  EXPECT_EQ(content("[A] Show [ABCD1234].mkv"), "1");
  EXPECT_EQ(content("x [B].mkv"), "3");
}

TEST_F(MultipleFiles, SplitsAPatternAtBlanksOnly) {
  for (const char* name : {"01.avi", "My Show 01.avi", "the Show", "x [ABCD].avi"}) touch(name);
  EXPECT_EQ(run({"*Show 01.avi"}, "").out,
            proposal("the Show", "the Show") + "Nothing to do.\n" + proposal("01.avi", "01.avi") + "Nothing to do.\n");
}

TEST_F(MultipleFiles, TracesEachNameAndContinuesACouldNotLocateLine) {
  touch("a.mkv");
  fs::create_directory(work_ / "b.mkv");
  touch("b.mkv/inner");
  touch("c [G].mkv");
  EXPECT_EQ(run({"*.mkv", "v"}, "n\n").out,
            "Multiple file mode.\n"
            "filename:  a.mkv\nNo tags to strip.\n" +
                proposal("a.mkv", "a.mkv") + "Nothing to do.\n" + "filename:  b.mkv\n" + not_located("b.mkv", "inner") +
                "filename:  c [G].mkv\n" +
                "c [G].mkv\n  ^\nFound entry (offset = 2, char = [).\n\n"
                "c [G].mkv\n    ^\nFound exit (offset = 4, char = ]).\n"
                "what_is:  \"G\", len = 1\nwhat_is:  Unknown.\nSaved as tag 0\n\n" +
                proposal("c [G].mkv", "c [G].mkv") + "Nothing to do.\n");
}

TEST_F(MultipleFiles, RunsNothingFromAPattern) {
  touch("a [ABCD1234].mkv");
  for (const char* word : {"*.mkv & touch X", "*;touch X", "*$(touch X)", "*`touch X`", "*.mkv > X", "*|touch X"}) {
    run({word}, "n\nn\nn\nn\n");
    EXPECT_EQ(entries(), std::vector<std::string>{"a [ABCD1234].mkv"}) << word;
  }
}

TEST_F(MultipleFiles, TidiesAFolderOfRealNames) {
  std::ifstream corpus(TAGNIX_CORPUS);
  if (!corpus) GTEST_SKIP() << "no corpus at " << TAGNIX_CORPUS;
  std::set<std::string> names;
  for (std::string line; std::getline(corpus, line);)
    if (!line.empty() && line.size() <= 255 && line[0] != '.' && line.find('/') == std::string::npos)
      names.insert(line);
  for (const std::string& name : names) touch(name);

  // What the folder must hold afterwards: every proposal taken that neither
  // replaces a name already there nor breaks the file system's limits.
  std::set<std::string> expected = names;
  std::vector<std::string> listed(names.begin(), names.end());
  listed.push_back("tagnix2.tmp");
  std::sort(listed.begin(), listed.end(), [](const std::string& a, const std::string& b) {
    std::string x = a, y = b;
    for (char& c : x) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (char& c : y) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return x != y ? x < y : a < b;
  });
  int prompts = 0;
  for (const std::string& name : listed) {
    std::string proposed;
    if (name == "tagnix2.tmp" || !strip(name, proposed) || proposed == name) continue;
    ++prompts;
    if (proposed.empty() || proposed.size() > 255 || expected.count(proposed)) continue;
    expected.erase(name);
    expected.insert(proposed);
  }

  std::string answers;
  for (int i = 0; i < prompts; ++i) answers += "y\n";
  const outcome r = run({"*"}, answers);
  const std::vector<std::string> after = entries();
  EXPECT_EQ(std::set<std::string>(after.begin(), after.end()), expected);
  EXPECT_EQ(occurrences(r.out, PROMPT), static_cast<std::size_t>(prompts));
  EXPECT_GT(prompts, 300);
}

} // namespace
} // namespace tagnix::e2e
