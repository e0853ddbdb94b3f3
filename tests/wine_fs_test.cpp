// tagnix.exe under Wine in a folder of the test file system (testfs/), which
// fails what a disk or a network share can fail.
#include "testfs/testfs.h"
#include "wine.h"

namespace tagnix::e2e {
namespace {

class WineOnTestFs : public Wine {
protected:
  void SetUp() override {
    Wine::SetUp();
    if (IsSkipped()) return;
    TAGNIX_REQUIRE_FUSE();
    backing_ = make_temp("tagnix-backing-");
  }
  void TearDown() override {
    testfs::stop(fs_);
    std::error_code ignored;
    if (!backing_.empty()) fs::remove_all(backing_, ignored);
    Wine::TearDown();
  }

  testfs::instance fs_;
  fs::path backing_;
};

// A directory listing that the interpreter wrote but that cannot be read is
// told, as the POSIX build tells it, and none of its names is reviewed.
TEST_F(WineOnTestFs, TellsADirectoryListingThatCannotBeRead) {
  write_file(backing_ / "[G] a.mkv", "a");
  testfs::start(fs_, backing_, work_, {"--eio-on-read=tagnix2"});
  const outcome r = run({"*.mkv"}, "y\n");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Access is denied.\r\n");
  EXPECT_EQ(entries(), std::vector<std::string>{"[G] a.mkv"});
}

} // namespace
} // namespace tagnix::e2e
