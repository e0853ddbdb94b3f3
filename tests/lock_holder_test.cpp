// The lock folder's holder: the name that names it read back, names that name
// no holder, and when a lock left behind may be taken over.
#include <optional>

#include <gtest/gtest.h>

#include "platform/lock_holder.h"

namespace tagnix::platform {
namespace {

lock_holder holder(std::string machine, std::string boot, long long pid, unsigned long long start) {
  lock_holder h;
  h.machine = std::move(machine);
  h.boot = std::move(boot);
  h.pid = pid;
  h.process_start = start;
  h.since = "20261225T231005Z";
  return h;
}

const std::string BOOT = "6a1f0d2e-1111-4000-8000-000000000000";

TEST(LockHolder, ANameReadsBackAsTheHolderItNames) {
  // A machine's name is the rest of the name, whatever it holds.
  for (const lock_holder& h : {holder("nas", BOOT, 42, 123456), holder("a_start-1_boot-x", "", 7, 0)}) {
    SCOPED_TRACE(holder_name(h));
    const std::optional<lock_holder> read = read_holder(holder_name(h));
    ASSERT_TRUE(read) << holder_name(h);
    EXPECT_EQ(read->machine, h.machine);
    EXPECT_EQ(read->boot, h.boot);
    EXPECT_EQ(read->pid, h.pid);
    EXPECT_EQ(read->process_start, h.process_start);
    EXPECT_EQ(read->since, h.since);
  }
}

TEST(LockHolder, ANameThatNamesNoMachineAndProcessNamesNoHolder) {
  for (const char* name :
       {"", "holder", "holder_pid-x_start-1_boot-b_since-s_machine-m", "holder_pid-0_start-1_boot-b_since-s_machine-m",
        "holder_pid-5_start-1_boot-b_since-s_machine-", "holder_pid-5_boot-b_start-1_since-s_machine-m", "P6006J~B"})
    EXPECT_FALSE(read_holder(name)) << name;
}

TEST(LockHolder, OnlyALockOfThisMachineWhoseProcessIsGoneIsTakenOver) {
  const lock_holder self = holder("here", BOOT, 100, 500);
  const struct {
    lock_holder held;
    std::optional<unsigned long long> running; // the start of the process with its id now
    bool take_over;
  } cases[] = {
      {holder("here", BOOT, 42, 400), std::nullopt, true},
      {holder("here", BOOT, 42, 400), 400, false}, // it still runs
      {holder("here", BOOT, 42, 400), 450, true},  // its id went to a later process
      {holder("here", BOOT, 42, 0), 450, false},   // no start to tell them apart
      {holder("here", "another boot", 42, 400), std::nullopt, false},
      {holder("there", BOOT, 42, 400), std::nullopt, false},
      {holder("here", "", 42, 400), std::nullopt, false},    // a machine without a boot id is never sure
      {holder("here", BOOT, 100, 500), std::nullopt, false}, // this run's own
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(holder_name(c.held));
    EXPECT_EQ(left_by_gone_process(c.held, self, c.running), c.take_over) << holder_name(c.held);
  }
  lock_holder no_boot = self;
  no_boot.boot.clear();
  EXPECT_FALSE(left_by_gone_process(holder("here", "", 42, 400), no_boot, std::nullopt));
}

} // namespace
} // namespace tagnix::platform
