// The undo's log reader on the line after a ren line: a refusal in either
// interpreter's words, a line the programs print after a done rename, or
// anything else, which never makes a rename one that happened.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "undo/ren_log.h"

namespace tagnix::undo {
namespace {

const std::string PROMPT = "rename (y, default = n):  ";
const std::string REN_AB = "ren \"a [1F].mkv\" \"a.mkv\"";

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
      // A folder or file that forbids it (chattr +i, a read-only mount).
      "Access denied.",
      "Access is denied.",
      "Write protected.",
      "The media is write protected.",
  };
  for (const std::string message : messages) {
    SCOPED_TRACE(testing::PrintToString(message));
    for (const char* eol : {"\n", "\r\n"}) {
      SCOPED_TRACE(std::string_view(eol) == "\n" ? "line feeds" : "carriage returns and line feeds");
      const std::string log = eol + std::string("a [1F].mkv -> a.mkv") + eol + PROMPT + REN_AB + eol + message + eol;
      EXPECT_EQ(renames(log), (std::vector<logged_rename>{{3, {"a [1F].mkv", "a.mkv"}, message}})) << message;
    }
  }
}

// The line after a ren line: a refusal, a line that the programs print after
// a done rename, or anything else, which leaves it unclear whether the rename
// happened (a wording the reader does not know), and never makes it one that
// did.
TEST(Renames, ALineItCannotClassifyIsNeverADoneRename) {
  const struct {
    const char* what;
    std::string after, refusal, unclear;
  } cases[] = {
      {"the end of the log", "", "", ""},
      {"the next proposal", "\nb -> c\n", "", ""},
      {"the next verbose trace", "filename:  b\n", "", ""},
      {"the next lookup's message", "Could not locate file with:  dir /b \"b\" > tagnix.tmp\n (b != )", "", ""},
      {"the next lookup's dir, which found nothing", "File Not Found\n", "", ""},
      {"tagnix-undo's summary, or its folder line", "tagnix-undo: 1 taken back, 0 left alone.\n", "", ""},
      {"Wine's refusal", "Access denied.\n\n", "Access denied.", ""},
      {"a wording it does not know", "Permission denied\n", "", "Permission denied"},
      {"tagnix-undo's own verdict", "Left alone (line 3): the rename did not happen.\n", "",
       "Left alone (line 3): the rename did not happen."},
      {"the POSIX build's word on a rename half done", "The file is now under both names, \"a\" and \"b\".\n", "",
       "The file is now under both names, \"a\" and \"b\"."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string eol : {"\n", "\r\n"}) {
      std::string after;
      for (char ch : c.after) after += ch == '\n' ? eol : std::string(1, ch);
      // The readings point into the log, which outlives them.
      const std::string log = eol + "a -> b" + eol + PROMPT + "ren \"a\" \"b\"" + eol + after;
      const std::vector<logged_rename> found = renames(log);
      ASSERT_FALSE(found.empty());
      EXPECT_EQ(found[0].refusal, c.refusal);
      EXPECT_EQ(found[0].unclear, c.unclear);
    }
  }
}

} // namespace
} // namespace tagnix::undo
