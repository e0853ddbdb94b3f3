// Decides whether the current folder lets a rename of the log be taken back.
// Pure: the folder is asked through `exists` and `same_file`.
#pragma once

#include <functional>
#include <string_view>

#include "ren_log.h"

namespace tagnix::undo {

enum class verdict {
  ready,        // the new name is there and the old one is free
  missing,      // neither name is there
  taken,        // the old name is there already, for another file
  already_back, // the old name is there and the new one is not
};

// Whether the folder has an entry of the name (a dangling symbolic link too),
// whether two names lead to the same entry, and whether the folder stores an
// entry under exactly the name (where it ignores letter case, a lookup by a
// name finds other spellings too).
struct folder_view {
  std::function<bool(std::string_view)> exists;
  std::function<bool(std::string_view, std::string_view)> same_file;
  std::function<bool(std::string_view)> stored_as;
};

// An old name that leads to the very file to be renamed, as where the folder
// ignores letter case and the rename changed only that, is not taken: the
// rename is ready while the file is stored under the new spelling, and
// already back once it is stored under the old one alone.
verdict resolve(const reading& names, const folder_view& folder);

} // namespace tagnix::undo
