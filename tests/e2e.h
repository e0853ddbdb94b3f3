// Runs the built program in a fresh folder with scripted input: the harness of
// the end-to-end tests. TAGNIX_E2E_BINARY and TAGNIX_E2E_RUNNER (a wrapper
// such as wine) point it at another build of the program.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace tagnix::e2e {

namespace fs = std::filesystem;

struct outcome {
  std::string out;
  std::string err;
  int status = -1;
};

inline std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

inline void write_file(const fs::path& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

// The words as an argument vector for exec, ended by a null pointer.
inline std::vector<char*> exec_args(std::vector<std::string>& words) {
  std::vector<char*> args;
  for (std::string& w : words) args.push_back(w.data());
  args.push_back(nullptr);
  return args;
}

// How often `part` stands in `text`.
inline std::size_t occurrences(std::string_view text, std::string_view part) {
  std::size_t n = 0;
  for (std::size_t at = 0; (at = text.find(part, at)) != std::string_view::npos; at += part.size()) ++n;
  return n;
}

inline std::string binary() {
  const char* env = std::getenv("TAGNIX_E2E_BINARY");
  return env && *env ? env : TAGNIX_BINARY;
}

// A temporary folder to run in, and a second one for the captured streams, so
// that they never show up in a listing.
class Folder : public ::testing::Test {
protected:
  void SetUp() override {
    work_ = make_temp("tagnix-e2e-");
    io_ = make_temp("tagnix-io-");
  }
  void TearDown() override {
    std::error_code ignored;
    fs::permissions(work_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(work_, ignored);
    fs::remove_all(io_, ignored);
  }

  static fs::path make_temp(const char* prefix) {
    std::string templ = (fs::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string();
    if (!mkdtemp(templ.data())) ADD_FAILURE() << "mkdtemp failed";
    return templ;
  }

  void touch(const std::string& name, const std::string& content = "") { write_file(work_ / name, content); }
  bool exists(const std::string& name) const { return fs::exists(fs::symlink_status(work_ / name)); }
  std::string content(const std::string& name) const { return slurp(work_ / name); }

  // The folder's entries, sorted, without the two listing files.
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(work_)) {
      const std::string n = e.path().filename().string();
      if (n != "tagnix.tmp" && n != "tagnix2.tmp") names.push_back(n);
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  // Runs the program with `args` in the work folder; `input` is its standard
  // input, or none at all (closed) when `closed_stdin` is set.
  outcome run(const std::vector<std::string>& args, const std::string& input = "", bool closed_stdin = false) {
    const fs::path in = io_ / "stdin", out = io_ / "stdout", err = io_ / "stderr";
    write_file(in, input);
    std::vector<std::string> argv;
    if (const char* runner = std::getenv("TAGNIX_E2E_RUNNER"); runner && *runner) argv.push_back(runner);
    argv.push_back(binary());
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> c_argv = exec_args(argv);

    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      if (chdir(work_.c_str()) != 0) _exit(126);
      const int fd_in = open(in.c_str(), O_RDONLY);
      const int fd_out = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int fd_err = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (closed_stdin)
        close(0);
      else
        dup2(fd_in, 0);
      dup2(fd_out, 1);
      dup2(fd_err, 2);
      execvp(c_argv[0], c_argv.data());
      _exit(127);
    }
    outcome result;
    int status = 0;
    waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // The program ends with status 0 whatever happened: anything else is a
    // crash or a sanitizer's report, which fails every test.
    EXPECT_EQ(result.status, 0) << "the program crashed or a sanitizer reported:\n" << slurp(err);
    result.out = slurp(out);
    result.err = slurp(err);
    return result;
  }

  fs::path work_, io_;
};

} // namespace tagnix::e2e
