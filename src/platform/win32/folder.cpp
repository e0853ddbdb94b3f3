// The Windows side of the seam's folder: the interpreter learns nothing that
// a later command could use, and the undo asks the folder through the C++
// library's file system calls.
#include <cwchar>
#include <filesystem>
#include <string>

#include "platform/win32/win32.h" // first: <windows.h> before any other Windows header

#include "platform/dir_match.h"
#include "platform/platform.h"
#include "platform/win32/owned.h"

namespace tagnix::platform {

struct folder_state {};

void state_deleter::operator()(folder_state* state) const { delete state; }

void folder::before_wait() {}

void folder::before_ren() {}

namespace {

namespace fs = std::filesystem;

// The path of a UTF-8 name, made UTF-16; false where the name is not UTF-8:
// no Windows name is spelt so.
bool path_of(std::string_view name, fs::path& path) {
  const std::wstring text = wide(name);
  if (text.empty()) return false;
  path = fs::path(text);
  return true;
}

// Whether the folder stores the entry that `name` leads to under another
// name, not `name` in any letter case: `name` is then its short (8.3) name,
// or Win32 dropped trailing blanks or dots from it. A rename through such a
// name would rename a file that the log never named.
bool stored_otherwise(const std::wstring& name) {
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW(name.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  const owned_find closed(search);
  const int size = static_cast<int>(std::wcslen(found.cFileName));
  return CompareStringOrdinal(found.cFileName, size, name.data(), static_cast<int>(name.size()), TRUE) != CSTR_EQUAL;
}

} // namespace

bool has_entry(folder&, std::string_view name) {
  fs::path path;
  std::error_code ignored;
  return path_of(name, path) && fs::exists(fs::symlink_status(path, ignored)) && !stored_otherwise(path.native());
}

bool stored_under(folder&, std::string_view name) {
  std::error_code error;
  for (fs::directory_iterator entry(".", error), end; !error && entry != end; entry.increment(error))
    if (narrow(entry->path().filename().native()) == name) return true;
  return false;
}

bool same_entry(folder& here, std::string_view a, std::string_view b) {
  fs::path pa, pb;
  std::error_code error;
  if (!path_of(a, pa) || !path_of(b, pb)) return false;
  if (fs::is_symlink(fs::symlink_status(pa, error)) || fs::is_symlink(fs::symlink_status(pb, error))) return false;
  if (fs::equivalent(pa, pb, error) && !error) return true;
  return equal_folded(a, b) && stored_under(here, a) != stored_under(here, b);
}

} // namespace tagnix::platform
