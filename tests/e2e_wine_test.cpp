// tagnix.exe end to end under Wine, with Wine's own cmd.exe as the command
// interpreter: the Linux scenarios again, stdout compared byte for byte.
// .ci/wine.sh sets TAGNIX_E2E_RUNNER=wine and TAGNIX_E2E_BINARY; without them
// every test skips.
//
// Where the interpreter itself differs from the POSIX build, the test says so:
// - stdout is written by the Windows C runtime in text mode, so every line
//   break the program prints is CR LF;
// - its stderr texts are Wine's ("File already exists.", then a blank line);
// - Wine's dir sorts a listing by locale, not by bytes.
#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <map>
#include <optional>
#include <set>

#include "e2e.h"
#include "tags/tags.h"

namespace tagnix::e2e {
namespace {

std::string crlf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

const std::string PROMPT = "rename (y, default = n):  ";

std::string lookup(const std::string& name) { return "dir /b \"" + name + "\" > tagnix.tmp"; }
std::string not_located(const std::string& name, const std::string& listed) {
  return crlf("Could not locate file with:  " + lookup(name) + "\n (" + name + " != " + listed + ")");
}
std::string proposal(const std::string& name, const std::string& proposed) {
  return crlf("\n" + name + (name.size() + proposed.size() > 73 ? " ->\n" : " -> ") + proposed + "\n");
}
std::string asked(const std::string& name, const std::string& proposed) { return proposal(name, proposed) + PROMPT; }
std::string renamed(const std::string& name, const std::string& proposed) {
  return asked(name, proposed) + crlf("ren \"" + name + "\" \"" + proposed + "\"\n");
}
std::string nothing_to_do(const std::string& name) { return proposal(name, name) + crlf("Nothing to do.\n"); }

// Wine's ren when the target exists; Windows says "A duplicate file name
// exists, or the file cannot be found."
const std::string WINE_REFUSES = "File already exists.\r\n\r\n";

const char* const WINE_CMD = "C:\\windows\\system32\\cmd.exe";

// Sets an environment variable for the programs a test starts, and puts the
// old value back afterwards.
class scoped_env {
public:
  scoped_env(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~scoped_env() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }
  scoped_env(const scoped_env&) = delete;
  scoped_env& operator=(const scoped_env&) = delete;

private:
  const char* name_;
  std::optional<std::string> old_;
};

class Wine : public Folder {
protected:
  void SetUp() override {
    const char* runner = std::getenv("TAGNIX_E2E_RUNNER");
    const char* binary = std::getenv("TAGNIX_E2E_BINARY");
    if (!runner || !*runner || !binary || !*binary)
      GTEST_SKIP() << "the Windows build runs under .ci/wine.sh (TAGNIX_E2E_RUNNER, TAGNIX_E2E_BINARY)";
    Folder::SetUp();
  }

  // With a console: standard error is a pseudo-terminal, so the program can
  // set the console's output code page, which the interpreter's listings
  // follow. The console's text goes to the captured stderr.
  outcome run_in_console(const std::vector<std::string>& args, const std::string& input = "") {
    const scoped_env console("TAGNIX_E2E_RUNNER", TAGNIX_CONSOLE_RUNNER);
    return run(args, input);
  }

  // A listing left by an earlier run would be read again if a command did not
  // run at all; tests that run the program in a loop start each run without.
  void remove_listings() {
    fs::remove(work_ / "tagnix.tmp");
    fs::remove(work_ / "tagnix2.tmp");
  }

