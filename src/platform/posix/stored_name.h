// The name under which a folder stores an entry, where the folder ignores
// letter case and a lookup finds the entry by another spelling.
#pragma once

#include <string>
#include <string_view>

#include <sys/stat.h>

#include "platform/posix/folder_state.h"

namespace tagnix::platform {

// The stored name of the entry `st` of the current folder that the name
// `word` (without a folder part) led to: `word` itself where the folder keeps
// letter case, else the stored name, which may be put into `buffer`.
std::string_view stored_name(std::string_view word, const struct stat& st, folder_state& folder, std::string& buffer);

// After a wait, in which entries may have been renamed to other letter
// case, or made: the next lookup reads the folder again.
void forget_stored_names(folder_state& folder);

// Whether the folder lists `name` (in any ASCII letter case, unless the
// folder is known to keep it), by one read of the folder between waits;
// false where it cannot be read.
bool listed_in(std::string_view name, folder_state& folder);

// Keeps that read up to date after the program's own rename.
void renamed_in_listing(std::string_view from, std::string_view to, folder_state& folder);

// Whether `other` leads to the entry stored as `stored` and to no entry of
// its own: it resolves, and the folder lists `stored` but not `other`.
bool spells_same_entry(std::string_view stored, std::string_view other);

// Whether `name` still leads to an entry although the folder lists none of
// any spelling of it: a lookup that the kernel remembers of an entry since
// renamed by another spelling (a FUSE client's entry cache, an SMB share).
bool leads_nowhere_listed(std::string_view name);

} // namespace tagnix::platform
