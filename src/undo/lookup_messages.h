// Where saved output of tagnix shows a lookup that found no file: the
// "Could not locate" messages, read by their grammar however many lines the
// looked-up word holds, each with the verbose trace of that word before it
// and the rest of its last line. Pure; time is linear in the log's size.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace tagnix::undo {

// Bytes [begin, end) of the log.
struct span {
  std::size_t begin;
  std::size_t end;
  bool operator==(const span&) const = default;
};

// The spans of every such message, sorted and disjoint.
std::vector<span> lookup_messages(std::string_view log);

} // namespace tagnix::undo
