// How dir matches and orders names: ASCII letters without regard to case,
// `*` and `?` as wildcards, and the order of the listing. Pure.
#pragma once

#include <string_view>

namespace tagnix::platform {

char fold(char c);

// Equal but for the case of ASCII letters.
bool equal_folded(std::string_view a, std::string_view b);

bool has_wildcard(std::string_view word);

// `*` is any run, `?` one character, anything else itself ignoring ASCII
// case; `*.*` is every name.
bool wildcard_match(std::string_view pattern, std::string_view name);

// The listing order: bytes with ASCII letters folded, ties by the raw bytes.
bool listing_before(std::string_view a, std::string_view b);

} // namespace tagnix::platform
