// Decides whether the current folder lets a rename of the log be taken back.
// Pure: the folder is asked through `exists` and `same_file`.
#pragma once

#include <functional>
#include <string_view>

#include "ren_log.h"

namespace tagnix::undo {

enum class verdict {
  ready,   // the new name is there and the old one is free
  missing, // the new name is not there
  taken,   // the old name is there already
};

// Whether the folder has an entry of the name (a dangling symbolic link too),
// and whether two names lead to the same entry.
struct folder_view {
  std::function<bool(std::string_view)> exists;
  std::function<bool(std::string_view, std::string_view)> same_file;
};

// An old name that leads to the very file to be renamed, as where the folder
// ignores letter case and the rename changed only that, is not taken.
verdict resolve(const reading& names, const folder_view& folder);

} // namespace tagnix::undo
