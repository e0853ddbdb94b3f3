#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/platform.h"

namespace tagnix::platform {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> read_all(const std::string& bytes) {
  std::FILE* f = std::tmpfile();
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::rewind(f);
  std::vector<std::string> lines;
  for (std::string line; read_listing_line(f, line);) lines.push_back(line);
  std::fclose(f);
  return lines;
}

TEST(ListingReader, SplitsLines) {
  using lines = std::vector<std::string>;
  const std::string long_line(1000, 'a');
  struct {
    std::string bytes;
    lines expected;
  } cases[] = {
      {"", {}},
      {"a\nb\n", {"a", "b"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"last without break", {"last without break"}},
      {"\n\n", {"", ""}},
      {"a\rb\n", {"a\rb"}},
      {"lone cr at end\r", {"lone cr at end\r"}},
      {std::string("nul\0rest\nnext\n", 14), {"nul", "next"}},
      {long_line + "\n", {std::string(999, 'a'), "a"}},
      {std::string(999, 'b') + "\n", {std::string(999, 'b'), ""}},
      {std::string(998, 'c') + "\r\nx\n", {std::string(998, 'c'), "x"}},
      {std::string(999, 'e') + "\r\nx\n", {std::string(999, 'e'), "", "x"}},
      {std::string("cr\r\0\n\nx\n", 8), {"cr\r", "", "x"}},
  };
  for (const auto& c : cases) EXPECT_EQ(read_all(c.bytes), c.expected) << "listing \"" << c.bytes.substr(0, 40) << "\"";
}

// The user is shown each command as it would be typed: names in double
// quotes, pattern pieces bare, every byte as it is. The interpreter is handed
// that same text only where nothing in it needs escaping.
TEST(ShownText, IsTheCommandAsTyped) {
  struct {
    verb what;
    std::vector<std::string_view> words;
    std::string shown;
    bool interpreter_gets_it;
  } cases[] = {
      {verb::dir_name, {"a b.mkv"}, R"(dir /b "a b.mkv" > tagnix.tmp)", true},
      {verb::ren, {"[G] x.mkv", "x [G].mkv"}, R"(ren "[G] x.mkv" "x [G].mkv")", true},
      {verb::dir_patterns, {"*Show", "01.avi"}, "dir /b *Show 01.avi > tagnix2.tmp", false},
      {verb::dir_name, {"50%off% & !x!"}, R"(dir /b "50%off% & !x!" > tagnix.tmp)", false},
      {verb::ren, {"a\"b", "\x01"}, "ren \"a\"b\" \"\x01\"", false},
  };
  for (const auto& c : cases) {
    const command shown{c.what, c.words,
                        c.what == verb::ren        ? ""
                        : c.what == verb::dir_name ? LOOKUP_LISTING
                                                   : DIRECTORY_LISTING};
    EXPECT_EQ(shown_text(shown), c.shown);
    EXPECT_EQ(interpreter_text(shown) == c.shown, c.interpreter_gets_it) << c.shown;
  }
}

#ifndef _WIN32

// A fresh folder that the test works in, removed afterwards.
class ScopedTempDir : public ::testing::Test {
protected:
  void SetUp() override {
    saved_ = fs::current_path();
    std::string templ = (fs::temp_directory_path() / "tagnix-platform-XXXXXX").string();
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    dir_ = templ;
    fs::current_path(dir_);
  }
  void TearDown() override {
    fs::current_path(saved_);
    fs::remove_all(dir_);
  }
  static void touch(const std::string& name, const std::string& content = "") { std::ofstream(name) << content; }
  static std::string slurp(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  static std::string dir(std::vector<std::string_view> words, verb what = verb::dir_patterns) {
    run({what, words, DIRECTORY_LISTING});
    return slurp(DIRECTORY_LISTING);
  }
  static void ren(std::string_view from, std::string_view to) {
    const std::string_view words[] = {from, to};
    run({verb::ren, words, {}});
  }
  fs::path saved_, dir_;
};

using DirCommand = ScopedTempDir;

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
  auto folded = [](std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  std::sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
    return std::pair(folded(a), a) < std::pair(folded(b), b);
  });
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
  dir({"a.mkv"});
  EXPECT_EQ(slurp("elsewhere"), "keep\n");
  EXPECT_EQ(open_listing(DIRECTORY_LISTING), nullptr);
}

// The lookup listing is written through a descriptor kept from one lookup to
// the next: whatever happens to the file in between, each lookup leaves the
// file named tagnix.tmp holding exactly its own listing, or writes nothing.
TEST_F(DirCommand, EveryLookupWritesTheFileOfThatName) {
  touch("a.mkv");
  touch("long name.mkv");
  auto lookup = [](std::string_view name) {
    const std::string_view words[] = {name};
    run({verb::dir_name, words, LOOKUP_LISTING});
    std::FILE* f = open_listing(LOOKUP_LISTING);
    std::string line = "(could not open)";
    if (f && !read_listing_line(f, line)) line = "(no line)";
    if (f) close_listing(f);
    return line;
  };
  EXPECT_EQ(lookup("long name.mkv"), "long name.mkv");
  EXPECT_EQ(lookup("a.mkv"), "a.mkv");
  EXPECT_EQ(slurp(LOOKUP_LISTING), "a.mkv\n");
  EXPECT_EQ(lookup("missing"), "(no line)");
  EXPECT_EQ(slurp(LOOKUP_LISTING), "");

  fs::remove(LOOKUP_LISTING);
  EXPECT_EQ(lookup("a.mkv"), "a.mkv");
  EXPECT_EQ(slurp(LOOKUP_LISTING), "a.mkv\n");

  fs::rename(LOOKUP_LISTING, "moved");
  EXPECT_EQ(lookup("long name.mkv"), "long name.mkv");
  EXPECT_EQ(slurp(LOOKUP_LISTING), "long name.mkv\n");
  EXPECT_EQ(slurp("moved"), "a.mkv\n");

  fs::remove(LOOKUP_LISTING);
  fs::create_symlink("moved", LOOKUP_LISTING);
  EXPECT_EQ(lookup("a.mkv"), "(could not open)");
  EXPECT_EQ(slurp("moved"), "a.mkv\n");
}

TEST_F(DirCommand, AFolderIsNoListing) {
  fs::create_directory(LOOKUP_LISTING);
  EXPECT_EQ(open_listing(LOOKUP_LISTING), nullptr);
}

using RenCommand = ScopedTempDir;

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

#endif

} // namespace
} // namespace tagnix::platform
