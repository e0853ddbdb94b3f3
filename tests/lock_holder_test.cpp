// The lock folder's holder: the name that names it read back, names that name
// no holder, and when a lock left behind may be taken over.
#include <optional>

#include <gtest/gtest.h>

#include "platform/lock_holder.h"

namespace tagnix::platform {
namespace {

const std::string NS = "4026531836";

lock_holder holder(std::string machine, std::string boot, long long pid, unsigned long long start,
                   std::string pid_namespace = NS) {
  lock_holder h;
  h.machine = std::move(machine);
  h.boot = std::move(boot);
  h.pid_namespace = std::move(pid_namespace);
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
    EXPECT_EQ(read->pid_namespace, h.pid_namespace);
    EXPECT_EQ(read->pid, h.pid);
    EXPECT_EQ(read->process_start, h.process_start);
    EXPECT_EQ(read->since, h.since);
  }
}

// An older run names no PID namespace: its holder reads, with none.
TEST(LockHolder, AnOlderRunsNameReadsWithoutANamespace) {
  const std::optional<lock_holder> read =
      read_holder("holder_pid-42_start-7_boot-" + BOOT + "_since-20261225T231005Z_machine-nas");
  ASSERT_TRUE(read);
  EXPECT_EQ(read->pid, 42);
  EXPECT_EQ(read->machine, "nas");
  EXPECT_EQ(read->pid_namespace, "");
}

// What a planted name holds reaches a message only where it reads as
// written, and never a control byte: the message goes to the terminal and
// into logs that the undo reads.
TEST(LockHolder, APlantedNameShowsNoByteOfItsOwn) {
  const lock_holder self = holder("here", BOOT, 100, 500);
  const std::string fake = "\x1b[2J\nx.mkv -> y.mkv\nrename (y, default = n):  ren \"keep.mkv\" \"elsewhere.mkv\"";
  const struct {
    const char* what;
    std::string name;
  } cases[] = {
      {"a time that is none", "holder_pid-7_start-1_boot-b_pidns-1_since-" + fake + "_machine-nas"},
      {"a machine with control bytes", "holder_pid-7_start-1_boot-b_pidns-1_since-20261225T231005Z_machine-" + fake},
      {"a boot id that is none", "holder_pid-7_start-1_boot-" + fake + "_pidns-1_since-20261225T231005Z_machine-nas"},
      {"a namespace that is none", "holder_pid-7_start-1_boot-b_pidns-" + fake + "_since-20261225T231005Z_machine-nas"},
      {"a machine beyond ASCII",
       "holder_pid-7_start-1_boot-b_pidns-1_since-20261225T231005Z_machine-n\xC2\x9B"
       "2J"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<lock_holder> held = read_holder(c.name);
    for (const std::string& said : {waiting_message(held, self), held ? taken_over_message(*held) : std::string()}) {
      EXPECT_EQ(said.find_first_of("\x1b\n\r\x9b"), std::string::npos) << said;
      EXPECT_EQ(said.find("keep.mkv"), std::string::npos) << said;
    }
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
      {holder("here", "", 42, 400), std::nullopt, false},                 // a machine without a boot id is never sure
      {holder("here", BOOT, 100, 500), 500, false},                       // this run's own
      {holder("here", BOOT, 100, 300), 500, true},                        // a run gone before this one took its id
      {holder("here", BOOT, 42, 400, "4026532000"), std::nullopt, false}, // another PID namespace
      {holder("here", BOOT, 42, 400, ""), std::nullopt, false},           // one that names none
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(holder_name(c.held));
    EXPECT_EQ(left_by_gone_process(c.held, self, c.running), c.take_over) << holder_name(c.held);
  }
  EXPECT_TRUE(is_self(self, self));
  EXPECT_FALSE(is_self(holder("here", BOOT, 100, 300), self));
  lock_holder no_boot = self;
  no_boot.boot.clear();
  EXPECT_FALSE(left_by_gone_process(holder("here", "", 42, 400), no_boot, std::nullopt));
}

// A folder of the run's own kind names its run in its own name, so that an
// empty one is judged too: only a run of the same machine, boot and PID
// namespace reads it back, and a long host name does not lengthen it.
TEST(LockHolder, AnOwnFoldersNameNamesItsRunOnItsMachineAlone) {
  const lock_holder self = holder("here", BOOT, 100, 500);
  const std::string mark = own_name_mark(holder("here", BOOT, 42, 400));
  const struct {
    std::string name;
    bool names_run;
  } cases[] = {
      {".tagnix-42-0" + mark + ".try.", true},
      {".tagnix-42-3" + mark + ".try ", true},
      {".tagnix-42-0" + mark + ".lock", true},
      {".tagnix-42-0" + mark + ".gone", true},
      {".tagnix-42-0" + own_name_mark(holder("there", BOOT, 42, 400)) + ".try.", false},
      {".tagnix-42-0" + own_name_mark(holder("here", "another boot", 42, 400)) + ".lock", false},
      {".tagnix-42-0" + own_name_mark(holder("here", BOOT, 42, 400, "4026532000")) + ".lock", false},
      {".tagnix-42-0.try.", false}, // an earlier version's
      {".tagnix-42-0" + mark + ".ren", false},
      {".tagnix-x-0" + mark + ".lock", false},
      {".tagnix-42-0-400-" + std::string(16, '0') + ".lock", false},
      {".tagnix-42-0" + mark + "-1.lock", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<lock_holder> read = read_own_name(c.name, self);
    ASSERT_EQ(read.has_value(), c.names_run);
    if (!read) continue;
    EXPECT_EQ(read->pid, 42);
    EXPECT_EQ(read->process_start, 400u);
    EXPECT_TRUE(left_by_gone_process(*read, self, std::nullopt));
    EXPECT_FALSE(left_by_gone_process(*read, self, 400));
  }
  EXPECT_EQ(own_name_mark(holder(std::string(255, 'm'), BOOT, 42, 400)).size(), mark.size());
}

// Every message the lock says is one that the undo's log reader looks past,
// whatever the holder or the reason in it; a ren line or a refusal is none.
TEST(LockHolder, EveryLockMessageIsKnownAsOne) {
  const lock_holder held = holder("nas", BOOT, 42, 400);
  const lock_holder self = holder("here", BOOT, 100, 500);
  for (const std::string& said :
       {std::string(WAITING_FOR_ADVISORY), waiting_message(held, self), waiting_message(std::nullopt, self),
        waiting_message(holder("here", BOOT, 42, 400), self), taken_over_message(held),
        not_removed_message("Access is denied."), stuck_message(held, "Access is denied."),
        left_over_message(".tagnix-42-0.gone", "It holds what no tagnix made."),
        unmade_message("There is not enough space on the disk."), std::string(TOOK_OVER_EMPTY),
        std::string(MOUNTS_NOT_KEPT_OUT)})
    EXPECT_TRUE(is_lock_message(said)) << said;
  for (const char* other : {"ren \"a\" \"b\"", "Access is denied.", "The folder .tagnix-42-0.gone is here.",
                            "The folder's lock .tagnix.lock cannot be made: x"})
    EXPECT_FALSE(is_lock_message(other)) << other;
}

} // namespace
} // namespace tagnix::platform
