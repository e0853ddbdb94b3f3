// The end-to-end harness: a fresh folder per test (temp_folder.h) and one way
// to run the built program in it. The expected texts are in e2e_texts.h.
//
//   TEST_F(Folder, RenamesOnY) {
//     touch("[G] a.mkv");
//     EXPECT_EQ(run({"[G] a.mkv"}, "y\n").out, renamed("[G] a.mkv", "a [G].mkv"));
//   }
//
// run() takes the program's words, all of its standard input, and options
// (run_options): standard input closed, standard output to a file or to a
// pipe nobody reads, a callback at each prompt. The program's standard output
// comes back from a pipe, its standard error from a file. Every run must end
// within the time limit with status 0 (tagnix's only one) or the status that
// run_options gives: anything else fails the test.
//
// The program is TAGNIX_BINARY, or the environment's TAGNIX_E2E_BINARY, run
// through TAGNIX_E2E_RUNNER (a wrapper such as wine) when that is set; a run
// may name another binary, runner or folder for its standard error in its
// run_options. TAGNIX_E2E_POSIX_RUNNER=1 says that the runner emulates a
// processor for a POSIX build (qemu), whose POSIX faults are then tested too
// (foreign_platform() is false). From TempFolder come work_ and io_, touch(),
// exists(), content(), entries() and snapshot().
#pragma once

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "e2e_texts.h"
#include "temp_folder.h"

namespace tagnix::e2e {

namespace fs = std::filesystem;
using tests::slurp;
using tests::write_file;

struct outcome {
  std::string out; // standard output (empty when it went to a file other than a regular one)
  std::string err; // standard error
  int status = -1; // the exit status, or -1 after a signal
};

// What a test does when the program has shown a prompt.
struct reply {
  std::string answer;   // sent to standard input
  bool hang_up = false; // then stop reading standard output, as `| head` would
};

struct run_options {
  bool closed_stdin = false;              // start the program without a standard input
  const char* stdout_file = {};           // standard output to this file, e.g. "/dev/full"
  bool closed_stdout = false;             // standard output a pipe whose reader has gone
  bool ignore_sigpipe = false;            // the SIGPIPE disposition the program inherits
  int seconds = 60;                       // the run is killed after this and fails the test
  int status = 0;                         // the exit status the run must end with
  std::string binary = {};                // the program to run; empty: binary_
  std::optional<std::string> runner = {}; // the wrapper to run it through, "" for none; unset: runner_
  fs::path err_folder = {};               // where its standard error is captured; empty: io_
  // Called with the output so far each time it ends with a new PROMPT; the
  // input is then kept open for the answers until the output ends.
  std::function<reply(const std::string& out)> at_prompt = {};
};

// How often `part` stands in `text`, not overlapping.
inline std::size_t occurrences(std::string_view text, std::string_view part) {
  std::size_t n = 0;
  for (std::size_t at = 0; (at = text.find(part, at)) != std::string_view::npos; at += part.size()) ++n;
  return n;
}

// The fixture of the end-to-end tests: a TempFolder and the program to run
// in it.
class Folder : public tests::TempFolder {
protected:
  void SetUp() override {
    TempFolder::SetUp();
    const char* binary = std::getenv("TAGNIX_E2E_BINARY");
    binary_ = binary && *binary ? binary : TAGNIX_BINARY;
    const char* runner = std::getenv("TAGNIX_E2E_RUNNER");
    runner_ = runner ? runner : "";
    const char* posix = std::getenv("TAGNIX_E2E_POSIX_RUNNER");
    posix_runner_ = posix && std::string_view(posix) == "1";
  }

  // Whether the program is another platform's build, run through a runner.
  bool foreign_platform() const { return !runner_.empty() && !posix_runner_; }

  // Runs the program with `args` in the work folder; `input` is all it reads
  // unless options.at_prompt adds answers.
  outcome run(const std::vector<std::string>& args, const std::string& input = "", const run_options& options = {});

  // Runs `binary` with `args`, through the runner if there is one, from
  // `/bin/sh -c script`, in which "$0" "$@" stand for that command.
  outcome run_shell(const std::string& script, const std::string& binary, const std::vector<std::string>& args,
                    const std::string& input = "", run_options options = {}) {
    std::vector<std::string> words = {"-c", script};
    if (!runner_.empty()) words.push_back(runner_);
    words.push_back(binary);
    words.insert(words.end(), args.begin(), args.end());
    options.binary = "/bin/sh";
    options.runner = "";
    return run(words, input, options);
  }

