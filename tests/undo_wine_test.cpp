// tagnix-undo.exe end to end under Wine: logs that tagnix.exe wrote (CR LF)
// taken back through Wine's cmd.exe. tagnix-undo.exe is taken from beside
// TAGNIX_E2E_BINARY; the fixture is in wine.h.
#include <algorithm>

#include "platform/messages.h"
#include "undo_texts.h"
#include "wine.h"

namespace tagnix::undo_e2e {
namespace {

class WineUndo : public Wine {
protected:
  outcome tagnix(const std::vector<std::string>& args, const std::string& input) { return run_in_console(args, input); }
  outcome undo(const std::vector<std::string>& args, const std::string& input, int status = 0) {
    return run(args, input,
               {.status = status, .binary = (fs::path(binary_).parent_path() / "tagnix-undo.exe").string()});
  }
};

TEST_F(WineUndo, TakesBackALoggedRunExactly) {
  touch("[G] a [ABCD1234].mkv", "a");
  touch("[G] b [ABCD1234].mkv", "b");
  touch("Café [x264].mkv", "c");
  touch("plain.mkv");
  const outcome logged = tagnix({"*.mkv"}, "y\ny\ny\ny\n");
  ASSERT_EQ(entries(), (std::vector<std::string>{"Café.mkv", "a [G].mkv", "b [G].mkv", "plain.mkv"}));
  touch("tagnix.log", logged.out);

  struct names {
    std::string old_name, new_name;
  };
  std::vector<names> renames = {
      {"[G] a [ABCD1234].mkv", "a [G].mkv"}, {"[G] b [ABCD1234].mkv", "b [G].mkv"}, {"Café [x264].mkv", "Café.mkv"}};
  // Newest first: the reverse of the order in which tagnix.exe met them.
  const auto logged_at = [&](const names& n) { return logged.out.find(crlf(ren(n.old_name, n.new_name))); };
  std::sort(renames.begin(), renames.end(),
            [&](const names& a, const names& b) { return logged_at(a) > logged_at(b); });
  std::string expected;
  for (const names& n : renames) expected += crlf(renamed(n.new_name, n.old_name));
  const outcome r = undo({"tagnix.log"}, "y\ny\ny\n");
  EXPECT_EQ(r.out, expected);
  EXPECT_EQ(entries(), (std::vector<std::string>{"Café [x264].mkv", "[G] a [ABCD1234].mkv", "[G] b [ABCD1234].mkv",
                                                 "plain.mkv", "tagnix.log"}));
  EXPECT_EQ(content("[G] a [ABCD1234].mkv"), "a");
  EXPECT_EQ(content("Café [x264].mkv"), "c");
}

// The journal under %LOCALAPPDATA%\tagnix: tagnix.exe answered y to every
// question, and tagnix-undo.exe --last, from another folder, takes the run
// back by the folder that its journal names; --list shows the run there.
TEST_F(WineUndo, LastTakesBackTheNewestRunFromAnotherFolder) {
  touch("[G] a [ABCD1234].mkv", "a");
  touch("Café [x264].mkv", "c");
  tagnix({"*.mkv"}, "y\ny\n");
  ASSERT_EQ(entries(), (std::vector<std::string>{"Café.mkv", "a [G].mkv"}));
  const fs::path run_folder = work_;
  work_ = io_;
  const outcome listed = undo({"--list"}, "");
  const outcome r = undo({"--last"}, "y\ny\n");
  work_ = run_folder;
  EXPECT_NE(listed.out.find(", 2 renames in \""), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find("\\AppData\\Local\\tagnix\\"), std::string::npos) << listed.out;
  EXPECT_NE(r.out.find(crlf(renamed("a [G].mkv", "[G] a [ABCD1234].mkv"))), std::string::npos) << r.out;
  EXPECT_EQ(entries(), (std::vector<std::string>{"Café [x264].mkv", "[G] a [ABCD1234].mkv"}));
  EXPECT_EQ(content("Café [x264].mkv"), "c");
}

TEST_F(WineUndo, NeverReplacesAFile) {
  touch("tagnix.log", crlf(logged("[G] a.mkv", "a [G].mkv")));
  touch("[G] a.mkv", "first");
  touch("a [G].mkv", "second");
  EXPECT_EQ(undo({"tagnix.log"}, "y\n", 1).out, crlf(taken(3, "a [G].mkv", "[G] a.mkv")));
  EXPECT_EQ(content("[G] a.mkv"), "first");
  EXPECT_EQ(content("a [G].mkv"), "second");
}

TEST_F(WineUndo, TellsABadLog) {
  const outcome r = undo({"missing.log"}, "", 2);
  EXPECT_EQ(r.err, crlf(cannot_read("missing.log", "there is no such file")));
}

// Two names of one proposal, logged with 2>&1: the interpreter's refusal of
// the second rename follows its ren line, and the undo leaves that one alone.
TEST_F(WineUndo, LeavesARefusedRenameAlone) {
  touch("[A] Show [11].mkv", "eleven");
  touch("[A] Show [22].mkv", "twenty-two");
  const outcome logged_run = run_shell("exec \"$0\" \"$@\" 2>&1", binary_, {"*.mkv"}, "y\ny\n");
  ASSERT_NE(logged_run.out.find(WINE_REFUSES), std::string::npos) << logged_run.out;
  touch("tagnix.log", logged_run.out);
  fs::remove(work_ / "[A] Show [22].mkv");
  const outcome r = undo({"tagnix.log"}, "y\ny\n", 1);
  EXPECT_EQ(r.out, crlf(refused(6, "Show [A].mkv", "[A] Show [22].mkv", platform::WINE_EXISTS) +
                        renamed("Show [A].mkv", "[A] Show [11].mkv")));
  EXPECT_EQ(entries(), (std::vector<std::string>{"[A] Show [11].mkv", "tagnix.log"}));
  EXPECT_EQ(content("[A] Show [11].mkv"), "eleven");
}

// The texts of Windows' interpreter and of Wine's, in a CR LF log; and a
// rename that the Windows build would refuse, not asked about.
TEST_F(WineUndo, ReadsTheRefusalsOfBothInterpreters) {
  touch("a.mkv", "a");
  for (const char* message : {platform::DUPLICATE, platform::WINE_EXISTS, platform::DENIED, platform::IN_USE}) {
    SCOPED_TRACE(message);
    touch("tagnix.log", crlf(logged("a [1F].mkv", "a.mkv")) + message + "\r\n\r\n");
    EXPECT_EQ(undo({"tagnix.log"}, "y\n", 1).out, crlf(refused(3, "a.mkv", "a [1F].mkv", message))) << message;
  }
  touch("tagnix.log", crlf(logged("TAGNIX.TMP", "a.mkv")));
  EXPECT_EQ(undo({"tagnix.log"}, "y\n", 1).out, crlf(would_be_refused(3, "a.mkv", "TAGNIX.TMP", platform::DUPLICATE)));
  // A log of the POSIX build, where a name may hold ? or *: to ren they are
  // wildcards, which would rename other files (here a1.mkv).
  touch("a1.mkv", "one");
  for (const std::string name : {"a?.mkv", "a*.mkv"}) {
    SCOPED_TRACE(name);
    touch("tagnix.log", crlf(logged("b.mkv", name)));
    EXPECT_EQ(undo({"tagnix.log"}, "y\n", 1).out, crlf(would_be_refused(3, name, "b.mkv", platform::BAD_NAME))) << name;
  }
  fs::remove(work_ / "a1.mkv");
  EXPECT_EQ(entries(), (std::vector<std::string>{"a.mkv", "tagnix.log"}));
}

// A hand-edited log whose names have a folder part (a backslash, a slash, a
// drive): ren would rename the file inside that folder. Each is left alone
// without a question, and the file there keeps its name.
TEST_F(WineUndo, RenamesNothingInAnotherFolder) {
  fs::create_directory(work_ / "sub");
  touch("sub/B.mkv", "in sub");
  const struct {
    std::string old_name, new_name;
  } cases[] = {
      {"A [x264].mkv", "sub\\B.mkv"},
      {"A [x264].mkv", "sub/B.mkv"},
      {"sub\\A [x264].mkv", "B.mkv"},
      {"A [x264].mkv", "Z:B.mkv"},
  };
  touch("B.mkv", "here");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.old_name + " " + c.new_name);
    touch("tagnix.log", crlf(logged(c.old_name, c.new_name)));
    EXPECT_EQ(undo({"tagnix.log"}, "y\n", 1).out, crlf(would_be_refused(3, c.new_name, c.old_name, platform::SYNTAX)));
  }
  EXPECT_EQ(entries(), (std::vector<std::string>{"B.mkv", "sub", "tagnix.log"}));
  EXPECT_EQ(content("sub/B.mkv"), "in sub");
  EXPECT_EQ(content("B.mkv"), "here");
}

