// The log reader of tagnix-undo, on small logs written out by hand, and its
// verdict on a folder.
#include <algorithm>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "dialogue/folder_line.h"
#include "undo/ren_log.h"
#include "undo/resolve.h"

namespace tagnix::undo {
namespace {

const std::string PROMPT = "rename (y, default = n):  ";
const std::string REN_AB = "ren \"a [1F].mkv\" \"a.mkv\"";
const std::string LONG_OLD = "[Coalgirls]_Toradora_ED2_(704x480_DVD_AAC)_[3B65D1E6].mkv";
const std::string LONG_NEW = "Toradora_ED2 [Coalgirls].mkv";

struct log_case {
  const char* what;
  std::string log;
  std::vector<logged_rename> expected;
};

TEST(Renames, ReadsTheSequenceTagnixPrints) {
  const std::vector<log_case> cases = {
      {"a saved pipe: the command on the prompt's line",
       "\na [1F].mkv -> a.mkv\n" + PROMPT + REN_AB + "\n",
       {{3, {"a [1F].mkv", "a.mkv"}, ""}}},
      {"a typescript: the answer on the prompt's line, the command on the next",
       "\na [1F].mkv -> a.mkv\n" + PROMPT + "yes\n" + REN_AB + "\n",
       {{4, {"a [1F].mkv", "a.mkv"}, ""}}},
      {"a long proposal on two lines",
       "\n" + LONG_OLD + " ->\n" + LONG_NEW + "\n" + PROMPT + "ren \"" + LONG_OLD + "\" \"" + LONG_NEW + "\"",
       {{4, {LONG_OLD, LONG_NEW}, ""}}},
      {"CR LF, and Wine's refusal after it",
       "\r\na [1F].mkv -> a.mkv\r\n" + PROMPT + REN_AB + "\r\nFile already exists.\r\n\r\n",
       {{3, {"a [1F].mkv", "a.mkv"}, "File already exists."}}},
      {"a typescript in CR LF",
       "\r\na [1F].mkv -> a.mkv\r\n" + PROMPT + "y\r\n" + REN_AB + "\r\n",
       {{4, {"a [1F].mkv", "a.mkv"}, ""}}},
      {"the refusal of the POSIX build",
       "\na [1F].mkv -> a.mkv\n" + PROMPT + REN_AB + "\nA duplicate file name exists, or the file cannot be found.\n",
       {{3, {"a [1F].mkv", "a.mkv"}, "A duplicate file name exists, or the file cannot be found."}}},
      {"cmd's refusal of a name",
       "\na [1F].mkv -> a.mkv\n" + PROMPT + REN_AB +
           "\nThe filename, directory name, or volume label syntax is incorrect.\n",
       {{3, {"a [1F].mkv", "a.mkv"}, "The filename, directory name, or volume label syntax is incorrect."}}},
      {"\" \" in the old name: the proposal tells the one reading",
       "\na\" \"b -> c\n" + PROMPT + "ren \"a\" \"b\" \"c\"\n",
       {{3, {"a\" \"b", "c"}, ""}}},
      {"\" \" in the new name", "\na -> b\" \"c\n" + PROMPT + "ren \"a\" \"b\" \"c\"\n", {{3, {"a", "b\" \"c"}, ""}}},
      {"an arrow in a name", "\na -> b -> c\n" + PROMPT + "ren \"a -> b\" \"c\"\n", {{3, {"a -> b", "c"}, ""}}},
      {"a name that ends with a CR, in an LF log",
       "\na [1F].mkv -> a\r\n" + PROMPT + "ren \"a [1F].mkv\" \"a\r\"\n",
       {{3, {"a [1F].mkv", "a\r"}, ""}}},
      {"verbose traces before the proposal, and an unended message before it",
       "filename:  a [1F].mkv\nwhat_is:  1F\nCould not locate file with:  dir /b \"x\" > tagnix.tmp\n (x != )\n"
       "a [1F].mkv -> a.mkv\n" +
           PROMPT + REN_AB + "\n",
       {{6, {"a [1F].mkv", "a.mkv"}, ""}}},
      {"tagnix-undo's own output: the rename it did, not the line it left",
       "\nb.mkv -> b [1F].mkv\nLeft alone (line 2): \"b.mkv\" is not in this folder.\n"
       "\na.mkv -> a [1F].mkv\n" +
           PROMPT + "ren \"a.mkv\" \"a [1F].mkv\"\n",
       {{6, {"a.mkv", "a [1F].mkv"}, ""}}},
      {"the folder lock's messages between the ren line and its refusal",
       "\na [1F].mkv -> a.mkv\n" + PROMPT + REN_AB +
           "\nWaiting for another program that holds the folder's lock.\n"
           "Waiting for the folder's lock .tagnix.lock, held by process 42 on nas since 2026-12-25 23:10:05 UTC.\n"
           "Took over the folder's lock .tagnix.lock from process 42 on nas, which no longer runs.\n"
           "Took over the folder's lock .tagnix.lock, which was empty: an earlier tagnix that ended left it.\n"
           "The folder's lock .tagnix.lock, left by process 2 on nas since 2026-12-25 23:10:05 UTC, which no longer "
           "runs, cannot be removed: Access is denied. Remove the folder .tagnix.lock by hand.\n"
           "The folder .tagnix-7-0.gone, which held the folder's lock .tagnix.lock, cannot be removed: It holds what "
           "no tagnix made. Remove it by hand.\n"
           "The folder's lock .tagnix.lock cannot be made: There is not enough space on the disk. Renames go on "
           "without it: a run on another machine at the same time could replace a file.\n"
           "The folder's lock .tagnix.lock cannot be removed: The process cannot access the file because it is being "
           "used by another process. Remove it by hand once no tagnix runs in this folder.\n"
           "A duplicate file name exists, or the file cannot be found.\n",
       {{3, {"a [1F].mkv", "a.mkv"}, "A duplicate file name exists, or the file cannot be found."}}},
      {"a wait for the folder's lock said after the prompt, before the ren line",
       "\na [1F].mkv -> a.mkv\n" + PROMPT + "Waiting for another program that holds the folder's lock.\n" + REN_AB +
           "\n\nc -> d\n" + PROMPT +
           "The folder's lock .tagnix.lock cannot keep out a run through another rclone "
           "mount of this folder: such a run at the same time can replace a file.\n"
           "Waiting for another program that holds the folder's lock.\nren \"c\" \"d\"\n"
           "A duplicate file name exists, or the file cannot be found.\n",
       {{4, {"a [1F].mkv", "a.mkv"}, ""},
        {9, {"c", "d"}, "A duplicate file name exists, or the file cannot be found."}}},
      {"a typescript's answer, then a wait for the lock",
       "\na [1F].mkv -> a.mkv\n" + PROMPT + "y\nWaiting for another program that holds the folder's lock.\n" + REN_AB +
           "\n",
       {{5, {"a [1F].mkv", "a.mkv"}, ""}}},
      {"in log order",
       "\na -> b\n" + PROMPT + "ren \"a\" \"b\"\n\nc -> d\n" + PROMPT + "ren \"c\" \"d\"\n",
       {{3, {"a", "b"}, ""}, {6, {"c", "d"}, ""}}},
  };
  for (const log_case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(renames(c.log), c.expected) << c.what;
  }
}

TEST(Renames, CountsNothingTagnixOnlyDisplayed) {
  const std::string long_ren = "ren \"holiday-video-original.mkv\" \"renamed-by-someone-else.mkv\"";
  const std::vector<std::pair<const char*, std::string>> logs = {
      {"a ren line alone", REN_AB + "\n"},
      {"a ren line after the prompt, no proposal", "\n" + PROMPT + REN_AB + "\n"},
      {"a name alone on its line, answered no", "\n" + long_ren + " ->\n" + long_ren + ".x\n" + PROMPT + "\n"},
      {"a name that displays a ren line, answered no in a typescript",
       "\n" + long_ren + " ->\nx.mkv\n" + PROMPT + "n\n" + long_ren + "\n"},
      {"the proposal of other names", "\nb [1F].mkv -> b.mkv\n" + PROMPT + REN_AB + "\n"},
      {"a blank line between proposal and prompt", "\na [1F].mkv -> a.mkv\n\n" + PROMPT + REN_AB + "\n"},
      {"short names on two lines", "\na [1F].mkv ->\na.mkv\n" + PROMPT + REN_AB + "\n"},
      {"long names on one line",
       "\n" + LONG_OLD + " -> " + LONG_NEW + "\n" + PROMPT + "ren \"" + LONG_OLD + "\" \"" + LONG_NEW + "\"\n"},
      {"a Could not locate line", "\nCould not locate file with:  dir /b \"" + REN_AB + "\" > tagnix.tmp\n"},
      {"tagnix-undo's proposal of a line it left alone",
       "\na.mkv -> a [1F].mkv\nLeft alone (line 2): \"a [1F].mkv\" already exists.\n"},
      {"something after the command", "\na [1F].mkv -> a.mkv\n" + PROMPT + REN_AB + " \n"},
      {"an empty name", "\n -> a.mkv\n" + PROMPT + "ren \"\" \"a.mkv\"\n"},
      {"the prompt at the log's start", PROMPT + REN_AB + "\n"},
      {"a ren in other letter case", "\na [1F].mkv -> a.mkv\n" + PROMPT + "REN \"a [1F].mkv\" \"a.mkv\"\n"},
  };
  for (const auto& [what, log] : logs) {
    SCOPED_TRACE(what);
    EXPECT_TRUE(renames(log).empty()) << what;
  }
}

// The "Could not locate" messages of a looked-up word that holds line breaks
// and what tagnix prints for a rename: no part of the word counts, whatever
// it holds, and a real rename right after the message still does.
TEST(Renames, SkipsALookupMessageWholeWhateverItsWordHolds) {
  const std::string fake = "\n\nkeep.mkv -> gone.mkv\n" + PROMPT + "ren \"keep.mkv\" \"gone.mkv\"\n";
  const std::string closing = "\" > tagnix.tmp";
  const std::vector<std::pair<const char*, std::string>> words = {
      {"a proposal, the prompt and its ren line", "x" + fake},
      {"a typescript's answer", "x\n\nkeep.mkv -> gone.mkv\n" + PROMPT + "y\nren \"keep.mkv\" \"gone.mkv\"\n"},
      {"a long proposal on two lines",
       "\n" + LONG_OLD + " ->\n" + LONG_NEW + "\n" + PROMPT + "ren \"" + LONG_OLD + "\" \"" + LONG_NEW + "\"\n"},
      {"the message's own closing and names", "x" + closing + "\n (x != )" + fake},
      {"the message's closing and names, then its own", "x" + closing + "\n (x" + fake + " != " + fake + ")" + fake},
      {"the other message's closing", "x" + closing + "\n  (could not open tagnix.tmp)" + fake},
      {"a whole message of its own", "Could not locate file with:  dir /b \"y\" > tagnix.tmp\n (y != )" + fake},
      {"CR LF line breaks", "x\r\n\r\nkeep.mkv -> gone.mkv\r\n" + PROMPT + "ren \"keep.mkv\" \"gone.mkv\"\r\n"},
      {"only the start of a rename", "x\n\nkeep.mkv -> gone.mkv\n" + PROMPT},
  };
  const std::string real = "\na [1F].mkv -> a.mkv\n" + PROMPT + REN_AB + "\n";
  const auto count_lines = [](const std::string& text) { return std::count(text.begin(), text.end(), '\n'); };
  for (const auto& [what, word] : words) {
    SCOPED_TRACE(what);
    // CR LF where the whole log is written so, as by the Windows build.
    const bool crlf = word.find("\r\n") != std::string::npos;
    const std::string nl = crlf ? "\r\n" : "\n";
    std::string with = "Could not locate file with:  dir /b \"" + word + closing + nl + " (" + word + " != )";
    // The verbose trace of the word, and what the lookup's dir said on
    // standard error between it and the message.
    std::string trace = "filename:  " + word + nl + "File Not Found" + nl + with;
    std::string opened =
        "Could not locate file using:  dir /b \"" + word + closing + nl + "  (could not open tagnix.tmp)";
    for (const std::string& message : {with, trace, "filename:  " + word + nl + opened, opened + with}) {
      SCOPED_TRACE(testing::PrintToString(message));
      std::string tail;
      for (char c : real) {
        if (crlf && c == '\n') tail.push_back('\r');
        tail.push_back(c);
      }
      const std::string log = message + tail;
      const std::size_t ren_at = static_cast<std::size_t>(count_lines(log));
      EXPECT_EQ(renames(log), (std::vector<logged_rename>{{ren_at, {"a [1F].mkv", "a.mkv"}, ""}})) << what << "\n"
                                                                                                   << log;
      // The message as the last thing a run printed, or after a declined prompt.
      EXPECT_TRUE(renames("\nb [1F].mkv -> b.mkv\n" + PROMPT + message).empty()) << what;
    }
  }
}

// One line of a million `ren "a" "a"` pieces: read in one pass, nothing counts.
TEST(Renames, ReadsAHugeLineInOnePass) {
  std::string line = PROMPT;
  for (int i = 0; i < 100000; ++i) line += "ren \"a\" \"a\" ";
  EXPECT_TRUE(renames("\na -> a\n" + line + "\n").empty());
}

TEST(FolderLine, CarriesAnyPathOnOneLine) {
  for (const std::string path : {"/v/Show", "/v/a \"b\" \\c", "/v/Season\n01\r", "C:\\Videos\\Show", "/"}) {
    SCOPED_TRACE(testing::PrintToString(path));
    const std::string line = folder_line(path);
    EXPECT_EQ(line.find('\n'), std::string::npos) << path;
    EXPECT_EQ(folder_of(line), path) << line;
  }
  for (const char* line : {"tagnix-undo: folder \"\"", "tagnix-undo: folder \"/a\\x\"", "tagnix-undo: folder \"/a\"b\"",
                           "tagnix-undo: folder \"/a\\\"", "tagnix-undo: folder /a", "tagnix-undo: folder \"/a"})
    EXPECT_EQ(folder_of(line), std::nullopt) << line;
}

// A folder line tells the folder of the renames after it, up to the next;
// one in a looked-up word's message tells nothing.
TEST(Renames, TakeTheFolderOfTheLastFolderLine) {
  const std::string a = "\na [1F].mkv -> a.mkv\n" + PROMPT + REN_AB + "\n";
  const std::string in_v = folder_line("/v"), in_w = folder_line("/w\nx");
  const std::string word = "x\n" + folder_line("/z") + "\n";
  const std::string message = "Could not locate file with:  dir /b \"" + word + "\" > tagnix.tmp\n (" + word + " != )";
  const std::string log = a + "\n" + in_v + "\r\n" + a + "\n" + in_w + "\n" + a + message + a;
  const std::vector<logged_rename> found = renames(log);
  ASSERT_EQ(found.size(), 4u);
  EXPECT_EQ(found[0].folder, "");
  EXPECT_EQ(found[1].folder, in_v);
  EXPECT_EQ(found[2].folder, in_w);
  EXPECT_EQ(found[3].folder, in_w);
}

// Only a folder line that opens a block counts: the second line of a long
// proposal is a name of a file's choosing.
TEST(Renames, TakeAFolderLineOnlyWhereABlockOpens) {
  const std::string a = "\na [1F].mkv -> a.mkv\n" + PROMPT + REN_AB + "\n";
  const std::string line = folder_line("/elsewhere");
  const std::vector<std::tuple<const char*, std::string, std::string>> cases = {
      {"at the log's start", line + "\n" + a, line},
      {"after an empty line", a + "\n" + line + "\n" + a, line},
      {"after a prompt left without an answer", "\nb -> c\n" + PROMPT + "\n" + line + "\n" + a, line},
      {"as a long proposal's second line",
       a + "\nSeason 01 of the long running show, for the layout [x264] ->\n" + line + "\n" + a, ""},
      {"right after a ren line", a + line + "\n" + a, ""},
  };
  for (const auto& [what, log, folder] : cases) {
    SCOPED_TRACE(what);
    const std::vector<logged_rename> found = renames(log);
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found.back().folder, folder);
  }
}

struct resolve_case {
  const char* what;
  std::set<std::string> folder; // names a lookup finds
  std::set<std::string> same;   // names that lead to one file
  std::set<std::string> stored; // names the folder stores; empty: `folder`
  verdict expected;
};

TEST(Resolve, JudgesTheFolder) {
  const reading names = {"Old.mkv", "OLD.mkv"};
  const std::vector<resolve_case> cases = {
      {"the new name there, the old one free", {"OLD.mkv"}, {}, {}, verdict::ready},
      {"neither name there", {}, {}, {}, verdict::missing},
      {"the old name there, the new one gone", {"Old.mkv"}, {}, {}, verdict::already_back},
      {"the old name taken by another file", {"Old.mkv", "OLD.mkv"}, {}, {}, verdict::taken},
      {"letter case ignored, stored under the new spelling",
       {"Old.mkv", "OLD.mkv"},
       {"Old.mkv", "OLD.mkv"},
       {"OLD.mkv"},
       verdict::ready},
      {"letter case ignored, stored under the old spelling",
       {"Old.mkv", "OLD.mkv"},
       {"Old.mkv", "OLD.mkv"},
       {"Old.mkv"},
       verdict::already_back},
  };
  for (const resolve_case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::set<std::string>& stored = c.stored.empty() ? c.folder : c.stored;
    const folder_view folder{[&](std::string_view n) { return c.folder.contains(std::string(n)); },
                             [&](std::string_view a, std::string_view b) {
                               return c.same.contains(std::string(a)) && c.same.contains(std::string(b));
                             },
                             [&](std::string_view n) { return stored.contains(std::string(n)); }};
    EXPECT_EQ(resolve(names, folder), c.expected) << c.what;
  }
}

} // namespace
} // namespace tagnix::undo
