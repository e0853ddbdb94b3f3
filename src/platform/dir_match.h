// How dir matches and orders names: ASCII letters without regard to case,
// `*` and `?` as wildcards, and the order of the listing. Pure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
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
// The usual patterns, every name and `*` with an ending such as *.mkv, are
// told inline: a folder's every name is matched.
class pattern_match {
public:
  explicit pattern_match(std::string_view pattern);
  bool operator()(std::string_view name) const {
    switch (kind_) {
    case kind::every:
      return true;
    case kind::ending:
      return ends_folded(name);
    case kind::walk:
      break;
    }
    return walk(name);
  }

private:
  enum class kind { every, ending, walk };
  bool ends_folded(std::string_view name) const {
    if (name.size() < ending_.size()) return false;
    const char* tail = name.data() + (name.size() - ending_.size());
    for (std::size_t i = 0; i < ending_.size(); ++i)
      if (fold(tail[i]) != ending_[i]) return false;
    return true;
  }
  bool walk(std::string_view name) const;
  std::string_view pattern_;
  std::string ending_; // the ending of kind::ending, folded once
  kind kind_;
};

// The listing order: bytes with ASCII letters folded, ties by the raw bytes.
bool listing_before(std::string_view a, std::string_view b);

// How many bytes `a` and `b` begin with that are the same.
std::size_t same_prefix(std::string_view a, std::string_view b);

// The eight bytes of `name` from `from` on, folded, as a number in the
// listing order of those bytes; a name that ends sooner is padded with NUL,
// which no name holds. Of two names whose first `from` bytes are the same, the
// one with the smaller key comes first; equal keys leave it to listing_before.
// A sort compares numbers then, where names of a folder share long beginnings.
std::uint64_t order_key(std::string_view name, std::size_t from);

} // namespace tagnix::platform
