// The listing files end to end: a listing carries every name whole or leaves
// it out, is written whole or not read at all, never writes through another
// name, and is this run's own even when a second run works in the folder.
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
};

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

TEST_F(Listing, AProposalNamingAListingFileIsRefused) {
  const std::pair<std::string, std::string> cases[] = {{"tagnix2 [2024].tmp", "tagnix2.tmp"},
                                                       {"tagnix [x264].tmp", "tagnix.tmp"}};
  for (const auto& [name, proposed] : cases) {
    touch(name, "mine");
    const outcome r = run({name}, "y\n");
    EXPECT_EQ(r.out, renamed(name, proposed)) << name;
    EXPECT_EQ(r.err, DUPLICATE) << name;
    EXPECT_EQ(content(name), "mine") << name;
  }
  EXPECT_FALSE(exists("tagnix2.tmp"));
}

// The lookup listing is written through a descriptor kept open: when it is
// deleted while the program waits, the next wait and the end find it again,
// holding the last lookup's listing.
TEST_F(Listing, TheLookupListingIsThereWheneverTheProgramWaits) {
  touch("[G] a.mkv");
  touch("[G] b.mkv");
  std::vector<std::string> seen;
  run_options options;
  options.at_prompt = [&](const std::string&) {
    seen.push_back(content("tagnix.tmp"));
    fs::remove(work_ / "tagnix.tmp");
    return reply{"n\n"};
  };
  run({"*.mkv"}, "", options);
  EXPECT_EQ(seen, (std::vector<std::string>{"[G] a.mkv\n", "[G] b.mkv\n"}));
  EXPECT_EQ(content("tagnix.tmp"), "[G] b.mkv\n");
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
