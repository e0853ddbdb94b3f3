// A listing file before its dir: emptied, so that what is read afterwards can
// only be what that command wrote, and never a name that leads elsewhere, as
// the interpreter's > would follow it.
#include "platform/win32/win32.h" // first: <windows.h> before any other Windows header

#include <string>

#include "platform/win32/owned.h"

namespace tagnix::platform {

namespace {

// Where a handle leads, by the system's final path of it; empty where the
// file system cannot tell.
std::wstring final_path(HANDLE handle) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()), 0);
    if (n == 0) return {};
    if (n < path.size()) {
      path.resize(n);
      return path;
    }
    path.resize(n);
  }
}

// Whether the open `file` is an entry of the current folder by the name
// `path` and by no other: one link only, and its final path that folder's and
// the name (Wine 8 reports no symbolic link as a reparse point, but it
// resolves the link in the handle's final path).
bool own_file(HANDLE file, const std::wstring& path) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file, &info) || info.nNumberOfLinks != 1) return false;
  const owned_handle here(CreateFileW(L".", 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  const std::wstring leads_to = final_path(file);
  const std::wstring folder = here ? final_path(here.get()) : std::wstring();
  if (leads_to.empty() || folder.empty()) return true;
  const std::wstring expected = folder + (folder.ends_with(L'\\') ? L"" : L"\\") + path;
  return CompareStringOrdinal(leads_to.data(), static_cast<int>(leads_to.size()), expected.data(),
                              static_cast<int>(expected.size()), TRUE) == CSTR_EQUAL;
}

} // namespace

listing_file empty_listing(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0)
    return listing_file::taken;
  // Opened without truncation: a name that leads elsewhere is left as it is.
  const owned_handle file(CreateFileW(path.c_str(), GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return listing_file::not_emptied;
  if (!own_file(file.get(), path)) return listing_file::taken;
  return SetEndOfFile(file.get()) ? listing_file::emptied : listing_file::not_emptied;
}

} // namespace tagnix::platform