// A log's new name that is gone, but is now the short (8.3) name of another
// file: the folder does not store that file under it, so it is not there.
TEST_F(WineUndo, NeverRenamesAFileThroughItsShortName) {
  const std::string long_name = "Long Name Show [x264].mkv";
  touch(long_name, "another file");
  // dir /x shows the short name before the long one.
  const std::string shown = run({"/c", "dir", "/x"}, "", {.binary = WINE_CMD}).out;
  const std::size_t at = shown.find(" " + long_name + "\r\n");
  ASSERT_NE(at, std::string::npos) << shown;
  const std::size_t begin = shown.rfind(' ', at - 1) + 1;
  const std::string short_name = shown.substr(begin, at - begin);
  ASSERT_FALSE(short_name.empty());
  ASSERT_NE(short_name, long_name);
  touch("tagnix.log", crlf(logged("Gone [x264].mkv", short_name)));
  EXPECT_EQ(undo({"tagnix.log"}, "y\n", 1).out, crlf(not_here(3, short_name, "Gone [x264].mkv")));
  EXPECT_EQ(content(long_name), "another file");
  EXPECT_FALSE(exists("Gone [x264].mkv"));
}

// A log that two runs wrote in turn, one through cmd's >> (UTF-8), the other
// through Windows PowerShell's Tee-Object -Append (UTF-16 LE with its mark),
// in either order: every rename of both parts is taken back.
TEST_F(WineUndo, ReadsALogInTwoEncodings) {
  for (const bool utf16_first : {false, true}) {
    SCOPED_TRACE(utf16_first ? "UTF-16 first" : "UTF-8 first");
    touch("[G] one.mkv", "1");
    touch("[G] two.mkv", "2");
    remove_listings();
    const std::string first = tagnix({"[G] one.mkv"}, "y\n").out, second = tagnix({"[G] two.mkv"}, "y\n").out;
    ASSERT_TRUE(exists("one [G].mkv") && exists("two [G].mkv"));
    const std::string in_utf16 = "\xFF\xFE" + utf16(utf16_first ? first : second);
    touch("tagnix.log", utf16_first ? in_utf16 + second : first + in_utf16);
    EXPECT_EQ(undo({"tagnix.log"}, "y\ny\n").out,
              crlf(renamed("two [G].mkv", "[G] two.mkv") + renamed("one [G].mkv", "[G] one.mkv")));
    EXPECT_EQ(content("[G] one.mkv"), "1");
    EXPECT_EQ(content("[G] two.mkv"), "2");
    fs::remove(work_ / "[G] one.mkv");
    fs::remove(work_ / "[G] two.mkv");
  }
}

