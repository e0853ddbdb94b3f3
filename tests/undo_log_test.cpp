// The log reader of tagnix-undo, on small logs written out by hand, and its
// verdict on a folder.
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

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
      {"in log order",
       "\na -> b\n" + PROMPT + "ren \"a\" \"b\"\n\nc -> d\n" + PROMPT + "ren \"c\" \"d\"\n",
       {{3, {"a", "b"}, ""}, {6, {"c", "d"}, ""}}},
  };
  for (const log_case& c : cases) EXPECT_EQ(renames(c.log), c.expected) << c.what;
}

// What each interpreter says where it does not rename: a device name (CON,
// NUL), a character no Windows name holds, a path too long, a file that is
// gone. After its ren line, each marks that rename refused.
TEST(Renames, KnowsEveryInterpretersRefusal) {
  const char* const messages[] = {
      "Bad device type.",
      "The specified device name is invalid.",
      "A duplicate file name exists, or the file cannot be found.",
      "The system cannot move the file to a different disk drive.",
      "Invalid name.",
      "The filename, directory name, or volume label syntax is incorrect.",
      "The parameter is incorrect.",
      "File name is too long.",
      "The filename or extension is too long.",
      "Path not found.",
      "The system cannot find the path specified.",
      "File not found.",
      "The system cannot find the file specified.",
  };
  for (const std::string message : messages) {
    for (const char* eol : {"\n", "\r\n"}) {
      const std::string log = eol + std::string("a [1F].mkv -> a.mkv") + eol + PROMPT + REN_AB + eol + message + eol;
      EXPECT_EQ(renames(log), (std::vector<logged_rename>{{3, {"a [1F].mkv", "a.mkv"}, message}})) << message;
    }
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
  for (const auto& [what, log] : logs) EXPECT_TRUE(renames(log).empty()) << what;
}

// One line of a million `ren "a" "a"` pieces: read in one pass, nothing counts.
TEST(Renames, ReadsAHugeLineInOnePass) {
  std::string line = PROMPT;
  for (int i = 0; i < 100000; ++i) line += "ren \"a\" \"a\" ";
  EXPECT_TRUE(renames("\na -> a\n" + line + "\n").empty());
}

struct resolve_case {
  const char* what;
  std::set<std::string> folder;
  std::set<std::string> same; // names that lead to one file
  verdict expected;
};

TEST(Resolve, JudgesTheFolder) {
  const reading names = {"Old.mkv", "OLD.mkv"};
  const std::vector<resolve_case> cases = {
      {"the new name there, the old one free", {"OLD.mkv"}, {}, verdict::ready},
      {"the new name gone", {"Old.mkv"}, {}, verdict::missing},
      {"the old name taken by another file", {"Old.mkv", "OLD.mkv"}, {}, verdict::taken},
      {"the old name leads to the file itself (letter case ignored)",
       {"Old.mkv", "OLD.mkv"},
       {"Old.mkv", "OLD.mkv"},
       verdict::ready},
  };
  for (const resolve_case& c : cases) {
    const folder_view folder{[&](std::string_view n) { return c.folder.contains(std::string(n)); },
                             [&](std::string_view a, std::string_view b) {
                               return c.same.contains(std::string(a)) && c.same.contains(std::string(b));
                             }};
    EXPECT_EQ(resolve(names, folder), c.expected) << c.what;
  }
}

} // namespace
} // namespace tagnix::undo
