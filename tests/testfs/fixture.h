// The fixture of the file-system tests: a work folder on the test file
// system, mounted by the test with the options it needs.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "e2e.h"
#include "platform/platform.h"
#include "testfs/testfs.h"

namespace tagnix::e2e {

// A folder on the test file system: the program runs in the mount, and the
// test sees the backing folder as well.
class OnTestFs : public Folder {
protected:
  void SetUp() override {
    Folder::SetUp();
    TAGNIX_REQUIRE_FUSE();
    backing_ = make_temp("tagnix-backing-");
  }
  void TearDown() override {
    testfs::stop(fs_);
    std::error_code ignored;
    fs::remove_all(backing_, ignored);
    Folder::TearDown();
  }
  void mount(const std::vector<std::string>& options) { testfs::start(fs_, backing_, work_, options); }

  // Every entry with its content, listing files left out.
  std::map<std::string, std::string> files() const {
    std::map<std::string, std::string> state;
    for (const std::string& n : entries()) state[n] = content(n);
    return state;
  }

  // The program's ren of `from` to `to` in the current folder.
  static void ren(std::string_view from, std::string_view to) {
    const std::string_view words[] = {from, to};
    platform::folder here;
    platform::run_ren({platform::verb::ren, words, {}}, here);
  }

  // The ren in the mount, as the program would run it; what it says.
  std::string ren_here(std::string_view from, std::string_view to) {
    const fs::path back = fs::current_path();
    fs::current_path(work_);
    testing::internal::CaptureStderr();
    ren(from, to);
    const std::string said = testing::internal::GetCapturedStderr();
    fs::current_path(back);
    return said;
  }

  testfs::instance fs_;
  fs::path backing_;
};

} // namespace tagnix::e2e
