// How dir matches and orders names: ASCII letters without regard to case,
// `*` and `?` as wildcards, and the order of the listing. Pure.
#pragma once

#include <string_view>

namespace tagnix::platform {

// Inline: the sort folds every byte of a folder's names through it.
inline char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Equal but for the case of ASCII letters.
bool equal_folded(std::string_view a, std::string_view b);

bool has_wildcard(std::string_view word);

// `*` is any run, `?` one character, anything else itself ignoring ASCII
// case; `*.*` is every name.
bool wildcard_match(std::string_view pattern, std::string_view name);

// A pattern read once, for the many names of a folder matched against it.
class pattern_match {
public:
  explicit pattern_match(std::string_view pattern);
  bool operator()(std::string_view name) const;

private:
  enum class kind { every, ending, walk };
  std::string_view pattern_;
  kind kind_;
};

// The listing order: bytes with ASCII letters folded, ties by the raw bytes.
bool listing_before(std::string_view a, std::string_view b);

} // namespace tagnix::platform
