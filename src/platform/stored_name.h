// The name under which a folder stores an entry, where the folder ignores
// letter case and a lookup finds the entry by another spelling.
#pragma once

#include <string>
#include <string_view>

#include <sys/stat.h>

#include "platform.h"

namespace tagnix::platform {

// The stored name of the entry `st` of the current folder that the name
// `word` (without a folder part) led to: `word` itself where the folder keeps
// letter case, else the stored name, which may be put into `buffer`.
std::string_view stored_name(std::string_view word, const struct stat& st, folder_names& folder, std::string& buffer);

} // namespace tagnix::platform
