// The corpus of real release names under Wine, on request only.
#include <algorithm>
#include <iterator>
#include <map>
#include <set>

#include "tags/tags.h"
#include "wine.h"

namespace tagnix::e2e {
namespace {

using WineMultipleFiles = Wine;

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
  const outcome r = run_in_console({"*"}, answers, {.seconds = 600});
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
