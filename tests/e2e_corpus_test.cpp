// The corpus of real release names in one folder, every proposal taken: the
// folder ends up as the tag engine's proposals say.
#include <algorithm>
#include <set>

#include "e2e.h"
#include "platform/dir_match.h"
#include "tags/tags.h"

namespace tagnix::e2e {
namespace {

using MultipleFiles = Folder;

TEST_F(MultipleFiles, TidiesAFolderOfRealNames) {
  std::ifstream corpus(TAGNIX_CORPUS);
  if (!corpus) GTEST_SKIP() << "no corpus at " << TAGNIX_CORPUS;
  std::set<std::string> names;
  for (std::string line; std::getline(corpus, line);)
    if (!line.empty() && line.size() <= 255 && line[0] != '.' && line.find('/') == std::string::npos)
      names.insert(line);
  for (const std::string& name : names) touch(name);

  // What the folder must hold afterwards: every proposal taken that neither
  // replaces a name already there nor breaks the file system's limits.
  std::set<std::string> expected = names;
  std::vector<std::string> listed(names.begin(), names.end());
  listed.push_back("tagnix2.tmp");
  std::sort(listed.begin(), listed.end(), platform::listing_before);
  int prompts = 0;
  for (const std::string& name : listed) {
    std::string proposed;
    if (name == "tagnix2.tmp" || !strip(name, proposed) || proposed == name) continue;
    ++prompts;
    if (proposed.empty() || proposed.size() > 255 || expected.count(proposed)) continue;
    expected.erase(name);
    expected.insert(proposed);
  }

  std::string answers;
  for (int i = 0; i < prompts; ++i) answers += "y\n";
  const outcome r = run({"*"}, answers);
  const std::vector<std::string> after = entries();
  EXPECT_EQ(std::set<std::string>(after.begin(), after.end()), expected);
  EXPECT_EQ(occurrences(r.out, PROMPT), static_cast<std::size_t>(prompts));
  EXPECT_GT(prompts, 300);
}

} // namespace
} // namespace tagnix::e2e
