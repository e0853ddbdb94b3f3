// The Windows command layer: every command goes through the command
// interpreter, as cmd /d /e:on /v:off /c TEXT with the text that
// interpreter_text renders. Names are UTF-8 inside the program and UTF-16 at
// every Windows call; nothing is converted through a narrow code page.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <cwchar>
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <string>
#include <vector>

#include "messages.h"
#include "platform.h"

// The words of the command line arrive as typed: a pattern such as *.avi is
// multiple file mode's to give to dir.
extern "C" {
int _dowildcard = 0;
}

namespace tagnix::platform {

namespace {

// Empty when `s` is not UTF-8: no lossy conversion ever reaches a call.
std::wstring wide(std::string_view s) {
  if (s.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, s.data(), static_cast<int>(s.size()), nullptr, 0);
  if (n <= 0) return {};
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, s.data(), static_cast<int>(s.size()), out.data(), n);
  return out;
}

// A lone surrogate becomes U+FFFD, which no command accepts.
std::string narrow(std::wstring_view s) {
  if (s.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), out.data(), n, nullptr, nullptr);
  return out;
}

void say(const char* message) {
  std::fputs(message, stderr);
  std::fputc('\n', stderr);
}

std::wstring environment_variable(const wchar_t* name) {
  std::wstring value(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
    if (n == 0) return {};
    if (n < value.size()) {
      value.resize(n);
      return value;
    }
    value.resize(n);
  }
}

// A relative path would be looked for in the current folder first: the one
// that holds the user's downloads.
bool absolute(std::wstring_view path) {
  if (path.size() >= 3 && path[1] == L':' && (path[2] == L'\\' || path[2] == L'/')) return true;
  return path.size() >= 2 && path[0] == L'\\' && path[1] == L'\\';
}

std::wstring system_interpreter() {
  wchar_t dir[MAX_PATH];
  const UINT n = GetSystemDirectoryW(dir, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return {};
  return std::wstring(dir, n) + L"\\cmd.exe";
}

// Our environment without DIRCMD: its preset switches (/l, /s, /o-n) would
// change every listing.
std::vector<wchar_t> interpreter_environment() {
  std::vector<wchar_t> block;
  if (wchar_t* env = GetEnvironmentStringsW()) {
    for (const wchar_t* entry = env; *entry; entry += std::wcslen(entry) + 1) {
      const std::wstring_view e = entry;
      if (e.size() >= 7 && CompareStringOrdinal(e.data(), 7, L"DIRCMD=", 7, TRUE) == CSTR_EQUAL) continue;
      block.insert(block.end(), e.begin(), e.end());
      block.push_back(L'\0');
    }
    FreeEnvironmentStringsW(env);
  }
  if (block.empty()) block.push_back(L'\0');
  block.push_back(L'\0');
  return block;
}

bool start_and_wait(const std::wstring& interpreter, const std::wstring& text, std::vector<wchar_t>& environment) {
  std::wstring line = L"\"" + interpreter + L"\" /d /e:on /v:off /c " + text;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(interpreter.c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT,
                      environment.data(), nullptr, &startup, &process))
    return false;
  WaitForSingleObject(process.hProcess, INFINITE);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

void interpret(const std::wstring& text) {
  std::vector<wchar_t> environment = interpreter_environment();
  const std::wstring comspec = environment_variable(L"COMSPEC");
  const bool from_comspec = !comspec.empty() && absolute(comspec);
  // Two starts for every command, the second of the system folder's cmd.exe
  // even when COMSPEC names that very file: a start that failed ran nothing,
  // and under Wine one start in 6,000 to 10,000 fails so (tests/wine_start_failures.md).
  const std::wstring fallback = system_interpreter();
  for (int start = 0; start < 2; ++start) {
    const std::wstring& interpreter = from_comspec && start == 0 ? comspec : fallback;
    if (!interpreter.empty() && start_and_wait(interpreter, text, environment)) return;
  }
  say(NO_INTERPRETER);
}

// What a dir of a word that no file can bear leaves: an empty listing.
void write_empty_listing(std::string_view listing) {
  const HANDLE file = CreateFileW(wide(listing).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  say(FILE_NOT_FOUND);
}

UINT saved_output_cp = 0;

BOOL WINAPI restore_on_break(DWORD) {
  console_end();
  return FALSE;
}

// Whether this run's interpreter can write the listing: not while another run
// goes through it (its reader shares no write), nor when it is read-only.
bool writable(const std::wstring& path) {
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
  CloseHandle(file);
  return true;
}

// Reads the listing that the interpreter wrote, once and whole, sharing no
// write. Binary: the reader takes CR LF as one line break itself, and a
// text-mode read would end the listing at a ^Z byte. The file stays open
// where `hold` is given, in it.
bool read_whole(listing_reader& reader, const std::wstring& path, int* hold) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES ||
      (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0)
    return false;
  int fd = -1;
  if (_wsopen_s(&fd, path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT, _SH_DENYWR, 0) != 0) return false;
  char block[16 * 1024];
  for (int n; (n = _read(fd, block, sizeof block)) > 0;) reader.bytes.append(block, static_cast<std::size_t>(n));
  if (hold)
    *hold = fd;
  else
    _close(fd);
  return true;
}

bool dir_into(const command& c, const char* name, listing_reader& reader, int* hold) {
  std::fflush(stdout);
  reader.bytes.clear();
  reader.at = 0;
  const std::wstring path = wide(name);
  const bool written = writable(path);
  const std::optional<std::string> text = interpreter_text(c);
  if (text)
    interpret(wide(*text));
  else
    write_empty_listing(c.listing);
  return written && read_whole(reader, path, hold);
}

} // namespace

