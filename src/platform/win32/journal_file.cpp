// The journal's files on Windows, under %LOCALAPPDATA%\tagnix: the user's
// own, not roaming, folder, private to the user by its rights.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/journal_file.h"
#include "platform/win32/owned.h"
#include "platform/win32/win32.h"

namespace tagnix::platform {

namespace {

// Empty both for a variable that is not set and for one set to nothing. The first call's size
// counts the closing null and the second's result does not, so for off the buffer is 4 units and
// is cut to 3.
std::wstring from_environment(const wchar_t* name) {
  const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
  if (size == 0) return L"";
  std::wstring value(size, L'\0');
  value.resize(GetEnvironmentVariableW(name, value.data(), size));
  return value;
}

bool is_folder(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

} // namespace

// Only works out the place and creates nothing. The second string gives the reason when the first
// is empty. The switch must be exactly off, in lower case.
journal_place journal_folder() {
  if (from_environment(L"TAGNIX_JOURNAL") == L"off") return {"", "TAGNIX_JOURNAL is off"};
  const std::wstring local = from_environment(L"LOCALAPPDATA");
  if (local.empty()) return {"", "there is no local application data folder (LOCALAPPDATA is not set)"};
  return {narrow(local) + "\\tagnix", ""};
}

bool make_journal_folder(const std::string& folder) {
  const std::wstring path = wide(folder);
  if (path.empty()) return false;
  if (is_folder(path)) return true;
  // Another run may create the folder after the test above, so ERROR_ALREADY_EXISTS is no failure.
  // The last test refuses a plain file of that name. Only the last part of the path is created.
  return (CreateDirectoryW(path.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS) && is_folder(path);
}

bool journal_writable(const std::string& folder, std::string& why) {
  const std::wstring path = wide(folder);
  if (!path.empty() && _waccess(path.c_str(), 2) == 0) return true;
  why = folder + " may not be written: " + std::strerror(errno);
  return false;
}

bool make_journal_file(const std::string& path, journal_file& file) {
  file = {};
  const std::wstring name = wide(path);
  if (name.empty()) return false;
  // _O_EXCL makes the call fail when the name exists, so an earlier journal is never overwritten.
  // _O_NOINHERIT keeps the descriptor from child processes.
  file.fd = _wopen(name.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
  return file.fd >= 0;
}

// Each record by a write of its own: a rename through the interpreter costs
// far more.
bool write_journal(journal_file& file, std::string_view text) {
  while (!text.empty()) {
    // _write returns an int, so a piece is held to 1 GiB: a text of 3 GiB takes at least three
    // writes. A short write just leaves the rest for the next round.
    const int n = _write(file.fd, text.data(), static_cast<unsigned>(std::min<std::size_t>(text.size(), 1 << 30)));
    if (n <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(n));
    // Counted piece by piece: after a failure, used still includes what was written before it.
    file.used += static_cast<std::size_t>(n);
  }
  return true;
}

void close_journal(journal_file& file) {
  // Takes the descriptor before the reset below loses its number; it is closed on return.
  owned_crt_fd closing(file.fd);
  file = {};
}

// Gives whatever the folder holds, subfolders and the . and .. entries too, in the file system's
// order. A failed search gives an empty list.
std::vector<std::string> journal_names(const std::string& folder) {
  std::vector<std::string> names;
  const std::wstring pattern = wide(folder + "\\*");
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  // Closed on every way out, a bad_alloc of push_back's too.
  const owned_find closed(search);
  // FindFirstFileW has already filled in the first entry, so it is stored before the next is asked
  // for.
  do names.push_back(narrow(found.cFileName));
  while (FindNextFileW(search, &found));
  return names;
}

void remove_journal_file(const std::string& path) {
  const std::wstring name = wide(path);
  if (!name.empty()) _wunlink(name.c_str());
}

bool read_journal(const std::string& path, std::string& text) {
  const std::wstring name = wide(path);
  if (name.empty()) return false;
  // Closed on every way out, a bad_alloc of append's too.
  const owned_crt_fd file(_wopen(name.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT));
  if (!file) return false;
  text.clear();
  char block[64 * 1024];
  int n;
  while ((n = _read(file.get(), block, sizeof block)) > 0) text.append(block, static_cast<std::size_t>(n));
  // _read gives 0 at the end and -1 on an error; after an error, text keeps the part already read.
  return n == 0;
}

std::string journal_path(const std::string& folder, std::string_view name) {
  std::string path = folder;
  path.push_back('\\');
  return path.append(name);
}

unsigned long process_id() { return GetCurrentProcessId(); }

std::string current_folder() {
  const DWORD size = GetCurrentDirectoryW(0, nullptr);
  if (size == 0) return "";
  std::wstring path(size, L'\0');
  path.resize(GetCurrentDirectoryW(size, path.data()));
  return narrow(path);
}

} // namespace tagnix::platform
