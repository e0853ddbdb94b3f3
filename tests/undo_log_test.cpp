// The log reader and the choice of a reading of tagnix-undo.
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "undo/ren_log.h"
#include "undo/resolve.h"

namespace tagnix::undo {
namespace {

struct log_case {
  const char* what;
  std::string log;
  std::vector<ren_line> expected;
};

TEST(RenLines, ReadsWhatTagnixPrints) {
  const std::vector<log_case> cases = {
      {"after the prompt, as tee saves it",
       "\n[DB]_Bleach_225_[C63D149C].avi -> Bleach_225 [DB].avi\n"
       "rename (y, default = n):  ren \"[DB]_Bleach_225_[C63D149C].avi\" \"Bleach_225 [DB].avi\"\n",
       {{3, {{"[DB]_Bleach_225_[C63D149C].avi", "Bleach_225 [DB].avi"}}}}},
      {"alone on its line, without a last line break",
       "x\nren \"a [1F].mkv\" \"a.mkv\"",
       {{2, {{"a [1F].mkv", "a.mkv"}}}}},
      {"CR LF, as the Windows build writes",
       "\r\nren \"a [1F].mkv\" \"a.mkv\"\r\nNothing to do.\r\n",
       {{2, {{"a [1F].mkv", "a.mkv"}}}}},
      {"in log order, numbered from 1", "ren \"a\" \"b\"\n\nren \"c\" \"d\"\n", {{1, {{"a", "b"}}}, {3, {{"c", "d"}}}}},
      {"a name holding \" \" gives every split",
       "ren \"a\" \"b\" \"c\"\n",
       {{1, {{"a", "b\" \"c"}, {"a\" \"b", "c"}}}}},
      {"quotes elsewhere in a name are plain", "ren \"a\"b\" \"c\"\"\n", {{1, {{"a\"b", "c\""}}}}},
  };
  for (const log_case& c : cases) EXPECT_EQ(ren_lines(c.log), c.expected) << c.what;
}

TEST(RenLines, LeavesOutEverythingElse) {
  const std::vector<std::string> logs = {
      "",
      "\nBleach_225 [DB].avi -> Bleach_225 [DB].avi\nNothing to do.\n",
      "Could not locate file with:  dir /b \"ren \"a\" \"b\"\" > tagnix.tmp\n",
      " ren \"a\" \"b\"\n",               // not at the start
      "rename (y, default = n):  \n",     // answered no
      "ren \"a\" \"b\" \n",               // something after the last quote
      "ren \"a\"\n",                      // one name
      "ren \"\" \"b\"\nren \"a\" \"\"\n", // an empty name
      "REN \"a\" \"b\"\n",
      "ren \"a\"\n\" \"b\"\n", // a line break inside a name
  };
  for (const std::string& log : logs) EXPECT_TRUE(ren_lines(log).empty()) << log;
}

struct resolve_case {
  const char* what;
  std::string log;
  std::set<std::string> folder;
  verdict expected;
  reading names;
};

TEST(Resolve, TakesTheOneReadingTheFolderAllows) {
  const std::vector<resolve_case> cases = {
      {"the new name there, the old one free", "ren \"a\" \"b\"", {"b"}, verdict::ready, {"a", "b"}},
      {"the new name gone", "ren \"a\" \"b\"", {"a"}, verdict::missing, {"a", "b"}},
      {"the old name taken", "ren \"a\" \"b\"", {"a", "b"}, verdict::taken, {"a", "b"}},
      {"a split: the second reading fits", "ren \"a\" \"b\" \"c\"", {"c"}, verdict::ready, {"a\" \"b", "c"}},
      {"a split: the first reading fits", "ren \"a\" \"b\" \"c\"", {"b\" \"c"}, verdict::ready, {"a", "b\" \"c"}},
      {"a split: one reading has its old name taken",
       "ren \"a\" \"b\" \"c\"",
       {"a", "b\" \"c", "c"},
       verdict::ready,
       {"a\" \"b", "c"}},
      {"a split: both readings fit", "ren \"a\" \"b\" \"c\"", {"b\" \"c", "c"}, verdict::unclear, {"a", "b\" \"c"}},
      {"a split: none fits", "ren \"a\" \"b\" \"c\"", {}, verdict::unclear, {"a", "b\" \"c"}},
  };
  for (const resolve_case& c : cases) {
    const std::vector<ren_line> lines = ren_lines(c.log);
    ASSERT_EQ(lines.size(), 1u) << c.what;
    const choice got = resolve(lines[0], [&](std::string_view name) { return c.folder.contains(std::string(name)); });
    EXPECT_EQ(got.what, c.expected) << c.what;
    EXPECT_EQ(got.names, c.names) << c.what;
  }
}

} // namespace
} // namespace tagnix::undo
