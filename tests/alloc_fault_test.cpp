// Running out of memory at any allocation of a listing: whatever the listing
// opened (the folder, its new file, the file it spills to) is closed, its new
// file is gone, and the signals it held are released.
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include <signal.h>

#include <gtest/gtest.h>

#include "platform/platform.h"
#include "temp_folder.h"

namespace {
// The allocation that fails: counted down while armed, and none when negative.
std::atomic<long> allocations_left{-1};
std::atomic<long> allocations{0};
} // namespace

void* operator new(std::size_t size) {
  ++allocations;
  if (allocations_left >= 0 && allocations_left-- == 0) throw std::bad_alloc();
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
// GCC takes the free of what this operator new got from malloc for a
// mismatched pair where it inlines both (the arm64 release build).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace tagnix::platform {
namespace {

namespace fs = std::filesystem;

std::size_t open_descriptors() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

bool signals_held_back() {
  sigset_t now;
  sigprocmask(SIG_BLOCK, nullptr, &now);
  return sigismember(&now, SIGTERM) == 1;
}

class OutOfMemory : public tests::TempFolder {
protected:
  void SetUp() override {
    saved_ = fs::current_path();
    TempFolder::SetUp();
    fs::current_path(work_);
  }
  void TearDown() override {
    allocations_left = -1;
    fs::current_path(saved_);
    TempFolder::TearDown();
  }
  fs::path saved_;
};

// A listing held in memory, and one long enough to be spilled, sorted in
// runs and read back from its file; each fails at allocations spread over
// all that its run makes.
TEST_F(OutOfMemory, AListingLeavesNothingOpenOrBehind) {
  for (const int files : {300, 4000}) {
    SCOPED_TRACE(std::to_string(files) + " files");
    for (int i = 0; i < files; ++i)
      tests::write_file(work_ / ("[G] video " + std::to_string(10000 + i) + " of a long series.mkv"), "");
    const std::string_view words[] = {"*.mkv"};
    const auto list = [&] {
      directory_listing listing;
      std::string line;
      try {
        folder here;
        if (run_dir({verb::dir_patterns, words, DIRECTORY_LISTING}, listing, here))
          while (read_listing_line(listing, line)) {
          }
      } catch (const std::bad_alloc&) {
      }
      allocations_left = -1;
      close_listing(listing);
    };
    const std::size_t descriptors = open_descriptors();
    allocations = 0;
    list();
    const long total = allocations;
    ASSERT_GT(total, 0);
    int failed = 0;
    for (long at = 0; at < total; at += 1 + total / 150) {
      allocations_left = at;
      list();
      if (allocations_left < 0) ++failed;
      EXPECT_EQ(open_descriptors(), descriptors) << files << " files, allocation " << at;
      EXPECT_FALSE(signals_held_back()) << files << " files, allocation " << at;
      for (const auto& e : fs::directory_iterator(work_))
        EXPECT_FALSE(e.path().filename().string().starts_with(".tagnix")) << e.path() << ", allocation " << at;
    }
    EXPECT_GT(failed, 0);
    for (const auto& e : fs::directory_iterator(work_)) fs::remove(e.path());
  }
}

} // namespace
} // namespace tagnix::platform
