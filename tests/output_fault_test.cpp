// Standard output that fills up in the middle of a run: every rename that
// happens has its ren line whole in the output, and none happens after it
// failed.
#include "e2e.h"

#ifdef __linux__
#include <sys/mount.h>

namespace tagnix::e2e {
namespace {

// The log on a file system of one page, which fills in the middle of the run.
class FullLog : public Folder {
protected:
  void SetUp() override {
    Folder::SetUp();
    if (foreign_platform()) GTEST_SKIP() << "the POSIX build's standard output";
    disk_ = io_ / "disk";
    fs::create_directory(disk_);
    if (geteuid() != 0 || mount("tagnix-log", disk_.c_str(), "tmpfs", 0, "size=4k") != 0)
      GTEST_SKIP() << "a small file system to fill needs root";
    mounted_ = true;
  }
  void TearDown() override {
    if (mounted_) umount2(disk_.c_str(), MNT_DETACH);
    Folder::TearDown();
  }
  fs::path disk_;
  bool mounted_ = false;
};

// A folder of 111 names, of which the first and the last in listing order
// need renaming. One name grows two bytes each time, so that the log fills at
// every place around the last file's ren line, inside it too.
TEST_F(FullLog, NoRenameAfterTheOutputFailedAndEveryRenameIsInTheLog) {
  const std::string first = "000 first [ABCD1234].mkv", last = "zzz last [ABCD1234].mkv";
  const fs::path log = disk_ / "tagnix.log";
  std::string answers;
  for (int i = 0; i < 200; ++i) answers += "y\n";
  int filled = 0, last_kept = 0;
  for (std::size_t pad = 0; pad <= 128; pad += 2) {
    SCOPED_TRACE("the name padded by " + std::to_string(pad));
    touch(first);
    touch(last);
    for (int i = 0; i < 109; ++i) touch(std::to_string(100 + i) + std::string(i == 50 ? pad : 0, '_') + ".mkv");
    const outcome r = run({"*.mkv"}, answers, {.stdout_file = log.c_str()});
    const std::string written = slurp(log);
    for (const auto& [name, proposed] : {std::pair{first, "000 first.mkv"}, std::pair{last, "zzz last.mkv"}}) {
      SCOPED_TRACE(testing::PrintToString(std::string(name)));
      EXPECT_EQ(exists(proposed), written.find(ren(name, proposed)) != std::string::npos) << pad << " " << name;
    }
    if (written.size() < 4096) {
      EXPECT_EQ(r.err, "") << pad;
    } else {
      EXPECT_EQ(r.err, "Standard output could not be written: No space left on device; nothing more is renamed.\n")
          << pad;
      ++filled;
    }
    if (exists(last)) ++last_kept;
    for (const std::string& entry : entries()) fs::remove(work_ / entry);
    fs::remove(log);
  }
  // The sweep reaches both sides of the last file's ren line.
  EXPECT_GT(filled, 0);
  EXPECT_GT(last_kept, 0);
  EXPECT_LT(last_kept, 65);
}

} // namespace
} // namespace tagnix::e2e
#endif // a Linux tmpfs
