// The one temporary-folder fixture of the tests, with the file helpers that
// go with it. POSIX only.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <stdlib.h>

#include <gtest/gtest.h>

namespace tagnix::tests {

namespace fs = std::filesystem;

inline std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

inline void write_file(const fs::path& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

// A fresh work folder, and a second folder for what must not show in its
// listings (captured streams, files "elsewhere"); both removed afterwards.
class TempFolder : public ::testing::Test {
protected:
  void SetUp() override {
    work_ = make_temp("tagnix-work-");
    io_ = make_temp("tagnix-io-");
    // The programs' journal of their runs goes with the test, and every run
    // keeps one, as a user's run does.
    setenv("XDG_STATE_HOME", (io_ / "state").c_str(), 1);
    unsetenv("TAGNIX_JOURNAL");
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

  // Files of the work folder, by name relative to it.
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

  // Every entry under the folder with its content, listing files included; a
  // folder shows as "<dir>", a symbolic link as "-> target".
  std::map<std::string, std::string> snapshot() const {
    std::map<std::string, std::string> state;
    for (const auto& e : fs::recursive_directory_iterator(work_)) {
      const std::string n = fs::relative(e.path(), work_).string();
      if (e.is_symlink())
        state[n] = "-> " + fs::read_symlink(e.path()).string();
      else if (e.is_directory())
        state[n] = "<dir>";
      else if (e.is_regular_file())
        state[n] = slurp(e.path());
      else
        state[n] = "<other>";
    }
    return state;
  }

  fs::path work_, io_;
};

} // namespace tagnix::tests
