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
  std::size_t at = 0;
  const name_source source{[&](std::string_view& name) {
                             if (at == names.size()) return false;
                             name = names[at++];
                             return true;
                           },
                           [&] { at = 0; }};
  std::vector<std::string> out;
  sort_names(
      source, [&](std::string_view name) { out.emplace_back(name); }, batch_bytes);
  return out;
}

TEST(SortNames, MergedRunsGiveTheListingOrder) {
  std::mt19937 random(7);
  const std::string letters = "aAbBzZ_ [](). 09\xc3";
  std::vector<std::string> names = {"", "Ab", "aB", "ab"};
  for (int i = 0; i < 3000; ++i) {
    std::string name;
    for (std::size_t k = 0, n = 1 + random() % 40; k < n; ++k) name += letters[random() % letters.size()];
    names.push_back(name);
  }
  std::vector<std::string> expected = names;
  std::sort(expected.begin(), expected.end(),
            [](const std::string& a, const std::string& b) { return listing_before(a, b); });
  // One batch, a few runs, a run per name or two, and a batch that ends
  // exactly at the last name.
  for (std::size_t batch : {std::size_t{1} << 20, std::size_t{4096}, std::size_t{8}, std::size_t{1}}) {
    SCOPED_TRACE("batch of " + std::to_string(batch) + " bytes");
    EXPECT_EQ(sorted_by(names, batch), expected) << "batch of " << batch << " bytes";
  }
  EXPECT_EQ(sorted_by({}, 8), std::vector<std::string>{});
}

} // namespace
} // namespace tagnix::platform
