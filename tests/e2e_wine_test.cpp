// tagnix.exe end to end under Wine, with Wine's own cmd.exe as the command
// interpreter: the Linux scenarios again, stdout compared byte for byte.
// The fixture is in wine.h.
//
// Where the interpreter itself differs from the POSIX build, the test says so:
// - stdout is written by the Windows C runtime in text mode, so every line
//   break the program prints is CR LF;
// - its stderr texts are Wine's ("File already exists.", then a blank line);
// - Wine's dir sorts a listing by locale, not by bytes.
#include "wine.h"

namespace tagnix::e2e {
namespace {

using WineSingleFile = Wine;
using WineMultipleFiles = Wine;

TEST_F(WineSingleFile, RenamesOnYOnly) {
  touch("[G] a [ABCD1234].mkv", "data");
  EXPECT_EQ(run({"[G] a [ABCD1234].mkv"}, "n\n").out, crlf(asked("[G] a [ABCD1234].mkv", "a [G].mkv")));
  EXPECT_TRUE(exists("[G] a [ABCD1234].mkv"));
  const outcome r = run({"[G] a [ABCD1234].mkv"}, "y\n");
  EXPECT_EQ(r.out, crlf(renamed("[G] a [ABCD1234].mkv", "a [G].mkv")));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(entries(), std::vector<std::string>{"a [G].mkv"});
  EXPECT_EQ(content("a [G].mkv"), "data");
  // The interpreter's listing lines end with CR LF; without a console it
  // writes them in UTF-16.
  EXPECT_EQ(content("tagnix.tmp"), utf16("[G] a [ABCD1234].mkv\r\n"));
}

TEST_F(WineSingleFile, NeverReplacesAnExistingTarget) {
  touch("[G] a.mkv", "first");
  touch("a [G].mkv", "second");
  const outcome r = run({"[G] a.mkv"}, "y\n");
  EXPECT_EQ(r.out, crlf(renamed("[G] a.mkv", "a [G].mkv")));
  EXPECT_EQ(r.err, WINE_REFUSES);
  EXPECT_EQ(content("[G] a.mkv"), "first");
  EXPECT_EQ(content("a [G].mkv"), "second");
}

// Every character that the interpreter would take for its own reaches it as
// data: inside double quotes it still expands %VAR%, so every % of a name
// reaches it escaped, and & ^ ! ( ) ; , = are taken as they are.
TEST_F(WineSingleFile, TakesTheInterpretersCharactersAsData) {
  const scoped_env off("off", "EXPANDED");
  for (const std::string stem : {"%PATH%", "50%off%", "%off", "100%", "a%%b", "%cd%", "%~0", "a & echo X", "a ^ b",
                                 "!PATH! !x!", "x (q) b)", "a;b", "a,b=c", "a ^& b", "a&&echo X"}) {
    const std::string name = stem + " [ABCD1234].mkv", proposed = stem + ".mkv";
    touch(name, stem);
    remove_listings();
    const outcome r = run({name}, "y\n");
    EXPECT_EQ(r.out, crlf(renamed(name, proposed))) << stem << "\nstderr: " << r.err;
    EXPECT_EQ(entries(), std::vector<std::string>{proposed}) << stem;
    EXPECT_EQ(content(proposed), stem);
    EXPECT_EQ(r.err, "") << stem;
    fs::remove(work_ / proposed);
  }
}

// No Windows name holds a double quote or a control character: such a word
// would end the quotes, so it never reaches the interpreter.
TEST_F(WineSingleFile, NeverHandsOnANameWindowsCannotHold) {
  for (const std::string name : {"x\" & echo X > X & \".mkv", "a\x01 [ABCD1234].mkv"}) {
    SCOPED_TRACE(testing::PrintToString(name));
    touch("[ABCD1234].mkv");
    remove_listings();
    const outcome r = run({name}, "y\n");
    EXPECT_EQ(r.out, crlf(not_located(name, ""))) << name;
    EXPECT_EQ(entries(), std::vector<std::string>{"[ABCD1234].mkv"}) << name;
  }
}

TEST_F(WineSingleFile, RenamesNamesBeyondAscii) {
  const struct {
    std::string name, proposed;
  } cases[] = {
      {"Café [x264].mkv", "Café.mkv"},
      {"東京 [ABCD1234].mkv", "東京.mkv"},
      // Best-fit conversion would turn these fullwidth signs into " & %.
      {"a＂ ＆ echo X ＂ ％PATH％ [ABCD1234].avi", "a＂ ＆ echo X ＂ ％PATH％.avi"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.name));
    touch(c.name, "data");
    remove_listings();
    const outcome r = run_in_console({c.name}, "y\n");
    EXPECT_EQ(r.out, crlf(renamed(c.name, c.proposed))) << c.name;
    EXPECT_EQ(entries(), std::vector<std::string>{c.proposed}) << c.name;
    EXPECT_EQ(content("tagnix.tmp"), c.name + "\r\n");
    fs::remove(work_ / c.proposed);
  }
}

// Without a console the interpreter's narrow listing would not carry such a
// name; its listing comes in UTF-16 instead, and the name is found.
TEST_F(WineSingleFile, RenamesANonAsciiNameWithoutAConsole) {
  touch("Café [x264].mkv");
  const outcome r = run({"Café [x264].mkv"}, "y\n");
  EXPECT_EQ(r.out, crlf(renamed("Café [x264].mkv", "Café.mkv")));
  EXPECT_EQ(entries(), std::vector<std::string>{"Café.mkv"});
}

// Without a console a narrow listing would carry fullwidth ＂ ＆ ％ as " & %
// (best fit), a name that closes the quotes; the UTF-16 listing carries the
// name as it is, and none of it reaches the interpreter as its own.
TEST_F(WineMultipleFiles, NeverHandsOnABestFitName) {
  const std::string name = "a＂ ＆ echo X ＂ ％PATH％ [ABCD1234].avi", proposed = "a＂ ＆ echo X ＂ ％PATH％.avi";
  touch(name, "data");
  const outcome r = run({"*.avi"}, "y\n");
  EXPECT_EQ(r.out, crlf(renamed(name, proposed)));
  EXPECT_EQ(entries(), std::vector<std::string>{proposed});
  EXPECT_EQ(content(proposed), "data");
}

// A dir of a folder's name lists what the folder holds: not a file of that
// name, even where the folder holds one of its own name, in either mode.
TEST_F(WineSingleFile, DoesNotTakeAFolderForAFile) {
  const std::string same = "[G] Show - 01 [ABCD1234].mkv";
  fs::create_directory(work_ / "Show [ABCD1234]");
  touch("Show [ABCD1234]/x.mkv");
  fs::create_directory(work_ / "empty [ABCD1234]");
  fs::create_directory(work_ / same);
  touch(same + "/" + same, "inside");
  const struct {
    std::vector<std::string> words;
    std::string out;
  } cases[] = {
      {{"Show [ABCD1234]"}, not_located("Show [ABCD1234]", "x.mkv")},
      {{"empty [ABCD1234]"}, not_located("empty [ABCD1234]", "")},
      {{same}, not_located(same, "")},
      {{"*.mkv"}, not_located(same, "")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words[0]);
    remove_listings();
    EXPECT_EQ(run(c.words, "y\n").out, crlf(c.out));
  }
  EXPECT_EQ(entries(), (std::vector<std::string>{"Show [ABCD1234]", same, "empty [ABCD1234]"}));
  EXPECT_TRUE(exists("Show [ABCD1234]/x.mkv"));
  EXPECT_EQ(content(same + "/" + same), "inside");
}

// A user's DIRCMD presets dir's switches; the interpreter never sees it.
TEST_F(WineSingleFile, IgnoresDircmd) {
  touch("Show [ABCD1234].MKV");
  for (const char* preset : {"/l", "/s", "/o-n", "/l /s"}) {
    SCOPED_TRACE(preset);
    const scoped_env dircmd("DIRCMD", preset);
    remove_listings();
    EXPECT_EQ(run({"Show [ABCD1234].MKV"}, "n\n").out, crlf(asked("Show [ABCD1234].MKV", "Show.MKV"))) << preset;
  }
}

// A COMSPEC that cannot be started, or that is a relative name, gives way to
// cmd.exe of the system folder, never to a cmd.exe of the current folder (a
// copy of tagnix.exe here, which would print its own lines). Wine starts its
// built-in cmd.exe for any missing path that ends in cmd.exe, so the missing
// interpreter has another name.
TEST_F(WineSingleFile, FallsBackToTheSystemInterpreter) {
  touch("[G] a.mkv");
  fs::copy_file(binary_, work_ / "cmd.exe");
  for (const char* comspec :
       {"C:\\nowhere\\shell.exe", "cmd.exe", ".\\cmd.exe", "", static_cast<const char*>(nullptr)}) {
    const scoped_env env("COMSPEC", comspec);
    remove_listings();
    EXPECT_EQ(run({"[G] a.mkv"}, "n\n").out, crlf(asked("[G] a.mkv", "a [G].mkv"))) << (comspec ? comspec : "unset");
  }
}

// A COMSPEC written with forward slashes: started as it is, the interpreter
// would take the /c inside /cmd.exe for its switch, make a stray folder of
// the name's words and write its messages in UTF-16. Each slash is a
// backslash to the program: the lookup, the rename and the interpreter's
// refusal come out as with the usual COMSPEC.
TEST_F(WineSingleFile, TakesACommandInterpreterPathWithForwardSlashes) {
  const scoped_env env("COMSPEC", "C:/windows/system32/cmd.exe");
  touch("[G] a b.mkv", "a");
  EXPECT_EQ(run({"[G] a b.mkv"}, "y\n").out, crlf(renamed("[G] a b.mkv", "a b [G].mkv")));
  touch("[G] x y.mkv", "x");
  touch("x y [G].mkv", "taken");
  const outcome refused = run({"[G] x y.mkv"}, "y\n");
  EXPECT_EQ(refused.out, crlf(renamed("[G] x y.mkv", "x y [G].mkv")));
  EXPECT_EQ(refused.err, WINE_REFUSES);
  EXPECT_EQ(entries(), (std::vector<std::string>{"[G] x y.mkv", "a b [G].mkv", "x y [G].mkv"}));
}

// Two runs of a batch fed from one file of answers (as a for /r line is):
// each takes only the lines it reads, and the rest is the next one's.
TEST_F(WineSingleFile, LeavesTheRestOfAnAnswersFileToTheNextRun) {
  touch("[G] a.mkv", "a");
  touch("[G] b.mkv", "b");
  touch("answers.txt", "n\r\ny\r\n");
  std::string exe = "Z:" + binary_;
  std::replace(exe.begin(), exe.end(), '/', '\\');
  touch("two.cmd", "@\"" + exe + "\" \"[G] a.mkv\"\r\n@\"" + exe + "\" \"[G] b.mkv\"\r\n");
  touch("fed.cmd", "@two.cmd < answers.txt\r\n");
  const outcome r = run({"/c", "fed.cmd"}, "", {.binary = WINE_CMD});
  EXPECT_EQ(r.out, crlf(asked("[G] a.mkv", "a [G].mkv") + renamed("[G] b.mkv", "b [G].mkv")));
  EXPECT_EQ(content("[G] a.mkv"), "a");
  EXPECT_EQ(content("b [G].mkv"), "b");
}

// An interpreter that starts but writes no listing (hostname.exe here) leaves
// nothing to read: never the listing of an earlier run, whose name would be
// proposed and renamed.
TEST_F(WineSingleFile, NeverReadsAListingTheCommandDidNotWrite) {
  touch("[G] a.mkv");
  EXPECT_EQ(run({"[G] a.mkv"}, "n\n").out, crlf(asked("[G] a.mkv", "a [G].mkv")));
  const scoped_env env("COMSPEC", "C:\\windows\\system32\\hostname.exe");
  const outcome r = run({"[G] a.mkv"}, "y\n");
  EXPECT_TRUE(r.out.ends_with(crlf(not_located("[G] a.mkv", "")))) << r.out;
  EXPECT_EQ(entries(), std::vector<std::string>{"[G] a.mkv"});
  EXPECT_EQ(content("tagnix.tmp"), "");
}

TEST_F(WineMultipleFiles, ReviewsEveryMatchInListingOrder) {
  for (const char* name : {"[B] two [ABCD1234].mkv", "[A] one (x264).MKV", "three.mkv", "skip [ABCD1234].avi"})
    touch(name);
  const std::string expected = crlf(renamed("[A] one (x264).MKV", "one [A].MKV")) +
                               crlf(asked("[B] two [ABCD1234].mkv", "two [B].mkv")) + crlf(nothing_to_do("three.mkv"));
  EXPECT_EQ(run({"*.mkv"}, "y\nn\n").out, expected);
  EXPECT_EQ(entries(),
            (std::vector<std::string>{"[B] two [ABCD1234].mkv", "one [A].MKV", "skip [ABCD1234].avi", "three.mkv"}));
  fs::rename(work_ / "one [A].MKV", work_ / "[A] one (x264).MKV");
  EXPECT_EQ(run({"mkv", "m"}, "y\nn\n").out, expected);
  EXPECT_EQ(content("tagnix2.tmp"), utf16("[A] one (x264).MKV\r\n[B] two [ABCD1234].mkv\r\nthree.mkv\r\n"));
}

// Wine's dir sorts the matches of all its arguments together; Windows lists
// them argument by argument (here "the Show" first).
TEST_F(WineMultipleFiles, SplitsAPatternAtBlanksAndKeepsTheDot) {
  for (const char* name : {"01.avi", "My Show 01.avi", "the Show", "a..avi"}) touch(name);
  EXPECT_EQ(run({"*Show 01.avi"}).out, crlf(nothing_to_do("01.avi")) + crlf(nothing_to_do("the Show")));
  EXPECT_EQ(run({".avi", "m"}).out, crlf(nothing_to_do("a..avi")));
}

TEST_F(WineMultipleFiles, RunsNothingFromAPattern) {
  touch("a [ABCD1234].avi");
  for (const char* word : {"*.avi & echo X > X", "*.avi > X", "*.avi | echo X > X", "*.avi %PATH% X"}) {
    SCOPED_TRACE(word);
    remove_listings();
    EXPECT_EQ(run({word}, "n\n").out, crlf(asked("a [ABCD1234].avi", "a.avi"))) << word;
    EXPECT_EQ(entries(), std::vector<std::string>{"a [ABCD1234].avi"}) << word;
  }
}

TEST_F(WineMultipleFiles, TakesNoSwitchFromAPattern) {
  touch("a.avi");
  fs::create_directory(work_ / "sub");
  touch("sub/b.avi");
  const outcome r = run({"*.avi /s"}, "n\n");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(content("tagnix2.tmp"), "");
}

TEST_F(WineMultipleFiles, IgnoresDircmd) {
  for (const char* name : {"B.mkv", "a.mkv"}) touch(name);
  fs::create_directory(work_ / "sub");
  touch("sub/c.mkv");
  for (const char* preset : {"/l", "/s", "/o-n"}) {
    SCOPED_TRACE(preset);
    const scoped_env dircmd("DIRCMD", preset);
    remove_listings();
    EXPECT_EQ(run({"*.mkv"}).out, crlf(nothing_to_do("a.mkv")) + crlf(nothing_to_do("B.mkv"))) << preset;
  }
}

} // namespace
} // namespace tagnix::e2e
