// The files of the journal that tagnix keeps of its renames, in the user's
// state folder: what the operating system offers for them. One
// implementation per platform (posix/journal_file.cpp, win32/journal_file.cpp).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tagnix::platform {

// Where the journal is kept, UTF-8: on POSIX ${XDG_STATE_HOME:-$HOME/.local/state}/tagnix,
// on Windows %LOCALAPPDATA%\tagnix. Empty, with `why` told, when there is
// no such place (no home); `why` is also set where TAGNIX_JOURNAL=off.
struct journal_place {
  std::string folder{};
  std::string why{};
};
journal_place journal_folder();

// Makes `folder` and the folders above it where missing, the last for the
// user alone (POSIX: mode 0700). True when it is a folder then.
bool make_journal_folder(const std::string& folder);

// Whether the user may make files in the existing `folder`; where not, `why`
// says so.
bool journal_writable(const std::string& folder, std::string& why);

// A run's file, open for writing at its end.
struct journal_file {
  int fd = -1;
  // Linux: a shared mapping of `mapped` bytes of the file from `start`; the
  // file holds `used` bytes written. A store into it is in the operating
  // system's hands at once, as a write would be, without a call per record.
  char* view = nullptr;
  std::size_t start = 0, mapped = 0, used = 0;
};

// Makes `path` new for this run alone (POSIX: O_EXCL, mode 0600); false when
// the name is taken or nothing can be made.
bool make_journal_file(const std::string& path, journal_file& file);

// Adds all of `text` to the file: when it returns true, the text is the
// operating system's, so that it stays should the process be killed next.
// False when it could not be written whole.
bool write_journal(journal_file& file, std::string_view text);

// Closes the file, cut to what was written (a file left by a run killed
// before may end in NUL bytes, which no log reading takes for anything).
void close_journal(journal_file& file);

// The names in `folder`, and the removal of one of its files; silent.
std::vector<std::string> journal_names(const std::string& folder);
void remove_journal_file(const std::string& path);

// The whole of a journal's file, or false.
bool read_journal(const std::string& path, std::string& text);

// The journal's folder joined with a file's name.
std::string journal_path(const std::string& folder, std::string_view name);

// The process's id and the current folder's absolute path, UTF-8 (empty
// when it cannot be told).
unsigned long process_id();
std::string current_folder();

} // namespace tagnix::platform
