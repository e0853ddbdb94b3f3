// Decides what a ren line asks for in a folder: which of its readings to take
// back, or why none can be. Pure: the folder is asked through `exists`.
#pragma once

#include <functional>
#include <string_view>

#include "ren_log.h"

namespace tagnix::undo {

enum class verdict {
  ready,   // `names.new_name` is there and `names.old_name` is free
  missing, // the one reading's new name is not there
  taken,   // the one reading's old name is there already
  unclear, // several readings, and not exactly one of them is ready
};

struct choice {
  verdict what;
  reading names; // the reading to take back when ready, else the first
};

choice resolve(const ren_line& line, const std::function<bool(std::string_view)>& exists);

} // namespace tagnix::undo
