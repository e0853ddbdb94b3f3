// The console on Windows: its output code page while the program runs, and
// the program's own text (UTF-8) written to it and read from it as UTF-16,
// so that every name shows as it is. Redirected streams keep their bytes.
#include "platform/win32/win32.h" // first: <windows.h> before any other Windows header

#include <algorithm>
#include <cstdio>
#include <io.h>
#include <optional>
#include <string>

#include "platform/platform.h"

namespace tagnix::platform {

namespace {

UINT saved_output_cp = 0;

BOOL WINAPI restore_on_break(DWORD) {
  console_end();
  return FALSE;
}

// The console behind a C stream, or nullptr where the stream is a file or a
// pipe.
HANDLE find_console(std::FILE* stream) {
  const intptr_t os = _get_osfhandle(_fileno(stream));
  const HANDLE handle = os == -1 ? INVALID_HANDLE_VALUE : reinterpret_cast<HANDLE>(os);
  DWORD mode = 0;
  return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) ? handle : nullptr;
}

// Looked up once: the standard streams stay what they are for the run, and
// every line would otherwise ask again.
HANDLE console_of(std::FILE* stream) {
  static const HANDLE in = find_console(stdin), out = find_console(stdout), err = find_console(stderr);
  return stream == stdin ? in : stream == stdout ? out : stream == stderr ? err : find_console(stream);
}

// Line feeds become CR LF, as the C runtime's text mode writes them; bytes
// that are no UTF-8 show as U+FFFD.
bool write_console(HANDLE console, std::string_view text) {
  std::wstring shown;
  shown.reserve(text.size() + 8);
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    const std::string_view part = text.substr(at, end - at);
    if (!part.empty()) {
      const int n = MultiByteToWideChar(CP_UTF8, 0, part.data(), static_cast<int>(part.size()), nullptr, 0);
      const std::size_t old = shown.size();
      shown.resize(old + static_cast<std::size_t>(n));
      MultiByteToWideChar(CP_UTF8, 0, part.data(), static_cast<int>(part.size()), shown.data() + old, n);
    }
    if (end < text.size()) shown.append(L"\r\n");
    at = end + 1;
  }
  for (std::size_t at = 0; at < shown.size();) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(shown.size() - at, 8192));
    DWORD written = 0;
    if (!WriteConsoleW(console, shown.data() + at, chunk, &written, nullptr) || written == 0) return false;
    at += written;
  }
  return true;
}

bool write_stream(std::FILE* stream, std::string_view text) {
  if (const HANDLE console = console_of(stream)) {
    // What the C runtime holds of this stream goes first.
    if (std::fflush(stream) != 0) return false;
    return write_console(console, text);
  }
  // The C runtime fully buffers a standard error that is no console: a
  // message would come out when the program ends, after later lines of
  // standard output, and a log kept with 2>&1 would show a refusal after a
  // later file's rename. Flushed, each message reaches it where it happens,
  // in one piece.
  const bool whole = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
  return stream == stderr ? std::fflush(stream) == 0 && whole : whole;
}

// What ReadConsoleW gave, as UTF-8, not yet handed on.
std::string typed;

} // namespace

bool write_output(std::string_view text) { return write_stream(stdout, text); }

bool flush_output() { return std::fflush(stdout) == 0; }

bool write_error(std::string_view text) {
  // The messages come in the order in which they happen.
  std::fflush(stdout);
  return write_stream(stderr, text);
}

namespace {

// Standard input from a file on disk, which several runs may share (a batch
// fed from one file of answers: `(tagnix a & tagnix b) < answers.txt`): each
// read takes one line and puts the file's position back after it, so that
// what this run does not read is the next run's. As the C runtime's text mode
// reads it, input ends at a ^Z. Nothing where standard input is no such file.
std::optional<std::size_t> read_line_of_file(char* to, std::size_t size) {
  static const HANDLE file = [] {
    const intptr_t os = _get_osfhandle(0);
    const HANDLE h = os == -1 ? INVALID_HANDLE_VALUE : reinterpret_cast<HANDLE>(os);
    return h != INVALID_HANDLE_VALUE && GetFileType(h) == FILE_TYPE_DISK ? h : INVALID_HANDLE_VALUE;
  }();
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  DWORD n = 0;
  if (!ReadFile(file, to, static_cast<DWORD>(std::min<std::size_t>(size, 1 << 20)), &n, nullptr) || n == 0) return 0;
  const std::string_view got(to, n);
  std::size_t keep = std::min(got.find('\n'), got.size() - 1) + 1;
  const std::size_t end = got.find('\x1a');
  if (end < keep) keep = end;
  LARGE_INTEGER back;
  back.QuadPart = -static_cast<LONGLONG>(n - keep);
  if (keep < n && !SetFilePointerEx(file, back, nullptr, FILE_CURRENT)) return n;
  return keep;
}

} // namespace

// Every read counts as a wait.
bool input_ready() { return false; }

// A console's typing is read as characters: a narrow read goes through the
// console's input code page, and under code page 65001 ends at the first
// character outside ASCII. Ctrl+Z at the start of a line ends the input, as
// it does for a narrow read.
std::size_t read_input(char* to, std::size_t size) {
  if (const HANDLE console = console_of(stdin); console && typed.empty()) {
    wchar_t line[1024];
    DWORD n = 0;
    if (!ReadConsoleW(console, line, static_cast<DWORD>(std::size(line)), &n, nullptr) || n == 0) return 0;
    if (line[0] == L'\x1a') return 0;
    typed = narrow(std::wstring_view(line, n));
    if (typed.empty()) return 0;
  }
  if (!typed.empty()) {
    const std::size_t n = std::min(size, typed.size());
    typed.copy(to, n);
    typed.erase(0, n);
    return n;
  }
  if (const std::optional<std::size_t> n = read_line_of_file(to, size)) return *n;
  const int n = _read(0, to, static_cast<unsigned>(size));
  return n > 0 ? static_cast<std::size_t>(n) : 0;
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

// Asked once, after console_begin has set what it can.
bool listings_in_utf16() {
  static const bool utf16 = GetConsoleOutputCP() != CP_UTF8;
  return utf16;
}

} // namespace tagnix::platform
