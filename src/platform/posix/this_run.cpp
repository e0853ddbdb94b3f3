#include "platform/posix/this_run.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/owned.h"

namespace tagnix::platform {

namespace {

std::string text_of(const char* path) {
  std::string text;
  const owned_fd fd(open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
  if (!fd) return text;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fd.get(), buffer, sizeof buffer)) > 0 && text.size() < 65536)
    text.append(buffer, static_cast<std::size_t>(n));
  return text;
}

// When process `pid` started, in clock ticks since the boot (Linux); 0 unknown.
unsigned long long process_start(long long pid) {
  const std::string stat = text_of(("/proc/" + std::to_string(pid) + "/stat").c_str());
  std::size_t at = stat.rfind(')');
  // The 22nd field, the 20th after the name.
  for (int field = 0; at != std::string::npos && field < 20; ++field) at = stat.find(' ', at + 1);
  return at == std::string::npos ? 0 : std::strtoull(stat.c_str() + at + 1, nullptr, 10);
}

} // namespace

std::optional<unsigned long long> running_start(long long pid) {
  if (kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) return std::nullopt;
  return process_start(pid);
}

const lock_holder& this_run() {
  static const lock_holder self = [] {
    lock_holder h;
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) == 0) h.machine = host;
    if (h.machine.empty()) h.machine = "localhost";
    // Another run reads a holder named by printable ASCII alone.
    for (char& c : h.machine)
      if (c <= ' ' || c >= '\x7f') c = '_';
    h.boot = text_of("/proc/sys/kernel/random/boot_id");
    while (!h.boot.empty() && (h.boot.back() == '\n' || h.boot.back() == ' ')) h.boot.pop_back();
    // Where runs share a machine but not a PID namespace (containers), a
    // process id means a different process in each.
    struct stat ns;
    if (stat("/proc/self/ns/pid", &ns) == 0) h.pid_namespace = std::to_string(ns.st_ino);
    h.pid = getpid();
    h.process_start = process_start(h.pid);
    return h;
  }();
  return self;
}

std::string this_run_now() {
  lock_holder self = this_run();
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  char since[32] = {};
  if (gmtime_r(&now, &utc)) std::strftime(since, sizeof since, "%Y%m%dT%H%M%SZ", &utc);
  self.since = since;
  return holder_name(self);
}

} // namespace tagnix::platform
