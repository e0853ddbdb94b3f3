// The listing files end to end: a listing carries every name whole or leaves
// it out, is written whole or not read at all, never writes through another
// name, and is this run's own even when a second run works in the folder.
#include <atomic>
#include <cstring>
#include <set>
#include <thread>

#include <sys/stat.h>

#include "e2e.h"

#ifdef __linux__
#include <sys/mount.h>
#endif

namespace tagnix::e2e {
namespace {

class Listing : public Folder {
protected:
  void SetUp() override {
    Folder::SetUp();
    if (foreign_platform()) GTEST_SKIP() << "these are the POSIX build's listings; a runner's platform has its own";
  }

  // A runner that starts the program from a shell line of its own: `line`
  // sets the fault up and ends in exec, e.g. `ulimit -f 1; exec "$@"`.
  std::string wrapper(const std::string& line) {
    const fs::path script = io_ / ("wrap-" + std::to_string(++wrappers_) + ".sh");
    write_file(script, "#!/bin/sh\n" + line + "\n");
    fs::permissions(script, fs::perms::owner_all);
    return script.string();
  }

  // An strace line that traces `calls` naming `path` as the program names it
  // (any, when empty) and answers them as `inject` says, e.g.
  // "getdents64:error=EIO:when=2". strace's own words go nowhere; the
  // program keeps its standard error.
  std::string strace(const std::string& calls, const std::string& inject, const std::string& path = {}) {
    // LeakSanitizer cannot work under ptrace; the sanitizers' other checks stay.
    std::string line =
        "export ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\"\n"
        "exec 3>&2; exec strace -f -qq -o /dev/null";
    if (!path.empty()) line += " -P '" + path + "'";
    return wrapper(line + " -e trace=" + calls + " -e inject=" + inject +
                   " sh -c 'exec 2>&3 3>&-; exec \"$@\"' sh \"$@\" 2>/dev/null");
  }

  // Empties the work folder, listing files included.
  void clear() {
    for (const auto& e : fs::directory_iterator(work_)) fs::remove_all(e.path());
  }

  // Under an emulator (qemu) the tests that start the program through a
  // runner of their own, or by itself, cannot start it.
  bool emulated() const { return !runner_.empty(); }