  std::string binary_, runner_;
  bool posix_runner_ = false;
};

inline outcome Folder::run(const std::vector<std::string>& args, const std::string& input, const run_options& options) {
  // A write to a program that has ended must not end the test.
  std::signal(SIGPIPE, SIG_IGN);
  std::vector<std::string> words;
  const std::string& runner = options.runner ? *options.runner : runner_;
  if (!runner.empty()) words.push_back(runner);
  words.push_back(options.binary.empty() ? binary_ : options.binary);
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  int to_child[2] = {-1, -1}, from_child[2] = {-1, -1};
  if ((!options.closed_stdin && pipe(to_child) != 0) || (!options.stdout_file && pipe(from_child) != 0))
    ADD_FAILURE() << "pipe failed";
  const fs::path err = (options.err_folder.empty() ? io_ : options.err_folder) / "stderr";
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(work_.c_str()) != 0) _exit(126);
    std::signal(SIGPIPE, options.ignore_sigpipe ? SIG_IGN : SIG_DFL);
    if (options.closed_stdin)
      close(0);
    else
      dup2(to_child[0], 0);
    dup2(options.stdout_file ? open(options.stdout_file, O_WRONLY | O_CREAT | O_TRUNC, 0644) : from_child[1], 1);
    dup2(open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
    for (int fd : {to_child[0], to_child[1], from_child[0], from_child[1]})
      if (fd > 2) close(fd);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  for (int fd : {to_child[0], from_child[1]})
    if (fd >= 0) close(fd);
  int in = to_child[1], out = from_child[0];
  auto close_fd = [](int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
  };
  if (options.closed_stdout) close_fd(out);
  if (in >= 0) fcntl(in, F_SETFL, O_NONBLOCK);

  // Input goes as the program takes it and output is read as it comes, so
  // that neither pipe can fill up and stall the run.
  outcome result;
  std::string pending = input;
  if (pending.empty() && !options.at_prompt) close_fd(in);
  std::size_t prompts = 0, answered = 0, searched = 0;
  int status = 0;
  bool ended = false, hung = false;
  for (int waited = 0;;) {
    if (!ended && waitpid(pid, &status, WNOHANG) == pid) ended = true;
    pollfd fds[2] = {{out, POLLIN, 0}, {pending.empty() ? -1 : in, POLLOUT, 0}};
    // Once the program has ended, what is left in the pipe is read without
    // waiting: a process it started may still hold the pipe open.
    if ((ended && out < 0) || (fds[0].fd < 0 && fds[1].fd < 0 && ended)) break;
    const int ready = poll(fds, 2, ended ? 0 : 100);
    if (ready == 0) {
      if (ended) break;
      if (++waited > options.seconds * 10) {
        hung = true;
        break;
      }
      continue;
    }
    if (fds[1].revents) {
      const ssize_t n = write(in, pending.data(), pending.size());
      if (n < 0 && errno != EAGAIN && errno != EINTR) {
        pending.clear(); // the program has stopped reading: so be it
        close_fd(in);
      } else if (n > 0) {
        pending.erase(0, static_cast<std::size_t>(n));
      }
      if (pending.empty() && !options.at_prompt) close_fd(in);
    }
    if (fds[0].revents) {
      char buffer[4096];
      const ssize_t n = read(out, buffer, sizeof buffer);
      if (n <= 0) {
        close_fd(out);
        continue;
      }
      result.out.append(buffer, static_cast<std::size_t>(n));
      if (!options.at_prompt) continue;
      for (std::size_t at; (at = result.out.find(PROMPT, searched)) != std::string::npos; searched = at + PROMPT.size())
        ++prompts;
      searched = std::max(searched, result.out.size() - std::min(result.out.size(), PROMPT.size() - 1));
      if (prompts > answered && result.out.ends_with(PROMPT)) {
        answered = prompts;
        const reply r = options.at_prompt(result.out);
        if (r.hang_up) close_fd(out);
        if (in >= 0) pending += r.answer;
      }
    }
  }
  close_fd(in);
  close_fd(out);
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  EXPECT_FALSE(hung) << "the program ran longer than " << options.seconds << " s";
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.err = slurp(err);
  if (options.stdout_file && fs::is_regular_file(options.stdout_file)) result.out = slurp(options.stdout_file);
  // tagnix ends with status 0 whatever happened: anything else is a crash or
  // a sanitizer's report.
  EXPECT_EQ(result.status, options.status) << "the program crashed or a sanitizer reported:\n" << result.err;
  return result;
}

} // namespace tagnix::e2e
