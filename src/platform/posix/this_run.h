// This run as a holder of the folder's lock names it, and what this machine
// tells of another process: whether it runs, and since when.
#pragma once

#include <optional>
#include <string>

#include "platform/lock_holder.h"

namespace tagnix::platform {

// This run: its machine, boot, PID namespace, process id and start; no time.
const lock_holder& this_run();

// This run's holder name, stamped with the time now.
std::string this_run_now();

// When the process that has the id `pid` now started (0 unknown), or none
// where no process has it.
std::optional<unsigned long long> running_start(long long pid);

} // namespace tagnix::platform
