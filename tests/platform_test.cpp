// The POSIX commands on a real folder: dir and ren as the program runs them.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dir_match.h"
#include "platform/platform.h"
#include "temp_folder.h"

namespace tagnix::platform {
namespace {

namespace fs = std::filesystem;
using tests::slurp;

// Runs in a TempFolder: the commands act on the current folder.
class InTempFolder : public tests::TempFolder {
protected:
  void SetUp() override {
    saved_ = fs::current_path();
    TempFolder::SetUp();
    fs::current_path(work_);
  }
  void TearDown() override {
    fs::current_path(saved_);
    TempFolder::TearDown();
  }
  // The listing as the file holds it; the listing that run_dir handed back
  // must be the same bytes.
  static std::string dir(std::vector<std::string_view> words, verb what = verb::dir_patterns) {
    directory_listing file;
    folder here;
    const bool listed = run_dir({what, words, DIRECTORY_LISTING}, file, here);
    std::string handed;
    for (std::string line; listed && read_listing_line(file, line);) handed += line + "\n";
    close_listing(file);
    const std::string written = slurp(DIRECTORY_LISTING);
    EXPECT_EQ(handed, written);
    return written;
  }
  static void ren(std::string_view from, std::string_view to) {
    const std::string_view words[] = {from, to};
    folder here;
    run_ren({verb::ren, words, {}}, here);
  }
  fs::path saved_;
};

using DirCommand = InTempFolder;

TEST_F(DirCommand, ListsAnExactNameAsStored) {
  touch("Show [x].mkv");
  touch(".hidden");
  EXPECT_EQ(dir({"Show [x].mkv"}, verb::dir_name), "Show [x].mkv\n");
  EXPECT_EQ(dir({"show [X].MKV"}, verb::dir_name), "Show [x].mkv\n");
  EXPECT_EQ(dir({".hidden"}, verb::dir_name), ".hidden\n");
  EXPECT_EQ(dir({"missing"}, verb::dir_name), "");
  EXPECT_EQ(dir({""}, verb::dir_name), "");
}

TEST_F(DirCommand, ListsAFolderPartByTheBareName) {
  fs::create_directory("sub");
  touch("sub/x.mkv");
  touch("sub/a.mkv");
  EXPECT_EQ(dir({"sub/x.mkv"}, verb::dir_name), "x.mkv\n");
  EXPECT_EQ(dir({"sub"}, verb::dir_name), "a.mkv\nx.mkv\n");
}

TEST_F(DirCommand, MatchesWildcardsLiterallyOtherwise) {
  for (const char* name : {"b.mkv", "A.MKV", "a.mkv", "[G] c.mkv", "x.avi", ".h.mkv", "noext"}) touch(name);
  EXPECT_EQ(dir({"*.mkv"}), "[G] c.mkv\nA.MKV\na.mkv\nb.mkv\n");
  EXPECT_EQ(dir({"?.mkv"}), "A.MKV\na.mkv\nb.mkv\n");
  EXPECT_EQ(dir({"[G]*"}), "[G] c.mkv\n");
  EXPECT_EQ(dir({"[GH]*"}), "");
  EXPECT_EQ(dir({"*.avi", "*.MKV"}), "x.avi\n[G] c.mkv\nA.MKV\na.mkv\nb.mkv\n");
  EXPECT_EQ(dir({"*.*"}), "[G] c.mkv\nA.MKV\na.mkv\nb.mkv\nnoext\ntagnix2.tmp\nx.avi\n");
  EXPECT_EQ(dir({"*.zip"}), "");
}

TEST_F(DirCommand, ListsItsOwnListingFile) { EXPECT_EQ(dir({"*"}), "tagnix2.tmp\n"); }

// Far more names than the lister sorts in one batch, so that the order comes
// from merging sorted runs; the letter case is mixed so that folding and the
// tie-break on the raw bytes both matter.
TEST_F(DirCommand, ListsALargeFolderInOrder) {
  std::mt19937 random(5);
  const std::string letters = "aAbBzZ_ [](). 09";
  std::vector<std::string> names = {DIRECTORY_LISTING};
  for (int i = 0; i < 6000; ++i) {
    std::string name(1, letters[random() % 6]); // never hidden
    for (std::size_t k = 0, n = 20 + random() % 60; k < n; ++k) name += letters[random() % letters.size()];
    name += ".mkv";
    touch(name);
    names.push_back(name);
  }
  touch("Ab.mkv");
  touch("aB.mkv");
  names.insert(names.end(), {"Ab.mkv", "aB.mkv"});
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  std::sort(names.begin(), names.end(), listing_before);
  std::string expected;
  for (const std::string& name : names) expected += name + "\n";
  EXPECT_EQ(dir({"*"}), expected);
  EXPECT_EQ(dir({"*.mkv", "tagnix2.tmp"}), expected.substr(0, expected.find("tagnix2.tmp\n")) +
                                               expected.substr(expected.find("tagnix2.tmp\n") + 12) + "tagnix2.tmp\n");
}

TEST_F(DirCommand, OverwritesALongerListing) {
  touch(DIRECTORY_LISTING, std::string(5000, 'z') + "\n");
  touch("a.mkv");
  EXPECT_EQ(dir({"a.mkv"}), "a.mkv\n");
}

TEST_F(DirCommand, NeverWritesThroughASymbolicLink) {
  touch("elsewhere", "keep\n");
  fs::create_symlink("elsewhere", DIRECTORY_LISTING);
  touch("a.mkv");
  directory_listing file;
  const std::string_view words[] = {"a.mkv"};
  folder here;
  EXPECT_FALSE(run_dir({verb::dir_patterns, words, DIRECTORY_LISTING}, file, here));
  EXPECT_EQ(slurp("elsewhere"), "keep\n");
}

TEST_F(DirCommand, NeverListsANameThatALineCannotCarry) {
  for (const char* name : {"a\nb.mkv", "b.mkv", "c.mkv\r", "d\r.mkv"}) touch(name);
  EXPECT_EQ(dir({"*"}), "b.mkv\nd\r.mkv\ntagnix2.tmp\n");
  EXPECT_EQ(dir({"a\nb.mkv"}, verb::dir_name), "");
  EXPECT_EQ(dir({"c.mkv\r"}, verb::dir_name), "");
}

// Another run may be reading the directory listing: it is replaced by a new
// file, never rewritten, and no file of this run's making is left beside it.
TEST_F(DirCommand, ReplacesTheDirectoryListing) {
  touch("a.mkv");
  touch("b.mkv");
  const std::string_view words[] = {"*.mkv"};
  directory_listing first;
  folder here;
  ASSERT_TRUE(run_dir({verb::dir_patterns, words, DIRECTORY_LISTING}, first, here));
  std::ifstream reader(DIRECTORY_LISTING);
  fs::remove("a.mkv");
  EXPECT_EQ(dir({"*.mkv"}), "b.mkv\n");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(reader), {}), "a.mkv\nb.mkv\n");
  std::string line;
  EXPECT_TRUE(read_listing_line(first, line));
  EXPECT_EQ(line, "a.mkv");
  close_listing(first);
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(".")) left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"b.mkv", DIRECTORY_LISTING}));
}

