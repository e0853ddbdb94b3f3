#include "dir_match.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace tagnix::platform {

bool equal_folded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (fold(a[i]) != fold(b[i])) return false;
  return true;
}

// Two searches for one byte each: find_first_of searches the set once a byte.
bool has_wildcard(std::string_view word) {
  return word.find('*') != std::string_view::npos || word.find('?') != std::string_view::npos;
}

namespace {

// Brackets have no meaning: they stand in nearly every release name.
bool walk_match(std::string_view pattern, std::string_view name) {
  std::size_t p = 0, n = 0;
  std::size_t star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || (pattern[p] != '*' && fold(pattern[p]) == fold(name[n])))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

} // namespace

// `*` and an ending, such as *.mkv, the usual pattern: the ending decides,
// without the general walk, which dominated listing a large folder
// (bench/README.md). What kind the pattern is, is found once.
pattern_match::pattern_match(std::string_view pattern)
    : pattern_(pattern), kind_(pattern == "*.*"                                               ? kind::every
                               : pattern.starts_with('*') && !has_wildcard(pattern.substr(1)) ? kind::ending
                                                                                              : kind::walk) {
  if (kind_ == kind::ending) pattern_.remove_prefix(1);
}

bool pattern_match::operator()(std::string_view name) const {
  switch (kind_) {
  case kind::every:
    return true;
  case kind::ending:
    return name.size() >= pattern_.size() && equal_folded(name.substr(name.size() - pattern_.size()), pattern_);
  case kind::walk:
    break;
  }
  return walk_match(pattern_, name);
}

bool wildcard_match(std::string_view pattern, std::string_view name) { return pattern_match(pattern)(name); }

bool listing_before(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  // The names of a folder share long beginnings, and bytes that are equal are
  // equal folded: the folding starts where the bytes first differ, found
  // eight at a time.
  std::size_t same = 0;
  for (std::uint64_t x, y; same + 8 <= n; same += 8) {
    std::memcpy(&x, a.data() + same, 8);
    std::memcpy(&y, b.data() + same, 8);
    if (x != y) break;
  }
  while (same < n && a[same] == b[same]) ++same;
  for (std::size_t i = same; i < n; ++i) {
    const auto x = static_cast<unsigned char>(fold(a[i]));
    const auto y = static_cast<unsigned char>(fold(b[i]));
    if (x != y) return x < y;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

} // namespace tagnix::platform
