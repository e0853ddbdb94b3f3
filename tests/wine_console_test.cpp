// Names beyond ASCII under Wine, with a console and without one: what the
// interpreter lists, what is renamed, and what the console shows. The fixture
// is in wine.h.
#include "undo_texts.h"
#include "wine.h"

namespace tagnix::e2e {
namespace {

using WineNames = Wine;

// What a console shows, as the pseudo-terminal got it: without its escape
// sequences (Wine's console draws a blank as a cursor move), blanks and line
// breaks.
std::string shown(const std::string& screen) {
  std::string text;
  for (std::size_t at = 0; at < screen.size(); ++at) {
    const char c = screen[at];
    if (c == '\x1b' && at + 1 < screen.size() && screen[at + 1] == '[') {
      at += 2;
      while (at < screen.size() && !(screen[at] >= '@' && screen[at] <= '~')) ++at;
    } else if (c == '\x1b' && at + 1 < screen.size() && screen[at + 1] == ']') {
      while (at < screen.size() && screen[at] != '\a') ++at;
    } else if (c != ' ' && c != '\r' && c != '\n') {
      text += c;
    }
  }
  return text;
}

// Without a console, a narrow listing would carry ☃ as ?, which ren takes for
// a wildcard (Show [x264 1].mkv was renamed), and fullwidth Ａ as A, another
// file's name (that file was asked about twice). Each name is to be shown,
// and renamed, as it is, with a console as well.
TEST_F(WineNames, EveryNameIsItsOwnWithAndWithoutAConsole) {
  const std::string snow = "Show [x264 ☃].mkv";
  for (const bool console : {false, true}) {
    SCOPED_TRACE(console ? "on a console" : "without a console");
    for (const std::string& entry : entries()) fs::remove(work_ / entry);
    remove_listings();
    touch(snow, "snow");
    touch("Show [x264 1].mkv", "one");
    touch("Show [x264 2].mkv", "two");
    run_options options;
    options.at_prompt = [&](const std::string& out) {
      return reply{out.ends_with(crlf(asked(snow, "Show.mkv"))) ? "y\n" : "n\n"};
    };
    const outcome r = console ? run_in_console({"*.mkv"}, "", options) : run({"*.mkv"}, "", options);
    EXPECT_EQ(occurrences(r.out, crlf(ren(snow, "Show.mkv"))), 1U) << console << "\n" << r.out;
    EXPECT_EQ(occurrences(r.out, "ren "), 1U) << console << "\n" << r.out;
    EXPECT_EQ(entries(), (std::vector<std::string>{"Show [x264 1].mkv", "Show [x264 2].mkv", "Show.mkv"})) << console;
    EXPECT_EQ(content("Show.mkv"), "snow") << console;

    for (const std::string& entry : entries()) fs::remove(work_ / entry);
    remove_listings();
    touch("Ａ [x264].avi");
    touch("A [x264].avi");
    const std::string out = (console ? run_in_console({"*.avi"}, "n\nn\n") : run({"*.avi"}, "n\nn\n")).out;
    EXPECT_EQ(occurrences(out, crlf(asked("Ａ [x264].avi", "Ａ.avi"))), 1U) << console << "\n" << out;
    EXPECT_EQ(occurrences(out, crlf(asked("A [x264].avi", "A.avi"))), 1U) << console << "\n" << out;
  }
}

// Without a console the interpreter's own messages come in UTF-16 with the
// listing's; they reach standard error as the text they are.
TEST_F(WineNames, TheInterpretersMessagesStayTextWithoutAConsole) {
  const outcome r = run({"missing.mkv"}, "");
  EXPECT_EQ(r.err, "File not found.\r\n\r\n");
}

// On a console each name shows as it is: written as characters, not as its
// UTF-8 bytes read in the console's code page (CafÃ©). Standard output and
// standard error are the console here.
TEST_F(WineNames, TheConsoleShowsEveryName) {
  const std::string name = "Café 東京 [x264].mkv";
  touch(name);
  const scoped_env whole("TAGNIX_CONSOLE_OUTPUT", "1");
  const outcome tagnix = run_in_console({name}, "n\n");
  EXPECT_NE(shown(tagnix.err).find(shown(asked(name, "Café 東京.mkv"))), std::string::npos) << tagnix.err;

  const std::string undo = (fs::path(binary_).parent_path() / "tagnix-undo.exe").string();
  touch("Café.log", crlf(undo_e2e::logged(name, "Café 東京.mkv")));
  fs::rename(work_ / name, work_ / "Café 東京.mkv");
  const outcome back = run_in_console({"Café.log"}, "n\n", {.binary = undo});
  EXPECT_NE(shown(back.err).find(shown(asked("Café 東京.mkv", name))), std::string::npos) << back.err;
  const outcome missing = run_in_console({"東京.log"}, "", {.status = 2, .binary = undo});
  EXPECT_NE(shown(missing.err).find(shown(undo_e2e::cannot_read("東京.log", "there is no such file"))),
            std::string::npos)
      << missing.err;
}

} // namespace
} // namespace tagnix::e2e
