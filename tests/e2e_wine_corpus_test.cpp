// The corpus of real release names under Wine: about 1,300 interpreter runs.
#include <algorithm>
#include <iterator>
#include <map>
#include <set>

#include "corpus_proposals.h"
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
//
// Now and then Wine cannot start a process at all (wine_start_failures.md):
// the program then starts the interpreter once more. Only when Wine has said
// so twice for one command may a file keep its name, and it must keep it
// whole; any other outcome fails.
TEST_F(WineMultipleFiles, TidiesAFolderOfRealNames) {
  const std::vector<tests::proposal_line> lines = tests::read_proposals(TAGNIX_PROPOSALS);
  ASSERT_GT(lines.size(), 1000u) << "no proposals at " << TAGNIX_PROPOSALS;
  std::map<std::string, std::string> proposals; // name -> proposal, or the name when nothing is asked
  std::map<std::string, int> taken;             // folded name -> how many names claim it
  for (const tests::proposal_line& line : lines) {
    if (!windows_name(line.name) || proposals.count(line.name)) continue;
    const std::string proposed = line.proposal.value_or(line.name);
    if (proposed != line.name && !windows_name(proposed)) continue;
    proposals[line.name] = proposed;
  }
  for (const auto& [name, proposed] : proposals) {
    ++taken[folded(name)];
    if (proposed != name) ++taken[folded(proposed)];
  }
  std::map<std::string, std::string> asked; // name -> proposal, for the names that get a prompt
  std::set<std::string> kept;               // names that get none
  // At a smaller size, that share of the names, spread evenly over them.
  const std::size_t share = sized(100);
  std::size_t seen = 0;
  for (const auto& [name, proposed] : proposals) {
    if (taken[folded(name)] > 1 || (proposed != name && taken[folded(proposed)] > 1)) continue;
    if (seen++ * share % 100 >= share) continue;
    touch(name, name);
    if (proposed == name)
      kept.insert(name);
    else
      asked[name] = proposed;
  }

  std::string answers;
  for (std::size_t i = 0; i < asked.size(); ++i) answers += "y\n";
  // Wine's own word when it cannot start a process.
  const scoped_env wine_errors("WINEDEBUG", "-all,err+virtual");
  const outcome r = run_in_console({"*"}, answers, {.seconds = 600});

  std::set<std::string> after;
  for (const std::string& name : entries()) after.insert(name);
  std::vector<std::string> left_alone, wrong;
  for (const auto& [name, proposed] : asked) {
    if (after.erase(proposed) && content(proposed) == name) continue;
    if (after.erase(name) && content(name) == name)
      left_alone.push_back(name);
    else
      wrong.push_back(name);
  }
  for (const std::string& name : kept)
    if (!after.erase(name) || content(name) != name) wrong.push_back(name);
  const std::size_t wine_failed = occurrences(r.err, "failed to map the shared user data");
  EXPECT_TRUE(wrong.empty() && after.empty())
      << "lost or changed " << testing::PrintToString(wrong) << "\nunexpected " << testing::PrintToString(after);
  EXPECT_LE(2 * left_alone.size(), wine_failed) << "left alone " << testing::PrintToString(left_alone) << " with "
                                                << wine_failed << " failed process starts\nconsole:\n"
                                                << r.err;
  const std::size_t prompts = occurrences(r.out, PROMPT);
  EXPECT_LE(prompts, asked.size());
  EXPECT_GE(prompts + left_alone.size(), asked.size());
  // More than 300 at the full size; a smaller size asks about its share of them.
  EXPECT_GT(asked.size(), share == 100 ? 300 : sized(300) * 3 / 4);
}

} // namespace
} // namespace tagnix::e2e
