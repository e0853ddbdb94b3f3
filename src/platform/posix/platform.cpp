// The POSIX command layer. There is no command interpreter here: each command
// is carried out in-process with the effect the interpreter's dir and ren
// have, and no byte of a name is ever given to a shell.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "platform/posix/posix.h"

namespace tagnix::platform {

namespace {

// Standard output's text not yet written: one buffer of the program's own,
// written with one write(2) at each flush, with none of stdio's work per call.
char pending[16 * 1024];
std::size_t pending_size = 0;
// On a terminal the text goes out a line at a time, as stdio would send it.
bool on_terminal = false;

bool write_whole(const char* text, std::size_t size) {
  while (size > 0) {
    const ssize_t n = write(STDOUT_FILENO, text, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    text += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

} // namespace

void start() {
  // A standard stream that the program was started without gets a stand-in
  // that behaves as the closed stream would (reading ends at once, writing
  // fails) but holds its number: otherwise the next file opened takes it,
  // and with standard input closed the directory listing would answer the
  // prompts.
  for (int fd = 0; fd <= 2; ++fd)
    if (fcntl(fd, F_GETFD) == -1) open("/dev/null", O_RDONLY);
  // Output that nobody reads any more is a failed write, which ends the run
  // before the next rename, and the exit status stays 0. A file grown past
  // `ulimit -f` is a failed write too (EFBIG), told and cleaned up.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  on_terminal = isatty(STDOUT_FILENO) == 1;
  // What a run that ends without a flush printed goes out, as stdio's would.
  std::atexit([] { flush_output(); });
}

bool flush_output() {
  const std::size_t size = pending_size;
  pending_size = 0;
  return write_whole(pending, size);
}

bool write_output(std::string_view text) {
  bool whole = true;
  if (pending_size + text.size() > sizeof pending) whole = flush_output();
  if (text.size() > sizeof pending) return write_whole(text.data(), text.size()) && whole;
  std::memcpy(pending + pending_size, text.data(), text.size());
  pending_size += text.size();
  if (on_terminal && text.find('\n') != std::string_view::npos) return flush_output() && whole;
  return whole;
}

void say(const char* message) {
  flush_output();
  std::fputs(message, stderr);
  std::fputc('\n', stderr);
}

const char* ren_refusal(const command& c) {
  // ren renames inside one folder: a name with a folder part is refused.
  if (c.words.size() != 2) return SYNTAX;
  // A NUL would end the name early: a damaged or crafted log's name would
  // rename another file.
  // Two searches for one byte each: find_first_of searches the set once a byte.
  for (std::string_view word : c.words)
    if (word.empty() || word.find('/') != std::string_view::npos || word.find('\0') != std::string_view::npos)
      return SYNTAX;
  const std::string_view to = c.words[1];
  // The next run would overwrite it.
  if (names_a_listing(to)) return DUPLICATE;
  // No listing line can carry such a name: the file would never be found again.
  if (to.find('\n') != std::string_view::npos || to.ends_with('\r')) return SYNTAX;
  return nullptr;
}

void say_out_of_memory() { say(NO_MEMORY); }

void console_begin() {}
void console_end() {}

bool write_error(std::string_view text) {
  flush_output();
  return std::fwrite(text.data(), 1, text.size(), stderr) == text.size();
}

ren_outcome run_ren(const command& c, folder& here) {
  if (const char* refusal = ren_refusal(c)) {
    say(refusal);
    return {ren_result::failed, refusal};
  }
  return ren(c, state_of(here));
}

std::size_t read_input(char* to, std::size_t size) {
  for (;;) {
    const ssize_t n = read(STDIN_FILENO, to, size);
    if (n < 0 && errno == EINTR) continue;
    return n > 0 ? static_cast<std::size_t>(n) : 0;
  }
}

bool input_ready() {
  pollfd in{STDIN_FILENO, POLLIN, 0};
  int n;
  while ((n = poll(&in, 1, 0)) < 0 && errno == EINTR) {
  }
  return n > 0 && (in.revents & (POLLIN | POLLHUP)) != 0;
}

std::vector<std::string> command_words(int argc, char** argv) { return {argv, argv + argc}; }

} // namespace tagnix::platform
