// The listing reader's rule over bytes: where one line of a listing ends and
// what of it is the name. Pure.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tagnix::platform {

// The longest read of a listing line.
inline constexpr std::size_t MAX_LINE = 999;

// The next line from `at`, of at most MAX_LINE characters and without its
// line break (LF, or CR LF), moving `at` past it; a longer line comes in
// several reads. `more` when bytes may follow those given: then a line that
// could still grow is not taken, and the answer is more_needed.
enum class line_read { line, end, more_needed };
line_read take_line(std::string_view bytes, std::size_t& at, std::string& line, bool more);

} // namespace tagnix::platform
