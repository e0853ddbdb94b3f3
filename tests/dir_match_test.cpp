// How dir matches and orders names.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dir_match.h"

namespace tagnix::platform {
namespace {

TEST(DirMatch, Wildcards) {
  struct {
    std::string_view pattern, name;
    bool matches;
  } cases[] = {
      {"*.mkv", "a.mkv", true},
      {"*.mkv", "A.MKV", true},
      {"*.mkv", "a.mkv.part", false},
      {"*.mkv", ".mkv", true},
      {"*.MKV", "x.mkv", true},
      {"*mkv", "mkv", true},
      {"*mkv", "kv", false},
      {"*.mkv", "x.mkvx", false},
      {"?.mkv", "a.mkv", true},
      {"?.mkv", "ab.mkv", false},
      {"?.mkv", ".mkv", false},
      {"[G]*", "[g] x.mkv", true},
      {"[GH]*", "G x.mkv", false}, // brackets are plain characters
      {"*a*b*", "xxaxxbxx", true},
      {"*a*b", "ab_a", false},
      {"**", "", true},
      {"*", "anything", true},
      {"*.*", "noext", true},
      {"*x*.*", "noext", false}, // only the whole pattern *.* is every name
      {"*.?", "noext", false},
      {"a", "A", true},
      {"\xc3\xa9", "\xc3\x89", false}, // only ASCII letters fold
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("pattern " + testing::PrintToString(std::string(c.pattern)) + ", name " +
                 testing::PrintToString(std::string(c.name)));
    EXPECT_EQ(wildcard_match(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
  }
}

TEST(DirMatch, FoldedEquality) {
  EXPECT_TRUE(equal_folded("Show [X264].MKV", "show [x264].mkv"));
  EXPECT_FALSE(equal_folded("show", "shows"));
  EXPECT_FALSE(equal_folded("@", "`")); // neighbours of the letters
  EXPECT_FALSE(equal_folded("[", "{"));
}

TEST(DirMatch, ListingOrder) {
  // Folded bytes first, a shorter name before its longer ones, then the raw
  // bytes: upper case before lower case.
  const std::vector<std::string_view> ordered = {"",   "[G] c", "_", "A", "a",    "Ab",
                                                 "aB", "ab",    "b", "Z", "\x7f", "\xc3"};
  for (std::size_t i = 0; i < ordered.size(); ++i)
    for (std::size_t k = 0; k < ordered.size(); ++k)
      EXPECT_EQ(listing_before(ordered[i], ordered[k]), i < k) << "'" << ordered[i] << "' '" << ordered[k] << "'";
}

} // namespace
} // namespace tagnix::platform
