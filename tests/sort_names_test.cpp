// The bounded-memory sort of a folder's names.
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dir_match.h"
#include "platform/posix/sort_names.h"

namespace tagnix::platform {
namespace {

std::vector<std::string> sorted_by(const std::vector<std::string>& names, std::size_t batch_bytes) {
  name_sorter sorter(batch_bytes);
  for (const auto& name : names) sorter.add(name);
  std::vector<std::string> out;
  for (std::string_view name; sorter.next(name);) out.emplace_back(name);
  EXPECT_EQ(sorter.error(), 0);
  return out;
}

// The listing order spelt out: the names folded, then their raw bytes.
bool folded_then_raw(const std::string& a, const std::string& b) {
  std::string x = a, y = b;
  for (char& c : x) c = fold(c);
  for (char& c : y) c = fold(c);
  return x != y ? x < y : a < b;
}

std::vector<std::string> random_names(std::string_view start, std::string_view letters, std::size_t longest) {
  std::mt19937 random(7);
  std::vector<std::string> names = {"", "Ab", "aB", "ab", std::string(start)};
  for (int i = 0; i < 3000; ++i) {
    std::string name(start);
    for (std::size_t k = 0, n = 1 + random() % longest; k < n; ++k) name += letters[random() % letters.size()];
    names.push_back(name);
  }
  return names;
}

TEST(SortNames, MergedRunsGiveTheListingOrder) {
  // Names of all kinds, and names that begin alike, as a folder's do, and
  // then differ in their next eight bytes or only after them, in case alone,
  // or by ending sooner; with the bytes around the letters and above ASCII.
  const std::vector<std::vector<std::string>> sets = {
      random_names("", "aAbBzZ_ [](). 09\xc3", 40),
      random_names("[Grp] Show Name - S01E", "aAzZ@[`{\x7f\xc3", 12),
  };
  for (const auto& names : sets) {
    std::vector<std::string> expected = names;
    std::sort(expected.begin(), expected.end(), folded_then_raw);
    // One batch, a few runs, a run per name or two, and a batch that ends
    // exactly at the last name.
    for (std::size_t batch : {std::size_t{1} << 20, std::size_t{4096}, std::size_t{8}, std::size_t{1}}) {
      SCOPED_TRACE("batch of " + std::to_string(batch) + " bytes, names like " + names.back());
      EXPECT_EQ(sorted_by(names, batch), expected);
    }
  }
  EXPECT_EQ(sorted_by({}, 8), std::vector<std::string>{});
}

} // namespace
} // namespace tagnix::platform