// The interpreter writes each listing by its name: the lookup listing has no
// state of its own here.
struct lookup_state {};

// The directory listing, open sharing no write until the run has gone
// through it: another run's interpreter cannot overwrite it meanwhile.
struct directory_state {
  int fd = -1;
};

void state_deleter::operator()(lookup_state* state) const { delete state; }

void state_deleter::operator()(directory_state* state) const {
  if (state->fd >= 0) _close(state->fd);
  delete state;
}

bool run_dir(const command& c, lookup_listing& listing) { return dir_into(c, listing.name, listing.reader, nullptr); }

bool run_dir(const command& c, directory_listing& listing) {
  if (!listing.os) listing.os.reset(new directory_state);
  close_listing(listing);
  return dir_into(c, listing.name, listing.reader, &listing.os->fd);
}

const char* ren_refusal(const command& c) {
  // The next run would overwrite it.
  if (c.words.size() == 2 && names_a_listing(c.words[1])) return DUPLICATE;
  return interpreter_text(c) ? nullptr : SYNTAX;
}

void run_ren(const command& c, lookup_listing&) { run_ren(c); }

void run_ren(const command& c) {
  std::fflush(stdout);
  if (const char* refusal = ren_refusal(c)) {
    say(refusal);
    return;
  }
  interpret(wide(*interpreter_text(c)));
}

void say_out_of_memory() {
  std::fflush(stdout);
  std::fputs(NO_MEMORY, stderr);
  std::fputc('\n', stderr);
}

void flush_listing(lookup_listing&) {}

void close_listing(lookup_listing&) {}

void close_listing(directory_listing& listing) {
  if (!listing.os || listing.os->fd < 0) return;
  _close(listing.os->fd);
  listing.os->fd = -1;
}

std::size_t read_input(char* to, std::size_t size) {
  const int n = _read(0, to, static_cast<unsigned>(size));
  return n > 0 ? static_cast<std::size_t>(n) : 0;
}

void start() {}

std::vector<std::string> command_words(int argc, char** argv) {
  int n = 0;
  wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &n);
  if (!words) return {argv, argv + argc};
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) out.push_back(narrow(words[i]));
  LocalFree(words);
  return out;
}

void console_begin() {
  const UINT current = GetConsoleOutputCP();
  if (current != 0 && current != CP_UTF8 && SetConsoleOutputCP(CP_UTF8)) {
    saved_output_cp = current;
    SetConsoleCtrlHandler(restore_on_break, TRUE);
  }
}

void console_end() {
  if (saved_output_cp != 0) SetConsoleOutputCP(saved_output_cp);
  saved_output_cp = 0;
}

} // namespace tagnix::platform
