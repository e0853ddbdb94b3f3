// Reads the renames out of saved output of tagnix, or of tagnix-undo, by the
// sequence that program prints for one: the proposal OLD -> NEW (on one line
// or two, as laid out), the prompt, and the rename command of the same two
// names, on the prompt's line or, after a typed answer, on the next. Nothing
// else counts. Lines end with LF or CR LF; time is linear in the log's size.
// A folder line outside tagnix's messages, at the start of a block (after an
// empty line, or a prompt left without an answer), tells the folder of the
// renames after it. The folder lock's messages between a ren line and its
// refusal are passed over.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace tagnix::undo {

struct reading {
  std::string_view old_name;
  std::string_view new_name;
  bool operator==(const reading&) const = default;
};

// One rename of the log: the number of its ren line (from 1), its names, the
// refusal message on the line after it, when there is one, and the last
// folder line before it (see folder_line.h; empty when there is none: the
// folder where the log is taken back). A line after it that is neither a
// refusal nor one that tagnix or tagnix-undo prints after a done rename is
// `unclear`: such a rename is never taken for one that happened.
struct logged_rename {
  std::size_t number;
  reading names;
  std::string_view refusal;
  std::string_view folder = {};
  std::string_view unclear = {};
  bool operator==(const logged_rename&) const = default;
};

// The renames of `log` in the order they stand; the views point into `log`.
std::vector<logged_rename> renames(std::string_view log);

} // namespace tagnix::undo
