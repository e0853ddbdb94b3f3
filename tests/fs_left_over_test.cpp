// What a run of this machine that was ended left in a folder, and what
// anyone left there long ago: the next run takes it away, and leaves what
// a live run, or another machine lately, left.
#include <chrono>
#include <optional>

#include "platform/lock_holder.h"
#include "testfs/lock_in_the_way.h"
#include "testfs/volumes.h"

namespace tagnix::e2e {
namespace {

// What a run of this machine ended by SIGKILL left (its own folder, a lock
// it took away, a trial folder, each naming it by what is in it or, empty,
// by its own name) is taken away by the next run that takes the lock, and so
// is an empty one, or a trial folder, that has stayed a day; what a live
// process or another machine left lately stays.
TEST_F(LockInTheWay, WhatAGoneRunLeftIsTakenAway) {
  ASSERT_NO_FATAL_FAILURE(mount(testfs::options_of("Neither")));
  touch("[G] a [x264].mkv", "A");
  const platform::lock_holder left = gone_here();
  platform::lock_holder elsewhere = left;
  elsewhere.machine = "elsewhere";
  platform::lock_holder live = left;
  live.pid = getpid();
  const std::string gone = ".tagnix-" + std::to_string(left.pid) + "-0";
  const std::string by_gone = gone + platform::own_name_mark(left),
                    by_live = ".tagnix-" + std::to_string(live.pid) + "-0" + platform::own_name_mark(live),
                    by_elsewhere = ".tagnix-5-0" + platform::own_name_mark(elsewhere);
  const std::optional<platform::lock_holder> empty;
  const struct {
    std::string name;
    std::optional<platform::lock_holder> holder; // none: an empty folder
    bool aged;                                   // a day old and more
    bool stays;
  } planted[] = {
      {gone + ".lock", left, false, false},
      {gone + ".gone", left, false, false},
      {gone + ".try.", left, false, false},
      {gone + ".try ", left, false, false},
      {".tagnix-1-0.lock", elsewhere, false, true},
      {".tagnix-2-0.try.", elsewhere, false, true},
      {".tagnix-2-1.try.", elsewhere, true, false},
      {".tagnix-3-0.lock", live, false, true},
      {".tagnix-3-1.lock", live, true, true},
      // Empty: an earlier version's trial folder, a folder named by a run
      // that is gone, by a live one, by another machine's.
      {".tagnix-6-0.try.", empty, false, true},
      {".tagnix-6-1.try ", empty, true, false},
      {by_gone + ".try.", empty, false, false},
      {by_gone + ".lock", empty, false, false},
      {by_gone + ".gone", empty, false, false},
      {by_live + ".try.", empty, false, true},
      {by_live + ".lock", empty, false, true},
      {by_elsewhere + ".try.", empty, false, true},
      {by_elsewhere + ".lock", empty, true, false},
  };
  for (const auto& p : planted) {
    fs::create_directories(backing_ / p.name);
    if (p.holder) fs::create_directory(backing_ / p.name / platform::holder_name(*p.holder));
    if (p.aged) fs::last_write_time(backing_ / p.name, fs::file_time_type::clock::now() - std::chrono::hours(25));
  }
  const outcome r = run({"*.mkv"}, "y\n");
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(exists("a [G].mkv"));
  for (const auto& p : planted) EXPECT_EQ(fs::exists(backing_ / p.name), p.stays) << p.name;
}

} // namespace
} // namespace tagnix::e2e
