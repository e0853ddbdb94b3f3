// tagnix-undo end to end: logs of real tagnix runs taken back in a fresh
// folder, and the lines it must leave alone.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <utility>

#include "e2e.h"
#include "undo_fixture.h"
#include "undo_texts.h"

namespace tagnix::undo_e2e {
namespace {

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
  for (const names& n : renames) {
    SCOPED_TRACE(testing::PrintToString(n.first));
    ASSERT_NE(logged.out.find(renamed(n.first, n.second)), std::string::npos);
  }
  touch("tagnix.log", logged.out);

  std::string expected;
  for (auto n = renames.rbegin(); n != renames.rend(); ++n) expected += taken_back(*n);
  EXPECT_EQ(undo({"tagnix.log"}, "y\ny\ny\n").out, expected);
  std::vector<std::string> after = entries();
  std::erase(after, "tagnix.log");
  EXPECT_EQ(after, before);
  for (const names& n : renames) {
    SCOPED_TRACE(testing::PrintToString(n.first));
    EXPECT_EQ(content(n.first), n.first);
  }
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
  touch("tagnix.log", logged(n.first, n.second));
  for (const char* answer : {"", "\n", "n\n", "Y\n", "q\n", " y\n"}) {
    SCOPED_TRACE("answer " + testing::PrintToString(std::string(answer)));
    touch(n.second);
    EXPECT_EQ(undo({"tagnix.log"}, answer).out, asked(n.second, n.first)) << answer;
    EXPECT_TRUE(exists(n.second)) << answer;
    EXPECT_FALSE(exists(n.first)) << answer;
  }
  EXPECT_EQ(undo({"tagnix.log"}, "yes\n").out, taken_back(n));
  EXPECT_TRUE(exists(n.first));
}

TEST_F(Undo, LeavesALineAloneWhenTheFolderHasChanged) {
  touch("tagnix.log", logged("a [1F].mkv", "a.mkv") + logged("b [1F].mkv", "b.mkv") + logged("c [1F].mkv", "c.mkv"));
  touch("b [1F].mkv", "old b");
  touch("b.mkv", "new b");
  touch("c.mkv");
  const outcome r = undo({"tagnix.log"}, "y\n", 1);
  EXPECT_EQ(r.out,
            taken_back({"c [1F].mkv", "c.mkv"}) + taken(6, "b.mkv", "b [1F].mkv") + not_here(3, "a.mkv", "a [1F].mkv"));
  EXPECT_EQ(r.err, summary(1, 0, 1, 0, 1));
  EXPECT_EQ(content("b [1F].mkv"), "old b");
  EXPECT_EQ(content("b.mkv"), "new b");
  EXPECT_TRUE(exists("c [1F].mkv"));
  // Run again, the log finds the file it took back under its old name.
  const outcome again = undo({"tagnix.log"}, "", 1);
  EXPECT_EQ(again.out, already_back(9, "c.mkv", "c [1F].mkv") + taken(6, "b.mkv", "b [1F].mkv") +
                           not_here(3, "a.mkv", "a [1F].mkv"));
  EXPECT_EQ(again.err, summary(0, 0, 1, 1, 1));
}

// One log of one rename per way a line can end, against the summary and the
// exit status: declined and found back count as handled, each on its own.
TEST_F(Undo, SummaryAndStatusFollowEachOutcome) {
  const names n = {"[G] a [1F].mkv", "a [G].mkv"};
  const std::string refusal = DUPLICATE.substr(0, DUPLICATE.size() - 1);
  struct {
    const char* what;
    std::string log;
    std::vector<std::string> files; // in the folder before the undo
    std::string answers, out;
    int status;
    std::string err;
  } cases[] = {
      {"taken back", logged(n.first, n.second), {n.second}, "y\n", taken_back(n), 0, summary(1, 0, 0, 0, 0)},
      {"declined", logged(n.first, n.second), {n.second}, "n\n", asked(n.second, n.first), 0, summary(0, 1, 0, 0, 0)},
      {"left alone",
       logged(n.first, n.second),
       {n.first, n.second},
       "y\n",
       taken(3, n.second, n.first),
       1,
       summary(0, 0, 1, 0, 0)},
      {"refused",
       logged(n.first, n.second) + DUPLICATE,
       {n.first, n.second},
       "y\n",
       refused(3, n.second, n.first, refusal),
       1,
       summary(0, 0, 1, 0, 0)},
      {"not found", logged(n.first, n.second), {}, "y\n", not_here(3, n.second, n.first), 1, summary(0, 0, 0, 0, 1)},
      {"already back",
       logged(n.first, n.second),
       {n.first},
       "y\n",
       already_back(3, n.second, n.first),
       0,
       summary(0, 0, 0, 1, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& entry : entries()) fs::remove(work_ / entry);
    touch("tagnix.log", c.log);
    for (const std::string& file : c.files) touch(file);
    const outcome r = undo({"tagnix.log"}, c.answers, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
}

TEST_F(Undo, ReadsANameHoldingQuoteBlankQuoteByItsProposal) {
  const names n = {"a\" \"b [1F].mkv", "a\" \"b.mkv"};
  touch(n.first);
  const std::string log = tagnix({n.first}, "y\n").out;
  ASSERT_EQ(entries(), std::vector<std::string>{n.second});
  touch("tagnix.log", log);
  EXPECT_EQ(undo({"tagnix.log"}, "y\n").out, taken_back(n));
  EXPECT_TRUE(exists(n.first));

  // Both readings of the ren line name a file here with a free old name: the
  // proposal tells which one was renamed.
  touch("other.log", logged("a", "b\" \"c"));
  touch("b\" \"c", "renamed");
  touch("c", "other");
  EXPECT_EQ(undo({"other.log"}, "y\n").out, taken_back({"a", "b\" \"c"}));
  EXPECT_EQ(content("a"), "renamed");
  EXPECT_EQ(content("c"), "other");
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
      {{"/proc/self/mem"}, 2, "", cannot_read("/proc/self/mem", "it cannot be read")},
      {{"folder.log"}, 2, "", cannot_read("folder.log", "it is a folder")},
      {{}, 2, undo_usage(TAGNIX_VERSION), ""},
      {{"a.log", "b.log"}, 2, undo_usage(TAGNIX_VERSION), ""},
      {{"--help"}, 0, undo_usage(TAGNIX_VERSION), ""},
      {{"--version"}, 0, version_line(TAGNIX_VERSION), ""},
      {{"empty.log"}, 0, no_ren_lines("empty.log"), ""},
      {{"other.log"}, 0, no_ren_lines("other.log"), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const outcome r = undo(c.args, "y\n", c.status);
    EXPECT_EQ(r.out, c.out) << testing::PrintToString(c.args);
    EXPECT_EQ(r.err, c.err) << testing::PrintToString(c.args);
  }
}

// A name that tagnix only displayed is never taken for a rename: a long name
// on a line of its own, and the verbose trace of a name.
TEST_F(Undo, TakesNothingThatTagnixOnlyDisplayed) {
  const std::string long_name = "ren \"holiday-video-original.mkv\" \"renamed-by-someone-else.mkv\"[1F]";
  const std::string short_name = "ren \"a(1).mkv\" \"b.mkv\"";
  touch(long_name, "long");
  touch(short_name, "short");
  touch("renamed-by-someone-else.mkv", "unrelated");
  touch("b.mkv", "b");
  std::string log = tagnix({"*"}, "").out;
  ASSERT_NE(log.find("\nren \"holiday-video-original.mkv\" \"renamed-by-someone-else.mkv\"\n"), std::string::npos);
  log += tagnix({short_name, "v"}, "n\n").out;
  touch("tagnix.log", log);
  const std::map<std::string, std::string> before = snapshot();
  const outcome r = undo({"tagnix.log"}, "y\ny\ny\ny\n");
  EXPECT_EQ(r.out, no_ren_lines("tagnix.log"));
  EXPECT_EQ(snapshot(), before);
}

// A file whose name holds line breaks and what tagnix prints for a rename is
// looked up by a loop: tagnix cannot locate it and shows the name in its
// message, which the undo skips whole, verbose trace and all.
TEST_F(Undo, TakesNothingFromALookedUpWordsMessage) {
  if (!runner_.empty()) GTEST_SKIP() << "the loop starts the program without the emulator";
  const std::string hostile = "x\n\nkeep.mkv -> gone.mkv\n" + PROMPT + "ren \"keep.mkv\" \"gone.mkv\"\n";
  touch(hostile, "hostile");
  touch("gone.mkv", "gone");
  touch("[G] a [1F].mkv", "a");
  const std::string loop =
      "for f in *; do \"$0\" \"$f\" \"$@\" </dev/null; done 2>&1; \"$0\" \"[G] a [1F].mkv\" \"$@\"";
  std::string log;
  for (const char* option : {"", "v"}) {
    std::vector<std::string> args;
    if (*option) args.push_back(option);
    log += run_shell(loop, TAGNIX_BINARY, args, "y\n").out;
    if (exists("a [G].mkv")) fs::rename(work_ / "a [G].mkv", work_ / "[G] a [1F].mkv");
  }
  ASSERT_EQ(occurrences(log, "Could not locate file with:  dir /b \"" + hostile), 2u) << log;
  fs::rename(work_ / "[G] a [1F].mkv", work_ / "a [G].mkv");
  touch("tagnix.log", log);
  const outcome r = undo({"tagnix.log"}, "y\ny\ny\ny\n");
  EXPECT_EQ(occurrences(r.out, "gone.mkv -> keep.mkv"), 0u) << r.out;
  EXPECT_EQ(r.err, summary(1, 0, 0, 1, 0));
  EXPECT_EQ(content("gone.mkv"), "gone");
  EXPECT_EQ(content(hostile), "hostile");
  EXPECT_TRUE(exists("[G] a [1F].mkv")) << r.out;
}

// One line of 1.28 MB that only looks like ren commands, read once.
TEST_F(Undo, ReadsAHugeLineAtOnce) {
  std::string line;
  while (line.size() < 1280 * 1024) line += "ren \"a\" \"a\" ";
  line += "ren \"a\" \"a\"";
  touch("a");
  touch("tagnix.log", "\na -> a\n" + PROMPT + line + "\n" + line + "\n");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(undo({"tagnix.log"}, "").out, no_ren_lines("tagnix.log"));
  std::printf("1.28 MB line, twice: %.3f s\n",
              std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}

// Under a small address space: a log of many empty lines is read in memory
// close to its size, and one larger than the memory there is is told, not
// aborted on. ASan cannot start under such a limit, and an emulator needs
// memory of its own.
TEST_F(Undo, ReadsALogInMemoryCloseToItsSize) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "ASan cannot run under a small address-space limit";
#endif
  if (!runner_.empty()) GTEST_SKIP() << "an emulator's memory is its own";
  const char* other = std::getenv("TAGNIX_UNDO_E2E_BINARY");
  const std::string binary = other && *other ? other : TAGNIX_UNDO_BINARY;
  const char* limited = "ulimit -v 100000 && exec \"$0\" \"$@\"";
  touch("lines.log", std::string(20'000'000, '\n'));
  outcome r = run_shell(limited, binary, {"lines.log"});
  EXPECT_EQ(r.out, no_ren_lines("lines.log"));
  EXPECT_EQ(r.err, "");

  fs::resize_file(work_ / "lines.log", 150'000'000); // the rest a hole, read as NUL bytes
  r = run_shell(limited, binary, {"lines.log"}, "", {.status = 2});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, cannot_read("lines.log", "not enough memory"));
}

// UTF-8 `text` as Windows PowerShell 5.1 saves it: UTF-16 LE with its
// byte-order mark, CR LF line ends.
std::string as_powershell_saves(const std::string& text) {
  std::string saved = "\xFF\xFE";
  const auto unit = [&](unsigned u) { saved += static_cast<char>(u & 0xFF), saved += static_cast<char>(u >> 8); };
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    const std::size_t length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    unsigned code = length == 1 ? b : b & (0xFF >> (length + 1));
    for (std::size_t k = 1; k < length; ++k) code = code << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    i += length;
    if (code == '\n') unit('\r');
    if (code < 0x10000) {
      unit(code);
    } else {
      unit(0xD800 + ((code - 0x10000) >> 10)), unit(0xDC00 + ((code - 0x10000) & 0x3FF));
    }
  }
  return saved;
}

// Logs that PowerShell keeps: UTF-16 LE (Windows PowerShell's `>` and
// Tee-Object) and UTF-8 with a byte-order mark (utf8BOM), names outside
// ASCII and a surrogate pair among them.
TEST_F(Undo, TakesBackALogThatPowerShellSaved) {
  // In the order tagnix meets them.
  const std::vector<names> renames = {{"[G] 😀 [1F].mkv", "😀 [G].mkv"}, {"Café 東京 [x264].mkv", "Café 東京.mkv"}};
  for (const bool utf16 : {true, false}) {
    SCOPED_TRACE(utf16 ? "UTF-16 LE" : "UTF-8 with a byte-order mark");
    for (const names& n : renames) touch(n.first, n.first);
    const std::string out = tagnix({"*.mkv"}, "y\ny\n").out;
    for (const names& n : renames) {
      SCOPED_TRACE(testing::PrintToString(n.second));
      ASSERT_TRUE(exists(n.second)) << out;
    }
    touch("tagnix.log", utf16 ? as_powershell_saves(out) : "\xEF\xBB\xBF" + out);
    const outcome r = undo({"tagnix.log"}, "y\ny\n");
    EXPECT_EQ(r.out, taken_back(renames[1]) + taken_back(renames[0]));
    EXPECT_EQ(r.err, summary(2, 0, 0, 0, 0));
    for (const names& n : renames) {
      SCOPED_TRACE(testing::PrintToString(n.first));
      EXPECT_EQ(content(n.first), n.first);
    }
    fs::remove(work_ / "tagnix.log");
  }
}

// The README's example for a tree of folders, as written: tagnix in every
// folder with one log, each run after the folder line of its folder. Two
// seasons give two files one new name, a folder's name holds a line feed,
// and each run ends on a question answered no. The undo, run from anywhere, takes each rename back in its own
// folder, and its own output takes the tree back to where tagnix left it.
TEST_F(Undo, TakesBackATreeOfFoldersFromOneLog) {
  if (!runner_.empty()) GTEST_SKIP() << "the example runs the programs from the PATH";
  // The example's line, taken from the README.
  const std::string text = slurp(TAGNIX_README);
  const std::size_t at = text.find("\nfind \"$PWD\" -type d");
  ASSERT_NE(at, std::string::npos) << "no tree example in " << TAGNIX_README;
  const std::string readme = text.substr(at + 1, text.find('\n', at + 1) - at - 1);
  const std::map<std::string, std::string> renames = {
      {"Show/Season 01/[G] Show - 01 [ABCD1234].mkv", "Show/Season 01/Show - 01 [G].mkv"},
      {"Show/Season 02/[G] Show - 01 [11112222].mkv", "Show/Season 02/Show - 01 [G].mkv"},
      {"Show/Extras\nand more/[G] Trailer [1F].mkv", "Show/Extras\nand more/Trailer [G].mkv"},
  };
  for (const auto& [old_name, new_name] : renames) {
    fs::create_directories((work_ / old_name).parent_path());
    touch(old_name, old_name);
  }
  touch("Show/Season 02/Show - 02.mkv", "tidy already");
  // Answered no, each run's last question: the next folder line follows it.
  for (const char* folder : {"Show/Season 01/", "Show/Season 02/", "Show/Extras\nand more/"})
    touch(std::string(folder) + "[G] Zzz [1F].mkv", "kept");
  const auto tree = [&] {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(work_))
      if (entry.is_regular_file() && entry.path().extension() == ".mkv")
        files[fs::relative(entry.path(), work_).string()] = content(fs::relative(entry.path(), work_).string());
    return files;
  };
  const std::map<std::string, std::string> before = tree();
  const std::string path = "PATH=\"$(dirname \"$0\"):$(dirname \"$1\"):$PATH\"; export PATH; shift; ";
  const run_options answering = {.at_prompt = [](const std::string& out) {
    return reply{out.ends_with(asked("[G] Zzz [1F].mkv", "Zzz [G].mkv")) ? "n\n" : "y\n"};
  }};
  run_shell(path + readme, TAGNIX_BINARY, {TAGNIX_UNDO_BINARY}, "", answering);
  std::map<std::string, std::string> after_tagnix = before;
  for (const auto& [old_name, new_name] : renames) {
    after_tagnix.erase(old_name);
    after_tagnix[new_name] = old_name;
  }
  ASSERT_EQ(tree(), after_tagnix);
  // Only the folders that hold videos are entered, and each is left without
  // listing files.
  const std::string log = slurp((work_ / "tagnix.log").string());
  EXPECT_EQ(occurrences(log, "tagnix-undo: folder \""), 3u) << log;
  EXPECT_EQ(occurrences(log, "Could not locate"), 0u) << log;
  for (const auto& entry : fs::recursive_directory_iterator(work_))
    EXPECT_FALSE(entry.path().filename() == "tagnix.tmp" || entry.path().filename() == "tagnix2.tmp") << entry.path();

  fs::create_directory(work_ / "elsewhere");
  const outcome undone =
      run_shell("cd elsewhere && exec \"$0\" \"$@\"", TAGNIX_UNDO_BINARY, {"../tagnix.log"}, "", answering);
  EXPECT_EQ(tree(), before) << undone.out;
  EXPECT_EQ(undone.err, summary(3, 0, 0, 0, 0));
  touch("undo.log", undone.out);
  run({"undo.log"}, "", {.binary = TAGNIX_UNDO_BINARY, .at_prompt = answering.at_prompt});
  EXPECT_EQ(tree(), after_tagnix);
}

// The undo's own log is read as tagnix's: undoing the undo gives the folder
// as it was after tagnix.
TEST_F(Undo, UndoesItsOwnUndo) {
  touch("[G] a [1F2E3D4C].mkv", "a");
  touch("tagnix.log", tagnix({"*.mkv"}, "y\n").out);
  const std::map<std::string, std::string> after_tagnix = snapshot();
  touch("undo.log", undo({"tagnix.log"}, "y\n").out);
  ASSERT_TRUE(exists("[G] a [1F2E3D4C].mkv"));
  EXPECT_EQ(undo({"undo.log"}, "y\n").out, taken_back({"a [G].mkv", "[G] a [1F2E3D4C].mkv"}));
  std::map<std::string, std::string> now = snapshot();
  now.erase("undo.log");
  EXPECT_EQ(now, after_tagnix);
}

} // namespace
} // namespace tagnix::undo_e2e
