// Reads the ren lines out of saved tagnix output: a line `ren "OLD" "NEW"`,
// alone or after the prompt, ended by LF or CR LF. Every other line is left out.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace tagnix::undo {

// One way to split a ren line into the old name and the new one.
struct reading {
  std::string_view old_name;
  std::string_view new_name;
  bool operator==(const reading&) const = default;
};

// A ren line of the log: its number (from 1) and every split of its names at
// a `" "`, first split first. More than one when a name itself holds `" "`.
struct ren_line {
  std::size_t number;
  std::vector<reading> readings;
  bool operator==(const ren_line&) const = default;
};

// The ren lines of `log` in the order they stand; the views point into `log`.
std::vector<ren_line> ren_lines(std::string_view log);

} // namespace tagnix::undo
