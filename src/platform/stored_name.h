// The name under which a folder stores an entry, where the folder ignores
// letter case and a lookup finds the entry by another spelling.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

#include <sys/stat.h>

#include "platform.h"

namespace tagnix::platform {

// Whether the current folder tells names apart by letter case; learnt by the
// first lookup that can tell.
enum class letter_case { unknown, kept, ignored };

// What lookups have learnt of the current folder: its letter case and, where
// it ignores case (Linux), the stored names of its entries by file.
struct folder_names {
  letter_case folder_case = letter_case::unknown;
  std::unordered_map<std::string, unsigned long long> inode_of{};
};

// The stored name of the entry `st` of the current folder that the name
// `word` (without a folder part) led to: `word` itself where the folder keeps
// letter case, else the stored name, which may be put into `buffer`.
std::string_view stored_name(std::string_view word, const struct stat& st, folder_names& folder, std::string& buffer);

} // namespace tagnix::platform
