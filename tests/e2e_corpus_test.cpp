// The corpus of real release names in one folder, every proposal taken: the
// folder ends up as the corpus's expected proposals say.
#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "corpus_proposals.h"
#include "e2e.h"
#include "platform/dir_match.h"

namespace tagnix::e2e {
namespace {

using MultipleFiles = Folder;

TEST_F(MultipleFiles, TidiesAFolderOfRealNames) {
  // Each corpus name with its expected proposal; a name the file system
  // cannot hold is left out.
  std::map<std::string, std::optional<std::string>> proposals;
  for (tests::proposal_line& line : tests::read_proposals(TAGNIX_PROPOSALS))
    if (!line.name.empty() && line.name.size() <= 255 && line.name[0] != '.' &&
        line.name.find('/') == std::string::npos)
      proposals[line.name] = std::move(line.proposal);
  ASSERT_GT(proposals.size(), 1000u) << "no proposals at " << TAGNIX_PROPOSALS;
  for (const auto& [name, proposal] : proposals) touch(name);

  // What the folder must hold afterwards: every proposal taken that neither
  // replaces a name already there nor breaks the file system's limits.
  std::set<std::string> expected;
  for (const auto& [name, proposal] : proposals) expected.insert(name);
  std::vector<std::string> listed(expected.begin(), expected.end());
  listed.push_back("tagnix2.tmp");
  std::sort(listed.begin(), listed.end(), platform::listing_before);
  int prompts = 0;
  for (const std::string& name : listed) {
    if (name == "tagnix2.tmp") continue;
    const std::optional<std::string>& proposed = proposals[name];
    if (!proposed || *proposed == name) continue;
    ++prompts;
    if (proposed->empty() || proposed->size() > 255 || expected.count(*proposed)) continue;
    expected.erase(name);
    expected.insert(*proposed);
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