  int wrappers_ = 0;
};

bool has_strace() { return std::system("strace -V >/dev/null 2>&1") == 0; }

TEST_F(Listing, ANameWithALineFeedReachesNoOtherFile) {
  touch("junk\n[G] taxes 2024 [ABCD1234].doc\n.mkv", "junk");
  touch("[G] taxes 2024 [ABCD1234].doc", "taxes");
  touch("c [ABCD1234].mkv\r", "cr");
  touch("c [ABCD1234].mkv", "c");
  const outcome r = run({"*.mkv"}, "y\ny\ny\ny\n");
  EXPECT_EQ(r.out, renamed("c [ABCD1234].mkv", "c.mkv"));
  EXPECT_EQ(content("[G] taxes 2024 [ABCD1234].doc"), "taxes");
  EXPECT_EQ(content("c [ABCD1234].mkv\r"), "cr");
  EXPECT_EQ(content("c.mkv"), "c");
}

// A second run in the same folder, started while the first waits for its
// first answer, replaces the directory listing: the first run goes on with
// its own, longer than the part of a listing that is held in memory.
TEST_F(Listing, ASecondRunLeavesTheFirstItsOwnListing) {
  const int files = 3000;
  for (int i = 0; i < files; ++i) {
    touch("[G] video " + std::to_string(10000 + i) + " of a long series.mkv");
    if (i < 5) touch("[G] text " + std::to_string(i) + ".txt");
  }
  bool second_ran = false;
  run_options options;
  options.at_prompt = [&](const std::string&) {
    if (!second_ran) {
      second_ran = true;
      const outcome other = run({"*.txt"}, "n\nn\nn\nn\nn\n");
      EXPECT_EQ(occurrences(other.out, PROMPT), 5u);
    }
    return reply{"n\n"};
  };
  const outcome r = run({"*.mkv"}, "", options);
  EXPECT_EQ(occurrences(r.out, PROMPT), static_cast<std::size_t>(files));
  EXPECT_EQ(occurrences(r.out, ".txt"), 0u);
  EXPECT_EQ(content("tagnix2.tmp").substr(0, 17), "[G] text 0.txt\n[G");
}

// Whatever shares the listing file's data under another name keeps it.
TEST_F(Listing, AHardLinkedListingFileIsReplaced) {
  for (const char* listing : {"tagnix.tmp", "tagnix2.tmp"}) {
    SCOPED_TRACE(listing);
    touch("notes", "keep\n");
    fs::create_hard_link(work_ / "notes", work_ / listing);
    touch("[G] a.mkv");
    const outcome r = run({listing == std::string("tagnix.tmp") ? "[G] a.mkv" : "*.mkv"}, "y\n");
    EXPECT_EQ(r.out, renamed("[G] a.mkv", "a [G].mkv")) << listing;
    EXPECT_EQ(content("notes"), "keep\n") << listing;
    EXPECT_EQ(fs::hard_link_count(work_ / listing), 1u) << listing;
    fs::remove(work_ / "a [G].mkv");
    fs::remove(work_ / "notes");
  }
  EXPECT_EQ(content("tagnix2.tmp"), "[G] a.mkv\n");
}

// The process of this machine that holds `file` open, or 0.
pid_t holder_of(const fs::path& file) {
  struct stat want;
  if (stat(file.c_str(), &want) != 0) return 0;
  std::error_code ec;
  for (const auto& p : fs::directory_iterator("/proc", ec)) {
    const std::string pid = p.path().filename().string();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    for (const auto& fd : fs::directory_iterator(p.path() / "fd", ec)) {
      struct stat st;
      if (stat(fd.path().c_str(), &st) == 0 && st.st_dev == want.st_dev && st.st_ino == want.st_ino)
        return static_cast<pid_t>(std::stoi(pid));
    }
  }
  return 0;
}

// A hard link planted as the lookup listing, to a file outside the folder,
// is removed while the program's open of it has not yet returned: the file
// then has one link, but the listing's name no longer leads to it.
TEST_F(Listing, ALinkRemovedAfterTheOpenIsNotWrittenThrough) {
  if (emulated()) GTEST_SKIP() << "starts the program without the emulator";
  if (!has_strace()) GTEST_SKIP() << "needs strace";
  const fs::path victim = io_ / "victim";
  write_file(victim, "secret\n");
  fs::create_hard_link(victim, work_ / "tagnix.tmp");
  touch("[G] a.mkv");
  std::atomic<bool> removed = false;
  std::thread planter([&] {
    // The open is held back for a second after it has returned.
    for (int i = 0; i < 3000 && !removed; ++i) {
      if (holder_of(victim) != 0) {
        fs::remove(work_ / "tagnix.tmp");
        removed = true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  const outcome r =
      run({"[G] a.mkv"}, "y\n", {.runner = strace("openat", "openat:delay_exit=1000000:when=1", "tagnix.tmp")});
  planter.join();
  EXPECT_TRUE(removed);
  EXPECT_EQ(r.out, renamed("[G] a.mkv", "a [G].mkv"));
  EXPECT_EQ(slurp(victim), "secret\n");
  EXPECT_EQ(content("tagnix.tmp"), "[G] a.mkv\n");
}

TEST_F(Listing, AProposalNamingAListingFileIsRefused) {
  const std::pair<std::string, std::string> cases[] = {{"tagnix2 [2024].tmp", "tagnix2.tmp"},
                                                       {"tagnix [x264].tmp", "tagnix.tmp"}};
  for (const auto& [name, proposed] : cases) {
    SCOPED_TRACE(testing::PrintToString(name));
    touch(name, "mine");
    const outcome r = run({name}, "y\n");
    EXPECT_EQ(r.out, renamed(name, proposed)) << name;
    EXPECT_EQ(r.err, DUPLICATE) << name;
    EXPECT_EQ(content(name), "mine") << name;
  }
  EXPECT_FALSE(exists("tagnix2.tmp"));
}

// The lookup listing is this run's file until the next wait: when it is
// deleted, moved or linked while the program waits, the next wait and the end
// find it again under its name, holding the last lookup's listing, and what
// the person moved or linked keeps what it held.
TEST_F(Listing, TheLookupListingIsThereWheneverTheProgramWaits) {
  const struct {
    const char* what;
    const char* kept; // the other name, which keeps the first listing
    std::function<void(const fs::path& listing, const fs::path& other)> act;
  } cases[] = {
      {"deleted", nullptr, [](const fs::path& l, const fs::path&) { fs::remove(l); }},
      {"moved away", "saved-listing.txt", [](const fs::path& l, const fs::path& o) { fs::rename(l, o); }},
      {"linked", "mylink", [](const fs::path& l, const fs::path& o) { fs::create_hard_link(l, o); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    touch("[G] a.mkv");
    touch("[G] b.mkv");
    touch("[G] c.mkv");
    std::vector<std::string> seen;
    run_options options;
    options.at_prompt = [&](const std::string&) {
      seen.push_back(content("tagnix.tmp"));
      if (seen.size() == 1) c.act(work_ / "tagnix.tmp", work_ / (c.kept ? c.kept : "unused"));
      return reply{"y\n"};
    };
    run({"*.mkv"}, "", options);
    EXPECT_EQ(seen, (std::vector<std::string>{"[G] a.mkv\n", "[G] b.mkv\n", "[G] c.mkv\n"})) << c.what;
    EXPECT_EQ(content("tagnix.tmp"), "[G] c.mkv\n") << c.what;
    if (c.kept) {
      EXPECT_EQ(content(c.kept), "[G] a.mkv\n") << c.what;
    }
    EXPECT_EQ(entries().size(), c.kept ? 4u : 3u) << c.what;
    clear();
  }
}

// Two runs in one folder, one looking up short names, the other long ones:
// whenever either waits, the lookup listing holds one lookup's listing whole,
// never one run's written over the other's in part.
TEST_F(Listing, TwoRunsNeverTearTheLookupListing) {
  const std::vector<std::string> names = {"a b [1F].mkv", "c b [1F].mkv", "d b [1F].mkv",
                                          "Long name of a video that the other run looks up [1F].mkv",
                                          "Long name of another video that the other run looks up [1F].mkv"};
  std::set<std::string> whole;
  for (const std::string& name : names) {
    touch(name);
    whole.insert(name + "\n");
  }
  std::vector<std::string> torn;
  const auto look = [&] {
    if (const std::string now = content("tagnix.tmp"); !whole.contains(now)) torn.push_back(now);
  };
  run_options other, first;
  other.at_prompt = [&](const std::string&) {
    look();
    return reply{"n\n"};
  };
  first.at_prompt = [&](const std::string&) {
    look();
    run({"*Long*"}, "", other);
    look();
    return reply{"n\n"};
  };
  run({"*.mkv"}, "", first);
  look();
  EXPECT_EQ(torn, std::vector<std::string>{});
}

// A lookup too long to hold in memory is written out as it is made; another
// run meanwhile replaces the file with its own lookups. The
// first line, all a lookup needs, is never read back from the file.
TEST_F(Listing, ALongLookupKeepsItsFirstLineWhileAnotherRunWritesTheFile) {
  if (emulated()) GTEST_SKIP() << "starts the program without the emulator";
  fs::create_directory(work_ / "big [1F]");
  for (int i = 0; i < 6000; ++i) touch("big [1F]/entry " + std::to_string(10000 + i) + " of a long folder.mkv");
  touch("x [1F].mkv");
  const fs::path stop = io_ / "stop";
  std::thread other([&] {
    const std::string loop = "cd '" + work_.string() + "' && while [ ! -e '" + stop.string() + "' ]; do '" + binary_ +
                             "' 'x [1F].mkv' </dev/null >/dev/null 2>&1; done";
    EXPECT_EQ(std::system(loop.c_str()), 0);
  });
  const std::string alone = not_located("big [1F]", "entry 10000 of a long folder.mkv");
  int differing = 0;
  for (int i = 0; i < 60; ++i)
    if (run({"big [1F]"}, "y\n").out != alone) ++differing;
  write_file(stop, "");
  other.join();
  EXPECT_EQ(differing, 0);
  EXPECT_TRUE(exists("big [1F]"));
}

// A proposal ending in a carriage return names a file that no listing line
// can carry, which tagnix would never find again.
TEST_F(Listing, AProposalNoListingLineCanCarryIsRefused) {
  for (const char* word : {"show\r[1F]", "*[1F]"}) {
    SCOPED_TRACE(testing::PrintToString(std::string(word)));
    touch("show\r[1F]", "data");
    const outcome r = run({word}, "y\n");
    EXPECT_EQ(r.out, renamed("show\r[1F]", "show\r")) << word;
    EXPECT_EQ(r.err, SYNTAX) << word;
    EXPECT_EQ(entries(), std::vector<std::string>{"show\r[1F]"}) << word;
  }
}

// Every way making or writing a listing can fail: told as the interpreter
// tells it, nothing reviewed from a listing that was not made whole, status
// 0, and nothing renamed or left behind.
TEST_F(Listing, AListingThatCannotBeMadeWholeIsToldAndNeverReviewed) {
  if (emulated()) GTEST_SKIP() << "starts the program without the emulator";
  if (!has_strace()) GTEST_SKIP() << "needs strace";
  const struct {
    const char* what;
    std::string line; // the runner's shell line
    int files;        // in the folder, besides any set-up below
    std::function<void()> set_up;
    std::string word, out, err;
  } cases[] = {
      {"opendir EACCES, a pattern", strace("openat", "openat:error=EACCES", "."), 3, {}, "*.mkv", "", DENIED},
      {"opendir EACCES, a lookup in another letter case",
       strace("openat", "openat:error=EACCES", "."),
       3,
       {},
       "[g] video 10000 of a long series.mkv",
       could_not_open("[g] video 10000 of a long series.mkv"),
       DENIED},
      {"opendir EMFILE", strace("openat", "openat:error=EMFILE", "."), 3, {}, "*.mkv", "", CANNOT_OPEN},
      {"opendir ENOMEM", strace("openat", "openat:error=ENOMEM", "."), 3, {}, "*.mkv", "", NO_MEMORY},
      {"readdir EIO at its first call",
       strace("getdents64", "getdents64:error=EIO:when=1"),
       3,
       {},
       "*.mkv",
       "",
       DEVICE_ERROR},
      {"readdir EIO at a later call",
       strace("getdents64", "getdents64:error=EIO:when=2"),
       3000,
       {},
       "*.mkv",
       "",
       DEVICE_ERROR},
      {"a listing past ulimit -f (SIGXFSZ)", wrapper("ulimit -f 1; exec \"$@\""), 300, {}, "*.mkv", "", NO_SPACE},
      {"a FIFO as the lookup listing", wrapper("exec \"$@\""), 3,
       [this] { ASSERT_EQ(mkfifo((work_ / "tagnix.tmp").c_str(), 0644), 0) << std::strerror(errno); },
       "[G] video 10000 of a long series.mkv", could_not_open("[G] video 10000 of a long series.mkv"), DENIED},
      {"a FIFO as the directory listing", wrapper("exec \"$@\""), 3,
       [this] { ASSERT_EQ(mkfifo((work_ / "tagnix2.tmp").c_str(), 0644), 0) << std::strerror(errno); }, "*.mkv", "",
       DENIED},
      // Its listing's name answers ENOENT to every open, as on a mergerfs
      // mount, but no new file can be made there either.
      {"a lookup in a folder removed under the run",
       wrapper("mkdir gone && cd gone && rmdir ../gone && exec \"$@\""),
       3,
       {},
       "[G] video 10000 of a long series.mkv",
       could_not_open("[G] video 10000 of a long series.mkv"),
       NO_PATH},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (int i = 0; i < c.files; ++i) touch("[G] video " + std::to_string(10000 + i) + " of a long series.mkv");
    if (c.set_up) c.set_up();
    const std::vector<std::string> before = entries();
    std::string answers;
    for (int i = 0; i < c.files; ++i) answers += "y\n";
    const outcome r = run({c.word}, answers, {.runner = c.line});
    EXPECT_EQ(r.out, c.out) << c.what;
    EXPECT_EQ(r.err, c.err) << c.what;
    EXPECT_EQ(entries(), before) << c.what;
    clear();
  }
}

// A directory listing too long to hold is read back from its file as it is
// gone through; when that read fails, the run tells it and ends before the
// line the failed read cut, whose first part could name another file.
TEST_F(Listing, ADirectoryListingThatCannotBeReadOnEndsBeforeTheLineItCut) {
  if (emulated()) GTEST_SKIP() << "starts the program without the emulator";
  if (!has_strace()) GTEST_SKIP() << "needs strace";
  const int files = 5000;
  for (int i = 0; i < files; ++i) touch("[G] video " + std::to_string(10000 + i) + " of a long series.mkv");
  // strace finds the listing's descriptors by its full path, which it can
  // resolve only where the file is there before the run.
  touch("tagnix2.tmp");
  const outcome r = run({"*.mkv"}, "", {.runner = strace("pread64", "pread64:error=EIO:when=2", "tagnix2.tmp")});
  EXPECT_EQ(r.err, DEVICE_ERROR);
  const std::size_t prompts = occurrences(r.out, PROMPT);
  EXPECT_GT(prompts, 0u);
  EXPECT_LT(prompts, static_cast<std::size_t>(files));
  EXPECT_EQ(occurrences(r.out, "Could not locate"), 0u);
}

// Open(O_CREAT) of a listing answers ENOENT now and then on some FUSE file
// systems while another process renames over the name.
TEST_F(Listing, AListingOpenThatFindsNoFileForAMomentIsTriedAgain) {
  if (emulated()) GTEST_SKIP() << "starts the program without the emulator";
  if (!has_strace()) GTEST_SKIP() << "needs strace";
  for (const char* listing : {"tagnix.tmp", "tagnix2.tmp"}) {
    SCOPED_TRACE(listing);
    touch("[G] a.mkv");
    const outcome r = run({listing == std::string("tagnix.tmp") ? "[G] a.mkv" : "*.mkv"}, "y\n",
                          {.runner = strace("openat", "openat:error=ENOENT:when=1..3", listing)});
    EXPECT_EQ(r.out, renamed("[G] a.mkv", "a [G].mkv")) << listing;
    EXPECT_EQ(r.err, "") << listing;
    EXPECT_EQ(entries(), std::vector<std::string>{"a [G].mkv"}) << listing;
    clear();
  }
}

// Under every address-space limit from the least the program starts with up,
// a run either does its work or tells that memory ran out, ends with status
// 0 and leaves no file of its own behind.
TEST_F(Listing, RunningOutOfMemoryIsToldAndLeavesNothingBehind) {
  if (emulated()) GTEST_SKIP() << "starts the program without the emulator";
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers' allocator does not run under an address-space limit";
#else
  for (int i = 0; i < 3000; ++i) touch("[G] video " + std::to_string(10000 + i) + " of a long series.mkv");
  const std::vector<std::string> before = entries();
  int least = 0;
  for (int kb = 1024; kb <= 256 * 1024 && least == 0; kb += 256) {
    const std::string line = "ulimit -v " + std::to_string(kb) + " && '" + binary_ + "' >/dev/null 2>&1";
    if (std::system(line.c_str()) == 0) least = kb;
  }
  ASSERT_GT(least, 0);
  int told = 0;
  for (int kb = least; kb < least + 8 * 1024; kb += 128) {
    const outcome r = run({"*.mkv"}, "", {.runner = wrapper("ulimit -v " + std::to_string(kb) + "; exec \"$@\"")});
    if (r.err == NO_MEMORY)
      ++told;
    else
      EXPECT_EQ(r.err, "") << kb << " kB";
    EXPECT_EQ(entries(), before) << kb << " kB";
  }
  EXPECT_GT(told, 0);
#endif
}

#ifdef __linux__
// A full disk: the work folder becomes a small file system filled to the
// last block, holding the file and listings of an earlier run.
class FullDisk : public Listing {
protected:
  void SetUp() override {
    Listing::SetUp();
    if (IsSkipped()) return;
    if (geteuid() != 0 || mount("tagnix-full", work_.c_str(), "tmpfs", 0, "size=64k") != 0)
      GTEST_SKIP() << "a small file system to fill needs root";
    mounted_ = true;
    touch("[G] a.mkv", "data");
    touch("tagnix2.tmp", "[G] a.mkv\n[G] a.mkv\n");
    touch("tagnix.tmp", "");
    std::ofstream fill(work_ / "fill", std::ios::binary);
    const std::string block(4096, 'f');
    for (int i = 0; i < 64 && fill.write(block.data(), block.size()); ++i) fill.flush();
  }
  void TearDown() override {
    if (mounted_) umount2(work_.c_str(), MNT_DETACH);
    Listing::TearDown();
  }
  bool mounted_ = false;
};

TEST_F(FullDisk, NoListingIsReadThatCouldNotBeWrittenWhole) {
  const outcome single = run({"[G] a.mkv"}, "y\n");
  EXPECT_EQ(single.out, could_not_open("[G] a.mkv"));
  EXPECT_EQ(single.err, NO_SPACE);
  const outcome multiple = run({"*.mkv"}, "y\ny\ny\n");
  EXPECT_EQ(multiple.out, "");
  EXPECT_EQ(multiple.err, NO_SPACE);
  EXPECT_EQ(content("[G] a.mkv"), "data");
  EXPECT_EQ(content("tagnix.tmp"), "");
  EXPECT_EQ(content("tagnix2.tmp"), "[G] a.mkv\n[G] a.mkv\n");
  for (const auto& e : fs::directory_iterator(work_))
    EXPECT_EQ(slurp(e.path()).find('\0'), std::string::npos) << e.path();
}

#endif // a Linux tmpfs

} // namespace
} // namespace tagnix::e2e
