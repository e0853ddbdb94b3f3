// tagnix-undo.exe end to end under Wine: logs that tagnix.exe wrote (CR LF)
// taken back through Wine's cmd.exe. tagnix-undo.exe is taken from beside
// TAGNIX_E2E_BINARY; the fixture is in wine.h.
#include <algorithm>

#include "undo_texts.h"
#include "wine.h"

namespace tagnix::undo_e2e {
namespace {

class WineUndo : public Wine {
protected:
  outcome tagnix(const std::vector<std::string>& args, const std::string& input) { return run_in_console(args, input); }
  outcome undo(const std::vector<std::string>& args, const std::string& input, int status = 0) {
    return run(args, input,
               {.status = status, .binary = (fs::path(binary_).parent_path() / "tagnix-undo.exe").string()});
  }
};

TEST_F(WineUndo, TakesBackALoggedRunExactly) {
  touch("[G] a [ABCD1234].mkv", "a");
  touch("[G] b [ABCD1234].mkv", "b");
  touch("Café [x264].mkv", "c");
  touch("plain.mkv");
  const outcome logged = tagnix({"*.mkv"}, "y\ny\ny\ny\n");
  ASSERT_EQ(entries(), (std::vector<std::string>{"Café.mkv", "a [G].mkv", "b [G].mkv", "plain.mkv"}));
  touch("tagnix.log", logged.out);

  struct names {
    std::string old_name, new_name;
  };
  std::vector<names> renames = {
      {"[G] a [ABCD1234].mkv", "a [G].mkv"}, {"[G] b [ABCD1234].mkv", "b [G].mkv"}, {"Café [x264].mkv", "Café.mkv"}};
  // Newest first: the reverse of the order in which tagnix.exe met them.
  const auto logged_at = [&](const names& n) { return logged.out.find(crlf(ren(n.old_name, n.new_name))); };
  std::sort(renames.begin(), renames.end(),
            [&](const names& a, const names& b) { return logged_at(a) > logged_at(b); });
  std::string expected;
  for (const names& n : renames) expected += crlf(renamed(n.new_name, n.old_name));
  const outcome r = undo({"tagnix.log"}, "y\ny\ny\n");
  EXPECT_EQ(r.out, expected);
  EXPECT_EQ(entries(), (std::vector<std::string>{"Café [x264].mkv", "[G] a [ABCD1234].mkv", "[G] b [ABCD1234].mkv",
                                                 "plain.mkv", "tagnix.log"}));
  EXPECT_EQ(content("[G] a [ABCD1234].mkv"), "a");
  EXPECT_EQ(content("Café [x264].mkv"), "c");
}

TEST_F(WineUndo, NeverReplacesAFile) {
  touch("tagnix.log", crlf("rename (y, default = n):  " + ren("[G] a.mkv", "a [G].mkv")));
  touch("[G] a.mkv", "first");
  touch("a [G].mkv", "second");
  EXPECT_EQ(undo({"tagnix.log"}, "y\n", 1).out, crlf(taken(1, "a [G].mkv", "[G] a.mkv")));
  EXPECT_EQ(content("[G] a.mkv"), "first");
  EXPECT_EQ(content("a [G].mkv"), "second");
}

TEST_F(WineUndo, TellsABadLog) {
  const outcome r = undo({"missing.log"}, "", 2);
  EXPECT_EQ(r.err, crlf(cannot_read("missing.log", "there is no such file")));
}

} // namespace
} // namespace tagnix::undo_e2e
