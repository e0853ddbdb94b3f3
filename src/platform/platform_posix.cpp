// The POSIX command layer. There is no command interpreter here: each command
// is carried out in-process with the effect the interpreter's dir and ren
// have, and no byte of a name is ever given to a shell.
#include <csignal>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

#include "posix.h"

namespace tagnix::platform {

void start() {
  // A standard stream that the program was started without gets a stand-in
  // that behaves as the closed stream would (reading ends at once, writing
  // fails) but holds its number: otherwise the next file opened takes it,
  // and with standard input closed the directory listing would answer the
  // prompts.
  for (int fd = 0; fd <= 2; ++fd)
    if (fcntl(fd, F_GETFD) == -1) open("/dev/null", O_RDONLY);
  // Output that nobody reads any more is a failed write, which ends the run
  // before the next rename, and the exit status stays 0.
  std::signal(SIGPIPE, SIG_IGN);
}

void say(const char* message) {
  std::fflush(stdout);
  std::fputs(message, stderr);
  std::fputc('\n', stderr);
}

void run(const command& c) {
  switch (c.what) {
  case verb::dir_name:
  case verb::dir_patterns:
    dir(c);
    break;
  case verb::ren:
    ren(c);
    break;
  }
}

std::vector<std::string> command_words(int argc, char** argv) { return {argv, argv + argc}; }

} // namespace tagnix::platform