// The README's lines for a tree of folders in cmd, in a batch file as it says
// (%%d for %d): tagnix in every folder, one log. The folder visited first
// takes the answers that were typed ahead; the undo, started in the other
// folder, where a file has the new name too, takes the rename back in the
// folder of its line and leaves that file alone.
TEST_F(WineUndo, TakesBackATreeOfFoldersFromOneLog) {
  const std::string text = slurp(TAGNIX_README);
  const std::size_t set = text.find("\nset LOG=%CD%\\tagnix.log\n");
  ASSERT_NE(set, std::string::npos) << "no cmd tree example in " << TAGNIX_README;
  const std::size_t loop = text.find('\n', set + 1) + 1;
  std::string for_line = text.substr(loop, text.find('\n', loop) - loop);
  ASSERT_TRUE(for_line.starts_with("for /r %d in (.) do ")) << for_line;
  for (std::size_t at = 0; (at = for_line.find("%d", at)) != std::string::npos; at += 3) for_line.insert(at, "%");
  std::string folder = "Z:" + fs::path(binary_).parent_path().string();
  std::replace(folder.begin(), folder.end(), '/', '\\');
  fs::create_directories(work_ / "S" / "a");
  fs::create_directories(work_ / "S" / "b");
  touch("S/a/[G] x [11].mkv", "renamed");
  touch("S/b/x [G].mkv", "tidy");
  touch("tree.cmd", "@echo off\r\nset PATH=" + folder + ";%PATH%\r\nset LOG=%CD%\\tagnix.log\r\n" + for_line + "\r\n");
  run({"/c", "tree.cmd"}, "y\n", {.binary = WINE_CMD});
  ASSERT_TRUE(exists("S/a/x [G].mkv")) << content("tagnix.log");
  // Only the two folders with videos are entered, and left without listing files.
  EXPECT_EQ(occurrences(content("tagnix.log"), "tagnix-undo: folder \""), 2u) << content("tagnix.log");
  for (const char* listing : {"tagnix.tmp", "S/tagnix.tmp", "S/a/tagnix.tmp", "S/a/tagnix2.tmp", "S/b/tagnix2.tmp"})
    EXPECT_FALSE(exists(listing)) << listing;

  const outcome r =
      run({"/c", "cd S\\b && " + folder + "\\tagnix-undo.exe ..\\..\\tagnix.log"}, "y\n", {.binary = WINE_CMD});
  EXPECT_EQ(content("S/a/[G] x [11].mkv"), "renamed") << r.out;
  EXPECT_EQ(content("S/b/x [G].mkv"), "tidy");
  EXPECT_FALSE(exists("S/b/[G] x [11].mkv"));
}

} // namespace
} // namespace tagnix::undo_e2e