  scoped_env comspec_{"COMSPEC", WINE_CMD};
  scoped_env dircmd_{"DIRCMD", nullptr};
};

using WineSingleFile = Wine;
using WineMultipleFiles = Wine;

TEST_F(WineSingleFile, RenamesOnYOnly) {
  touch("[G] a [ABCD1234].mkv", "data");
  EXPECT_EQ(run({"[G] a [ABCD1234].mkv"}, "n\n").out, asked("[G] a [ABCD1234].mkv", "a [G].mkv"));
  EXPECT_TRUE(exists("[G] a [ABCD1234].mkv"));
  const outcome r = run({"[G] a [ABCD1234].mkv"}, "y\n");
  EXPECT_EQ(r.out, renamed("[G] a [ABCD1234].mkv", "a [G].mkv"));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(entries(), std::vector<std::string>{"a [G].mkv"});
  EXPECT_EQ(content("a [G].mkv"), "data");
  // The interpreter's listing lines end with CR LF.
  EXPECT_EQ(content("tagnix.tmp"), "[G] a [ABCD1234].mkv\r\n");
}

TEST_F(WineSingleFile, NeverReplacesAnExistingTarget) {
  touch("[G] a.mkv", "first");
  touch("a [G].mkv", "second");
  const outcome r = run({"[G] a.mkv"}, "y\n");
  EXPECT_EQ(r.out, renamed("[G] a.mkv", "a [G].mkv"));
  EXPECT_EQ(r.err, WINE_REFUSES);
  EXPECT_EQ(content("[G] a.mkv"), "first");
  EXPECT_EQ(content("a [G].mkv"), "second");
}

// Inside double quotes the interpreter still expands %VAR%: every % of a name
// reaches it escaped.
TEST_F(WineSingleFile, KeepsPercentSignsLiteral) {
  const scoped_env off("off", "EXPANDED");
  for (const std::string stem : {"%PATH%", "50%off%", "%off", "100%", "a%%b", "%cd%", "%~0"}) {
    const std::string name = stem + " [ABCD1234].mkv", proposed = stem + ".mkv";
    touch(name, stem);
    remove_listings();
    const outcome r = run({name}, "y\n");
    EXPECT_EQ(r.out, renamed(name, proposed)) << stem << "\nstderr: " << r.err;
    EXPECT_EQ(entries(), std::vector<std::string>{proposed}) << stem;
    EXPECT_EQ(content(proposed), stem);
    fs::remove(work_ / proposed);
  }
}

TEST_F(WineSingleFile, TakesTheInterpretersCharactersAsData) {
  for (const std::string stem :
       {"a & echo X", "a ^ b", "!PATH! !x!", "x (q) b)", "a;b", "a,b=c", "a ^& b", "a&&echo X"}) {
    const std::string name = stem + " [ABCD1234].mkv", proposed = stem + ".mkv";
    touch(name, stem);
    remove_listings();
    const outcome r = run({name}, "y\n");
    EXPECT_EQ(r.out, renamed(name, proposed)) << stem << "\nstderr: " << r.err;
    EXPECT_EQ(entries(), std::vector<std::string>{proposed}) << stem;
    fs::remove(work_ / proposed);
  }
}

// No Windows name holds a double quote or a control character: such a word
// would end the quotes, so it never reaches the interpreter.
TEST_F(WineSingleFile, NeverHandsOnANameWindowsCannotHold) {
  for (const std::string name : {"x\" & echo X > X & \".mkv", "a\x01 [ABCD1234].mkv"}) {
    touch("[ABCD1234].mkv");
    remove_listings();
    const outcome r = run({name}, "y\n");
    EXPECT_EQ(r.out, not_located(name, "")) << name;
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
    touch(c.name, "data");
    remove_listings();
    const outcome r = run_in_console({c.name}, "y\n");
    EXPECT_EQ(r.out, renamed(c.name, c.proposed)) << c.name;
    EXPECT_EQ(entries(), std::vector<std::string>{c.proposed}) << c.name;
    EXPECT_EQ(content("tagnix.tmp"), c.name + "\r\n");
    fs::remove(work_ / c.proposed);
  }
}

// Without a console the interpreter writes its listing in its own ANSI code
// page (Windows does the same), so such a name is not found: nothing renamed.
TEST_F(WineSingleFile, LeavesANonAsciiNameAloneWithoutAConsole) {
  touch("Café [x264].mkv");
  const outcome r = run({"Café [x264].mkv"}, "y\n");
  EXPECT_TRUE(r.out.starts_with(crlf("Could not locate file with:  " + lookup("Café [x264].mkv") + "\n")));
  EXPECT_EQ(entries(), std::vector<std::string>{"Café [x264].mkv"});
}

// Without a console the interpreter's listing goes through its ANSI code page,
// whose best-fit mapping turns fullwidth ＂ ＆ ％ into " & %. The listed name
// then holds a double quote, so it is never handed on.
TEST_F(WineMultipleFiles, NeverHandsOnABestFitName) {
  const std::string name = "a＂ ＆ echo X ＂ ％PATH％ [ABCD1234].avi";
  const std::string best_fit = "a\" & echo X \" %PATH% [ABCD1234].avi";
  touch(name, "data");
  const outcome r = run({"*.avi"}, "y\n");
  EXPECT_EQ(content("tagnix2.tmp"), best_fit + "\r\n");
  EXPECT_EQ(r.out, not_located(best_fit, ""));
  EXPECT_EQ(entries(), std::vector<std::string>{name});
  EXPECT_EQ(content(name), "data");
}

TEST_F(WineSingleFile, DoesNotTakeAFolderForAFile) {
  fs::create_directory(work_ / "Show [ABCD1234]");
  touch("Show [ABCD1234]/x.mkv");
  fs::create_directory(work_ / "empty [ABCD1234]");
  EXPECT_EQ(run({"Show [ABCD1234]"}, "y\n").out, not_located("Show [ABCD1234]", "x.mkv"));
  EXPECT_EQ(run({"empty [ABCD1234]"}, "y\n").out, not_located("empty [ABCD1234]", ""));
  EXPECT_EQ(entries(), (std::vector<std::string>{"Show [ABCD1234]", "empty [ABCD1234]"}));
  EXPECT_TRUE(exists("Show [ABCD1234]/x.mkv"));
}

// A user's DIRCMD presets dir's switches; the interpreter never sees it.
TEST_F(WineSingleFile, IgnoresDircmd) {
  touch("Show [ABCD1234].MKV");
  for (const char* preset : {"/l", "/s", "/o-n", "/l /s"}) {
    const scoped_env dircmd("DIRCMD", preset);
    remove_listings();
    EXPECT_EQ(run({"Show [ABCD1234].MKV"}, "n\n").out, asked("Show [ABCD1234].MKV", "Show.MKV")) << preset;
  }
}

// A COMSPEC that cannot be started, or that is a relative name, gives way to
// cmd.exe of the system folder, never to a cmd.exe of the current folder (a
// copy of tagnix.exe here, which would print its own lines). Wine starts its
// built-in cmd.exe for any missing path that ends in cmd.exe, so the missing
// interpreter has another name.
TEST_F(WineSingleFile, FallsBackToTheSystemInterpreter) {
  touch("[G] a.mkv");
  fs::copy_file(binary(), work_ / "cmd.exe");
  for (const char* comspec :
       {"C:\\nowhere\\shell.exe", "cmd.exe", ".\\cmd.exe", "", static_cast<const char*>(nullptr)}) {
    const scoped_env env("COMSPEC", comspec);
    remove_listings();
    EXPECT_EQ(run({"[G] a.mkv"}, "n\n").out, asked("[G] a.mkv", "a [G].mkv")) << (comspec ? comspec : "unset");
  }
}

TEST_F(WineMultipleFiles, ReviewsEveryMatchInListingOrder) {
  for (const char* name : {"[B] two [ABCD1234].mkv", "[A] one (x264).MKV", "three.mkv", "skip [ABCD1234].avi"})
    touch(name);
  const std::string expected = renamed("[A] one (x264).MKV", "one [A].MKV") +
                               asked("[B] two [ABCD1234].mkv", "two [B].mkv") + nothing_to_do("three.mkv");
  EXPECT_EQ(run({"*.mkv"}, "y\nn\n").out, expected);
  EXPECT_EQ(entries(),
            (std::vector<std::string>{"[B] two [ABCD1234].mkv", "one [A].MKV", "skip [ABCD1234].avi", "three.mkv"}));
  fs::rename(work_ / "one [A].MKV", work_ / "[A] one (x264).MKV");
  EXPECT_EQ(run({"mkv", "m"}, "y\nn\n").out, expected);
  EXPECT_EQ(content("tagnix2.tmp"), "[A] one (x264).MKV\r\n[B] two [ABCD1234].mkv\r\nthree.mkv\r\n");
}

// Wine's dir sorts the matches of all its arguments together; Windows lists
// them argument by argument (here "the Show" first).
TEST_F(WineMultipleFiles, SplitsAPatternAtBlanksAndKeepsTheDot) {
  for (const char* name : {"01.avi", "My Show 01.avi", "the Show", "a..avi"}) touch(name);
  EXPECT_EQ(run({"*Show 01.avi"}).out, nothing_to_do("01.avi") + nothing_to_do("the Show"));
  EXPECT_EQ(run({".avi", "m"}).out, nothing_to_do("a..avi"));
}

TEST_F(WineMultipleFiles, RunsNothingFromAPattern) {
  touch("a [ABCD1234].avi");
  for (const char* word : {"*.avi & echo X > X", "*.avi > X", "*.avi | echo X > X", "*.avi %PATH% X"}) {
    remove_listings();
    EXPECT_EQ(run({word}, "n\n").out, asked("a [ABCD1234].avi", "a.avi")) << word;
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
    const scoped_env dircmd("DIRCMD", preset);
    remove_listings();
    EXPECT_EQ(run({"*.mkv"}).out, nothing_to_do("a.mkv") + nothing_to_do("B.mkv")) << preset;
  }
}

std::string folded(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// What Windows can hold as it is: no forbidden character, no trailing dot or
// blank (Win32 drops them), no device name, and short enough that the
// folder's path and the name stay within MAX_PATH.
bool windows_name(const std::string& name) {
  if (name.empty() || name.size() > 200 || name.front() == '.' || name.back() == '.' || name.back() == ' ')
    return false;
  for (char c : name)
    if (static_cast<unsigned char>(c) < 0x20 || std::string_view("\"*?:<>|/\\").find(c) != std::string_view::npos)
      return false;
  const std::string stem = folded(name.substr(0, name.find('.')));
  for (const char* device : {"con", "prn", "aux", "nul", "com1", "com2", "com3", "com4", "lpt1", "lpt2", "lpt3"})
    if (stem == device) return false;
  return true;
}

// The corpus in one folder, every proposal taken. Wine's listing order differs
// from the POSIX build's, so the folder holds only names whose proposals
// collide with nothing (letter case ignored, as Windows does): the outcome is
// then the same in any order.
// About 1,300 interpreter runs and two minutes, so it runs on request only
// (TAGNIX_WINE_CORPUS=1): under load, about one run in four has had one
// lookup of its thousand end with "The system cannot find the file
// specified." and that file left alone.
TEST_F(WineMultipleFiles, TidiesAFolderOfRealNames) {
  if (!std::getenv("TAGNIX_WINE_CORPUS")) GTEST_SKIP() << "set TAGNIX_WINE_CORPUS=1 to run it";
  std::ifstream corpus(TAGNIX_CORPUS);
  if (!corpus) GTEST_SKIP() << "no corpus at " << TAGNIX_CORPUS;
  std::map<std::string, std::string> proposals; // name -> proposal, or the name when nothing is asked
  std::map<std::string, int> taken;             // folded name -> how many names claim it
  for (std::string line; std::getline(corpus, line);) {
    if (!windows_name(line) || proposals.count(line)) continue;
    std::string proposed;
    if (!strip(line, proposed)) proposed = line;
    if (proposed != line && !windows_name(proposed)) continue;
    proposals[line] = proposed;
  }
  for (const auto& [name, proposed] : proposals) {
    ++taken[folded(name)];
    if (proposed != name) ++taken[folded(proposed)];
  }
  std::set<std::string> expected;
  int prompts = 0;
  for (const auto& [name, proposed] : proposals) {
    if (taken[folded(name)] > 1 || (proposed != name && taken[folded(proposed)] > 1)) continue;
    touch(name);
    expected.insert(proposed);
    if (proposed != name) ++prompts;
  }

  std::string answers;
  for (int i = 0; i < prompts; ++i) answers += "y\n";
  const outcome r = run_in_console({"*"}, answers);
  const std::vector<std::string> entries_after = entries();
  const std::set<std::string> after(entries_after.begin(), entries_after.end());
  std::vector<std::string> missing, extra;
  std::set_difference(expected.begin(), expected.end(), after.begin(), after.end(), std::back_inserter(missing));
  std::set_difference(after.begin(), after.end(), expected.begin(), expected.end(), std::back_inserter(extra));
  EXPECT_TRUE(missing.empty() && extra.empty()) << "missing " << testing::PrintToString(missing) << "\nunexpected "
                                                << testing::PrintToString(extra) << "\nconsole:\n"
                                                << r.err;
  EXPECT_EQ(occurrences(r.out, PROMPT), static_cast<std::size_t>(prompts));
  EXPECT_GT(prompts, 300);
}

} // namespace
} // namespace tagnix::e2e
