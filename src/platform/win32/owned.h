// Owners of what the Win32 calls and the C runtime hand out: a handle, a C
// runtime descriptor, a started process, a search and the blocks the system
// allocates, each closed or freed when its owner goes, so that no way out (an
// error, bad_alloc) leaves one behind.
#pragma once

#include "platform/win32/win32.h" // first: <windows.h> before any other Windows header

#include <io.h>
#include <memory>
#include <utility>

namespace tagnix::platform {

// A kernel handle; both null and INVALID_HANDLE_VALUE own nothing (the calls
// give one or the other for a failure).
class owned_handle {
public:
  owned_handle() = default;
  explicit owned_handle(HANDLE h) : h_(h) {}
  owned_handle(owned_handle&& other) noexcept : h_(other.release()) {}
  owned_handle& operator=(owned_handle&& other) noexcept {
    if (this != &other) {
      reset();
      h_ = other.release();
    }
    return *this;
  }
  ~owned_handle() { reset(); }

  HANDLE get() const { return h_; }
  explicit operator bool() const { return h_ != nullptr && h_ != INVALID_HANDLE_VALUE; }
  HANDLE release() { return std::exchange(h_, nullptr); }
  void reset() {
    if (*this) CloseHandle(h_);
    h_ = nullptr;
  }

private:
  HANDLE h_ = nullptr;
};

// A C runtime descriptor (_wsopen_s), whose handle the C runtime closes with it.
class owned_crt_fd {
public:
  owned_crt_fd() = default;
  explicit owned_crt_fd(int fd) : fd_(fd) {}
  owned_crt_fd(owned_crt_fd&& other) noexcept : fd_(other.release()) {}
  owned_crt_fd& operator=(owned_crt_fd&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = other.release();
    }
    return *this;
  }
  ~owned_crt_fd() { reset(); }

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  int release() { return std::exchange(fd_, -1); }
  void reset() {
    if (fd_ >= 0) _close(fd_);
    fd_ = -1;
  }

private:
  int fd_ = -1;
};

// A started process: the handles of it and of its first thread.
struct owned_process {
  owned_handle process, thread;
  owned_process() = default;
  explicit owned_process(const PROCESS_INFORMATION& info) : process(info.hProcess), thread(info.hThread) {}
};

// A search of FindFirstFileW; give it only a handle that is no
// INVALID_HANDLE_VALUE.
struct find_closer {
  void operator()(void* search) const { FindClose(search); }
};
using owned_find = std::unique_ptr<void, find_closer>;

// The environment block of GetEnvironmentStringsW.
struct environment_freer {
  void operator()(wchar_t* block) const { FreeEnvironmentStringsW(block); }
};
using owned_environment = std::unique_ptr<wchar_t, environment_freer>;

// What the system allocated with LocalAlloc for us (CommandLineToArgvW's words).
struct local_freer {
  void operator()(void* block) const { LocalFree(block); }
};
template <typename T> using owned_local = std::unique_ptr<T, local_freer>;

} // namespace tagnix::platform
