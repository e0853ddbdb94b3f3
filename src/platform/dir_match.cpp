#include "dir_match.h"

#include <algorithm>
#include <bit>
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
  if (kind_ == kind::ending)
    for (const char c : pattern.substr(1)) ending_.push_back(fold(c));
}

bool pattern_match::walk(std::string_view name) const { return walk_match(pattern_, name); }

bool wildcard_match(std::string_view pattern, std::string_view name) { return pattern_match(pattern)(name); }

namespace {

// The index of the first byte in which two words loaded from memory differ.
std::size_t first_different(std::uint64_t x, std::uint64_t y) {
  if constexpr (std::endian::native == std::endian::little)
    return static_cast<std::size_t>(std::countr_zero(x ^ y)) / 8;
  else
    return static_cast<std::size_t>(std::countl_zero(x ^ y)) / 8;
}

// Every ASCII capital of the word's eight bytes made small, at once: a byte's
// top bit is set in `upper` when its low seven bits lie in 'A'..'Z' and its
// own top bit is clear, and moved down it is the case bit.
std::uint64_t fold_word(std::uint64_t x) {
  constexpr std::uint64_t ones = 0x0101010101010101, tops = 0x8080808080808080;
  const std::uint64_t low = x & ~tops;
  const std::uint64_t upper = (low + (0x80 - 'A') * ones) & ~(low + (0x80 - 'Z' - 1) * ones) & ~x & tops;
  return x | upper >> 2;
}

} // namespace

std::size_t same_prefix(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  std::size_t same = 0;
  for (std::uint64_t x, y; same + 8 <= n; same += 8) {
    std::memcpy(&x, a.data() + same, 8);
    std::memcpy(&y, b.data() + same, 8);
    if (x != y) return same + first_different(x, y);
  }
  while (same < n && a[same] == b[same]) ++same;
  return same;
}

std::uint64_t order_key(std::string_view name, std::size_t from) {
  std::uint64_t key = 0;
  const std::size_t left = name.size() - from;
  if (left >= 8) {
    std::memcpy(&key, name.data() + from, 8);
    if constexpr (std::endian::native == std::endian::little) key = __builtin_bswap64(key);
  } else {
    for (std::size_t i = 0; i < left; ++i)
      key |= std::uint64_t{static_cast<unsigned char>(name[from + i])} << (56 - 8 * i);
  }
  return fold_word(key);
}

bool listing_before(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  // The names of a folder share long beginnings, and bytes that are equal are
  // equal folded: the folding starts where the bytes first differ.
  for (std::size_t i = same_prefix(a, b); i < n; ++i) {
    const auto x = static_cast<unsigned char>(fold(a[i]));
    const auto y = static_cast<unsigned char>(fold(b[i]));
    if (x != y) return x < y;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

} // namespace tagnix::platform
