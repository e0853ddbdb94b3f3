// The tag engine against the corpus's expected proposals, which were made
// once and read by hand (data/README.md): a change to the engine that
// changes a proposal shows here as a diff.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "corpus_proposals.h"
#include "tags/tags.h"

namespace tagnix::tests {
namespace {

// Binary mode keeps each byte before the line feed, a carriage return included. A file that cannot
// be opened gives an empty vector rather than an error, so each caller checks the size.
std::vector<std::string> lines_of(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Quotes and escapes keep an empty proposal, shown as "", apart from none at all, and make a blank
// at either end visible as \x20.
std::string shown(const std::optional<std::string>& proposal) {
  if (!proposal) return "no proposal";
  std::string text(1, '"');
  return text.append(escaped(*proposal)).append(1, '"');
}

TEST(CorpusProposals, TheEngineMakesEveryProposalOfTheFile) {
  const std::vector<std::string> lines = lines_of(TAGNIX_PROPOSALS);
  // Without this floor a missing file would give no lines, and the loop would pass having compared
  // nothing.
  ASSERT_GT(lines.size(), 1000u) << "no proposals at " << TAGNIX_PROPOSALS;
  std::ostringstream diff;
  std::size_t differ = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::optional<proposal_line> expected = parsed_proposal(lines[i]);
    if (!expected) {
      ADD_FAILURE() << "line " << i + 1 << " is malformed: " << lines[i];
      continue;
    }
    std::string proposed;
    std::optional<std::string> made;
    // What strip() returns decides whether there is a proposal. An unset `made` equals only an
    // unset expectation, never an empty string.
    if (strip(expected->name, proposed)) made = proposed;
    if (made == expected->proposal) continue;
    // Every difference is counted, but only the first 20 are written out.
    if (++differ <= 20)
      diff << "line " << i + 1 << ": " << escaped(expected->name) << "\n  file:   " << shown(expected->proposal)
           << "\n  engine: " << shown(made) << "\n";
  }
  EXPECT_EQ(differ, 0u) << "proposals that differ from " << TAGNIX_PROPOSALS << " (the first 20):\n" << diff.str();
}

TEST(CorpusProposals, TheFileHoldsEveryCorpusNameInItsOrder) {
  const std::vector<std::string> names = lines_of(TAGNIX_CORPUS);
  if (names.empty()) GTEST_SKIP() << "no corpus at " << TAGNIX_CORPUS;
  const std::vector<std::string> lines = lines_of(TAGNIX_PROPOSALS);
  // The loop below indexes `lines` by the position in `names`, so unequal sizes must end the test
  // here.
  ASSERT_EQ(lines.size(), names.size()) << "run the corpus_proposals target again";
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::optional<proposal_line> line = parsed_proposal(lines[i]);
    EXPECT_TRUE(line && line->name == names[i]) << "line " << i + 1 << ": " << lines[i] << "\ncorpus: " << names[i];
  }
}

struct field_case {
  const char* name;
  // A std::string, since a field may hold a NUL, at which a plain C string would end.
  std::string field;
  std::string text;
};

// The corpus has none of these bytes; the file's format must carry them all
// the same, each with one spelling.
TEST(CorpusProposals, TheFileCarriesEveryByteOnOneLine) {
  const field_case cases[] = {
      {"plain", "Show [1F].mkv", "Show [1F].mkv"},
      {"tab and line feed", std::string("a\tb\nc\rd"), "a\\x09b\\x0ac\\x0dd"},
      {"backslash", "a\\x41", "a\\x5cx41"},
      {"blanks at the ends only", " a  b ", "\\x20a  b\\x20"},
      {"one blank", " ", "\\x20"},
      {"NUL and DEL", std::string("a\0b\x7f", 4), "a\\x00b\\x7f"},
      {"UTF-8 as it is", "\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9"},
      {"empty", "", ""},
  };
  for (const field_case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(escaped(c.field), c.text);
    EXPECT_EQ(unescaped(c.text), c.field);
  }
  // "a\x41" is well formed but decodes to "aA", which escaped() writes without a backslash, so the
  // comparison at the end of unescaped() refuses it. " a" fails there too, as its blank should be
  // \x20.
  for (const char* wrong : {"a\\", "a\\x4", "a\\x4G", "a\\X41", "a\\x41", "a\\x5C", "a\tb", " a"}) {
    SCOPED_TRACE(wrong);
    EXPECT_EQ(unescaped(wrong), std::nullopt);
  }
  EXPECT_EQ(parsed_proposal("Show (Part 1.mkv")->proposal, std::nullopt);
  EXPECT_EQ(parsed_proposal("[G].mkv\t\\x20[G].mkv")->proposal, " [G].mkv");
  // The split is at the first tab, which leaves "b\tc" as the proposal, and a raw tab within a
  // field is refused.
  EXPECT_EQ(parsed_proposal("a\tb\tc"), std::nullopt);
}

} // namespace
} // namespace tagnix::tests
