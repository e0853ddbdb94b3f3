// The directory listing under Wine while a second run works in the folder.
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

} // namespace
} // namespace tagnix::e2e