// Larger than the listing held in memory: the rest is read from the file as
// this run wrote it, even once another run has replaced it.
TEST_F(DirCommand, ReadsALongListingFromItsOwnFile) {
  std::string expected;
  for (int i = 0; i < 4000; ++i) {
    const std::string name = "name " + std::string(40, 'x') + std::to_string(10000 + i) + ".mkv";
    touch(name);
    expected += name + "\n";
  }
  const std::string_view words[] = {"*.mkv"};
  directory_listing file;
  folder here;
  ASSERT_TRUE(run_dir({verb::dir_patterns, words, DIRECTORY_LISTING}, file, here));
  EXPECT_EQ(slurp(DIRECTORY_LISTING), expected);
  touch("other.tmp", "other\n");
  fs::rename("other.tmp", DIRECTORY_LISTING);
  std::string handed;
  for (std::string line; read_listing_line(file, line);) handed += line + "\n";
  close_listing(file);
  EXPECT_EQ(handed, expected);
}

// A file that shares the listing file (a hard link) keeps what it holds.
TEST_F(DirCommand, ReplacesAListingFileWithAnotherName) {
  touch("a.mkv");
  auto check = [this](auto file) {
    const char* listing = file.name;
    touch("other", "keep\n");
    fs::create_hard_link("other", listing);
    const std::string_view words[] = {"a.mkv"};
    folder here;
    EXPECT_TRUE(run_dir({verb::dir_name, words, listing}, file, here));
    close_listing(file);
    EXPECT_EQ(slurp("other"), "keep\n") << listing;
    EXPECT_EQ(slurp(listing), "a.mkv\n") << listing;
    EXPECT_EQ(fs::hard_link_count(listing), 1u) << listing;
  };
  check(lookup_listing{});
  check(directory_listing{});
}

