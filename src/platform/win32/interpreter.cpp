// Starting the command interpreter for one command and waiting for it: the
// interpreter that COMSPEC names or the system folder's, with our environment
// less DIRCMD.
#include "platform/win32/win32.h" // first: <windows.h> before any other Windows header

#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

#include "platform/messages.h"
#include "platform/platform.h"
#include "platform/utf16.h"
#include "platform/win32/owned.h"

namespace tagnix::platform {

namespace {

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
  if (const owned_environment env{GetEnvironmentStringsW()}) {
    for (const wchar_t* entry = env.get(); *entry; entry += std::wcslen(entry) + 1) {
      const std::wstring_view e = entry;
      if (e.size() >= 7 && CompareStringOrdinal(e.data(), 7, L"DIRCMD=", 7, TRUE) == CSTR_EQUAL) continue;
      block.insert(block.end(), e.begin(), e.end());
      block.push_back(L'\0');
    }
  }
  if (block.empty()) block.push_back(L'\0');
  block.push_back(L'\0');
  return block;
}

// A pipe whose write end the interpreter inherits as its standard error.
struct message_pipe {
  owned_handle read, write;
  message_pipe() {
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    HANDLE r = nullptr, w = nullptr;
    if (!CreatePipe(&r, &w, &inherited, 64 * 1024)) return;
    read = owned_handle(r);
    write = owned_handle(w);
    SetHandleInformation(r, HANDLE_FLAG_INHERIT, 0);
  }
};

// Takes what the pipe holds now, without waiting for more.
void drain(HANDLE pipe, std::string& into) {
  char block[4096];
  for (DWORD ready = 0; PeekNamedPipe(pipe, nullptr, 0, nullptr, &ready, nullptr) && ready > 0;) {
    DWORD n = 0;
    if (!ReadFile(pipe, block, std::min<DWORD>(ready, sizeof block), &n, nullptr) || n == 0) return;
    into.append(block, n);
  }
}

// Hands on what the interpreter said in UTF-16 as UTF-8, its CR LF line
// ends as the line feeds that standard error's text mode writes as CR LF.
void pass_on(std::string_view bytes) {
  std::string text = utf8_of_utf16le(bytes);
  for (std::size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos;) text.erase(at, 1);
  if (!text.empty()) write_error(text);
}

// With `messages`, the interpreter runs with /u: it writes its own messages
// in UTF-16 as well, so they come through that pipe, read while it runs so
// that it never waits on a full one, and go on as UTF-8 once it has ended.
bool start_and_wait(const std::wstring& interpreter, const std::wstring& text, std::vector<wchar_t>& environment,
                    message_pipe* messages) {
  std::wstring line = L"\"" + interpreter + L"\" /d /e:on /v:off " + (messages ? L"/u " : L"") + L"/c " + text;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  if (messages) {
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = messages->write.get();
  }
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(interpreter.c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT,
                      environment.data(), nullptr, &startup, &info))
    return false;
  // Closed on every way out, a bad_alloc of drain's too.
  const owned_process process(info);
  if (messages) {
    std::string said;
    while (WaitForSingleObject(process.process.get(), 20) == WAIT_TIMEOUT) drain(messages->read.get(), said);
    drain(messages->read.get(), said);
    pass_on(said);
  } else {
    WaitForSingleObject(process.process.get(), INFINITE);
  }
  return true;
}

} // namespace

bool interpret(const std::wstring& text, bool utf16) {
  std::vector<wchar_t> environment = interpreter_environment();
  // A path written with forward slashes (C:/windows/system32/cmd.exe) is
  // started as the same file, but the interpreter reads its own command line
  // and would take the /c inside /cmd.exe for its switch: every slash goes as
  // a backslash.
  std::wstring comspec = environment_variable(L"COMSPEC");
  std::replace(comspec.begin(), comspec.end(), L'/', L'\\');
  const bool from_comspec = !comspec.empty() && absolute(comspec);
  message_pipe pipe;
  // Where no pipe can be had, a listing in the narrow code page is read as
  // such.
  message_pipe* messages = utf16 && pipe.read ? &pipe : nullptr;
  // Two starts for every command, the second of the system folder's cmd.exe
  // even when COMSPEC names that very file: a start that failed ran nothing,
  // and under Wine a start now and then fails so (tests/wine_start_failures.md).
  const std::wstring fallback = system_interpreter();
  for (int start = 0; start < 2; ++start) {
    const std::wstring& interpreter = from_comspec && start == 0 ? comspec : fallback;
    if (!interpreter.empty() && start_and_wait(interpreter, text, environment, messages)) return messages != nullptr;
  }
  write_error(std::string(NO_INTERPRETER) + "\n");
  return false;
}

} // namespace tagnix::platform
