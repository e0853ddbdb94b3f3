// tagnix-undo's side of the journal that tagnix keeps of its runs: the list
// of the kept runs, and the newest one's file, which is read as a log.
#pragma once

#include <optional>
#include <string>

namespace tagnix::undo {

// Prints the kept runs, newest first: when, how many renames, in which
// folder, and the file that tagnix-undo takes as its log; or that there
// are none, or that no journal is kept and why.
void list_runs();

// The newest run's file; nothing, told on standard error, where there is none.
std::optional<std::string> newest_run();

} // namespace tagnix::undo
