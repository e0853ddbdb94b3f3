// The listing files under Wine: while a second run works in the folder, and
// where their names lead to other files.
#include "wine.h"

namespace tagnix::e2e {
namespace {

using WineListing = Wine;

// The second run starts while the first waits at its first prompt, still
// going through its listing: the second's interpreter cannot overwrite the
// listing and says so, and that run reviews nothing. Once the first run has
// ended, the listing can be written again.
TEST_F(WineListing, ASecondRunCannotOverwriteAListingBeingGoneThrough) {
  for (const char* name : {"[G] a.mkv", "[G] b.mkv", "[G] c.txt"}) touch(name);
  outcome second;
  run_options options;
  options.at_prompt = [&](const std::string& out) {
    if (occurrences(out, PROMPT) == 1) {
      const fs::path own = make_temp("tagnix-io-");
      second = run({"*.txt"}, "y\n", {.err_folder = own});
      fs::remove_all(own);
    }
    return reply{"n\n"};
  };
  const outcome first = run({"*.mkv"}, "", options);
  EXPECT_EQ(first.out, crlf(asked("[G] a.mkv", "a [G].mkv") + asked("[G] b.mkv", "b [G].mkv")));
  EXPECT_EQ(second.out, "");
  EXPECT_EQ(second.err, WINE_SHARING);
  EXPECT_EQ(content("tagnix2.tmp"), utf16("[G] a.mkv\r\n[G] b.mkv\r\n"));
  EXPECT_EQ(entries(), (std::vector<std::string>{"[G] a.mkv", "[G] b.mkv", "[G] c.txt"}));

  EXPECT_EQ(run({"*.txt"}, "n\n").out, crlf(asked("[G] c.txt", "c [G].txt")));
  EXPECT_EQ(content("tagnix2.tmp"), utf16("[G] c.txt\r\n"));
}

// A listing's name that leads to another file (a symbolic link, which Wine 8
// reports as no reparse point, or a hard link) is never written through: no
// dir is run into it, the lookup says it could not open the listing, and
// multiple file mode reviews nothing. The file it leads to keeps its bytes.
TEST_F(WineListing, NeverWritesThroughALink) {
  const struct {
    const char* what;
    void (*make)(const fs::path& link, const fs::path& target);
  } kinds[] = {
      {"a symbolic link", [](const fs::path& l, const fs::path& t) { fs::create_symlink(t.filename(), l); }},
      {"a hard link", [](const fs::path& l, const fs::path& t) { fs::create_hard_link(t, l); }},
  };
  touch("[G] a.mkv");
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.what);
    touch("notes", "mine");
    remove_listings();
    kind.make(work_ / "tagnix.tmp", work_ / "notes");
    const outcome looked_up = run({"[G] a.mkv"}, "y\n");
    EXPECT_EQ(looked_up.out, crlf(could_not_open("[G] a.mkv")));
    EXPECT_EQ(looked_up.err, crlf(DENIED));
    EXPECT_EQ(content("notes"), "mine");
    remove_listings();
    kind.make(work_ / "tagnix2.tmp", work_ / "notes");
    const outcome listed = run({"*.mkv"}, "y\n");
    EXPECT_EQ(listed.out, "");
    EXPECT_EQ(listed.err, crlf(DENIED));
    EXPECT_EQ(content("notes"), "mine");
    EXPECT_TRUE(exists("[G] a.mkv"));
    remove_listings();
  }
}

// A proposal that Windows would store as a listing file's name: Win32 drops
// trailing blanks and dots and ignores letter case, so the file would become
// the listing that the next run empties. Refused as the listing names are.
TEST_F(WineListing, RefusesAProposalWindowsStoresAsAListingName) {
  const struct {
    std::string name, proposed;
  } cases[] = {
      {"tagnix2.tmp [ABCD1234]", "tagnix2.tmp "},
      {"TAGNIX.TMP. [ABCD1234]", "TAGNIX.TMP. "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    touch(c.name, "video");
    remove_listings();
    const outcome r = run({c.name}, "y\n");
    EXPECT_EQ(r.out, crlf(renamed(c.name, c.proposed)));
    EXPECT_EQ(r.err, crlf(DUPLICATE));
    EXPECT_EQ(content(c.name), "video");
    fs::remove(work_ / c.name);
  }
}

// A name that begins with U+FEFF, listed by cmd /u without a console: the
// interpreter writes no byte-order mark, so that character is the name's own
// and stays, in either mode.
TEST_F(WineListing, KeepsAByteOrderMarkThatBeginsAName) {
  const std::string name = "\xEF\xBB\xBFShow [ABCD1234].mkv", proposed = "\xEF\xBB\xBFShow.mkv";
  touch(name, "data");
  for (const std::vector<std::string>& words : {std::vector<std::string>{name}, std::vector<std::string>{"*.mkv"}}) {
    SCOPED_TRACE(words[0]);
    remove_listings();
    EXPECT_EQ(run(words, "n\n").out, crlf(asked(name, proposed)));
  }
  EXPECT_EQ(run({name}, "y\n").out, crlf(renamed(name, proposed)));
  EXPECT_EQ(content(proposed), "data");
}

} // namespace
} // namespace tagnix::e2e