// A lookup held in memory is written only when flushed, with no check of the
// name per lookup: when the program
// may wait for a person, the file named tagnix.tmp holds exactly the last
// lookup's listing, or nothing could be written.
TEST_F(DirCommand, TheLookupListingHoldsTheLastLookupWhenSettled) {
  touch("a.mkv");
  touch("long name.mkv");
  lookup_listing file;
  auto lookup = [&file](std::string_view name) {
    const std::string_view words[] = {name};
    std::string line = "(could not open)";
    folder here;
    if (run_dir({verb::dir_name, words, LOOKUP_LISTING}, file, here) && !read_listing_line(file, line))
      line = "(no line)";
    return line;
  };
  // The first lookup writes the file; later ones are written
  // when flushed, and never through a name that has moved meanwhile.
  EXPECT_EQ(lookup("long name.mkv"), "long name.mkv");
  EXPECT_EQ(slurp(LOOKUP_LISTING), "long name.mkv\n");
  EXPECT_EQ(lookup("a.mkv"), "a.mkv");
  EXPECT_EQ(slurp(LOOKUP_LISTING), "long name.mkv\n");
  flush_listing(file);
  EXPECT_EQ(slurp(LOOKUP_LISTING), "a.mkv\n");
  EXPECT_EQ(lookup("missing"), "(no line)");
  flush_listing(file);
  EXPECT_EQ(slurp(LOOKUP_LISTING), "");

  fs::remove(LOOKUP_LISTING);
  EXPECT_EQ(lookup("a.mkv"), "a.mkv");
  flush_listing(file);
  EXPECT_EQ(slurp(LOOKUP_LISTING), "a.mkv\n");

  fs::rename(LOOKUP_LISTING, "moved");
  EXPECT_EQ(lookup("long name.mkv"), "long name.mkv");
  flush_listing(file);
  EXPECT_EQ(slurp(LOOKUP_LISTING), "long name.mkv\n");
  EXPECT_EQ(slurp("moved"), "a.mkv\n");

  fs::create_hard_link(LOOKUP_LISTING, "linked");
  EXPECT_EQ(lookup("a.mkv"), "a.mkv");
  flush_listing(file);
  EXPECT_EQ(slurp(LOOKUP_LISTING), "a.mkv\n");
  EXPECT_EQ(slurp("linked"), "long name.mkv\n");

  fs::remove(LOOKUP_LISTING);
  fs::create_symlink("moved", LOOKUP_LISTING);
  EXPECT_EQ(lookup("long name.mkv"), "long name.mkv");
  flush_listing(file);
  EXPECT_EQ(slurp("moved"), "a.mkv\n");
  EXPECT_EQ(lookup("a.mkv"), "(could not open)");
  EXPECT_EQ(slurp("moved"), "a.mkv\n");
  close_listing(file);
}

TEST_F(DirCommand, AFolderIsNoListing) {
  fs::create_directory(LOOKUP_LISTING);
  lookup_listing file;
  const std::string_view words[] = {"x"};
  folder here;
  EXPECT_FALSE(run_dir({verb::dir_name, words, LOOKUP_LISTING}, file, here));
}

using RenCommand = InTempFolder;

TEST_F(RenCommand, RenamesInsideTheFolder) {
  touch("a", "A");
  ren("a", "b");
  EXPECT_FALSE(fs::exists("a"));
  EXPECT_EQ(slurp("b"), "A");
}

TEST_F(RenCommand, NeverReplacesOrMovesOut) {
  touch("a", "A");
  touch("b", "B");
  fs::create_directory("d");
  ren("a", "b");
  ren("a", "d");
  ren("a", "d/a");
  ren("a", "");
  ren("missing", "c");
  EXPECT_EQ(slurp("a"), "A");
  EXPECT_EQ(slurp("b"), "B");
  EXPECT_TRUE(fs::is_empty("d"));
  EXPECT_FALSE(fs::exists("c"));
}

TEST_F(RenCommand, KeepsAHardLinkedTarget) {
  touch("a", "A");
  fs::create_hard_link("a", "b");
  ren("a", "b");
  EXPECT_TRUE(fs::exists("a"));
  EXPECT_TRUE(fs::exists("b"));
  EXPECT_FALSE(fs::exists(".tagnix-" + std::to_string(getpid()) + "-0.ren"));
}

} // namespace
} // namespace tagnix::platform
