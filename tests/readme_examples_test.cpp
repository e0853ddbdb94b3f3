// The README's marked examples (readme_examples.h), each run as written in a
// folder of its own on a pseudo-terminal, as `script` gives one: what the
// terminal shows must be the block's text, line for line.
#include <filesystem>

#include "e2e.h"
#include "readme_examples.h"

namespace tagnix::e2e {
namespace {

const readme_examples& readme() {
  static const readme_examples found = examples_in(slurp(TAGNIX_README), PROMPT);
  return found;
}

std::vector<std::string> names() {
  std::vector<std::string> all;
  for (const example& e : readme().examples) all.push_back(e.name);
  return all;
}

// What the terminal showed, with the line ends that the terminal turned into
// a carriage return and a line feed given back as they were written.
std::string shown(std::string out) {
  std::string text;
  for (std::size_t i = 0; i < out.size(); ++i)
    if (!(out[i] == '\r' && i + 1 < out.size() && out[i + 1] == '\n')) text += out[i];
  return text;
}

TEST(ReadmeExamples, EveryMarkerMarksABlockThatRuns) {
  EXPECT_EQ(readme().problems, std::vector<std::string>{}) << "in " << TAGNIX_README;
  EXPECT_GE(readme().examples.size(), 2u);
}

// Each row of a marked table, looked up alone in a folder that holds it:
// tagnix shows the proposal of the row, or that there is nothing to do.
using ReadmeTable = Folder;

TEST_F(ReadmeTable, EveryRowIsWhatTagnixProposes) {
  ASSERT_GE(readme().proposals.size(), 7u);
  for (const example_proposal& row : readme().proposals) {
    SCOPED_TRACE("README.md line " + std::to_string(row.line) + ": " + row.name);
    touch(row.name);
    const outcome r = run({row.name});
    EXPECT_EQ(r.out, row.name == row.proposed ? nothing_to_do(row.name) : asked(row.name, row.proposed));
    fs::remove(work_ / row.name);
  }
}

class ReadmeExample : public Folder, public testing::WithParamInterface<std::string> {};

TEST_P(ReadmeExample, ShowsWhatTheReadmeShows) {
  if (!runner_.empty()) GTEST_SKIP() << "the examples run the programs from the PATH";
  const auto e = std::find_if(readme().examples.begin(), readme().examples.end(),
                              [](const example& x) { return x.name == GetParam(); });
  ASSERT_NE(e, readme().examples.end());
  // The programs of this build come first on the PATH; the commands run in
  // /bin/sh, whatever shell the test was started from.
  const std::string path = "PATH=" + fs::path(TAGNIX_BINARY).parent_path().string() + ":" +
                           fs::path(TAGNIX_UNDO_BINARY).parent_path().string() + ":" + std::getenv("PATH");
  for (const example_block& block : e->blocks) {
    SCOPED_TRACE("the block at README.md line " + std::to_string(block.line));
    if (!block.setup.empty()) run({"-c", block.setup}, "", {.binary = "/bin/sh", .runner = ""});
    for (const example_command& command : block.commands) {
      SCOPED_TRACE("$ " + command.text);
      std::size_t answered = 0;
      const run_options typing = {.binary = "env", .runner = "", .at_prompt = [&](const std::string&) {
                                    const std::size_t n = answered++;
                                    return reply{(n < command.answers.size() ? command.answers[n] : "") + "\n"};
                                  }};
      const outcome r = run({path, "SHELL=/bin/sh", "script", "-qec", command.text, "/dev/null"}, "", typing);
      EXPECT_EQ(shown(r.out), command.output);
      EXPECT_EQ(answered, command.answers.size()) << "prompts shown";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Readme, ReadmeExample, testing::ValuesIn(names()),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

} // namespace
} // namespace tagnix::e2e
