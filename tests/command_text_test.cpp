// The command texts: as the user is shown them, and as the Windows command
// interpreter runs them.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/platform.h"

namespace tagnix::platform {
namespace {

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
    SCOPED_TRACE(testing::PrintToString(c.shown));
    const command shown{c.what, c.words,
                        c.what == verb::ren        ? ""
                        : c.what == verb::dir_name ? LOOKUP_LISTING
                                                   : DIRECTORY_LISTING};
    EXPECT_EQ(shown_text(shown), c.shown);
    EXPECT_EQ(interpreter_text(shown) == c.shown, c.interpreter_gets_it) << c.shown;
  }
}

std::optional<std::string> text(verb what, std::vector<std::string_view> words) {
  return interpreter_text({what, words, what == verb::dir_name ? LOOKUP_LISTING : DIRECTORY_LISTING});
}

TEST(InterpreterText, QuotesEveryWord) {
  struct {
    verb what;
    std::vector<std::string_view> words;
    std::string expected;
  } cases[] = {
      {verb::dir_name, {"[G] a b.mkv"}, R"(dir /b "[G] a b.mkv" > tagnix.tmp)"},
      {verb::dir_patterns, {"*Show", "01.avi"}, R"(dir /b "*Show" "01.avi" > tagnix2.tmp)"},
      {verb::dir_patterns, {"*.avi", "&", "echo", "X"}, R"(dir /b "*.avi" "&" "echo" "X" > tagnix2.tmp)"},
      {verb::ren, {"[G] x.mkv", "x [G].mkv"}, R"(ren "[G] x.mkv" "x [G].mkv")"},
      {verb::ren, {"a & b ^ c | d ! ( ) ; , =", "!x!"}, R"(ren "a & b ^ c | d ! ( ) ; , =" "!x!")"},
      {verb::dir_name, {"Café 東京 ＂＆％.mkv"}, R"(dir /b "Café 東京 ＂＆％.mkv" > tagnix.tmp)"},
      {verb::dir_name, {"a/b"}, R"(dir /b "a/b" > tagnix.tmp)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.expected));
    EXPECT_EQ(text(c.what, c.words), c.expected) << c.expected;
  }
}

// Inside double quotes only % still means something: each is written so that
// no variable can be formed from it.
TEST(InterpreterText, EscapesEveryPercentSign) {
  struct {
    std::string_view word, quoted;
  } cases[] = {
      {"%PATH%.avi", R"("%%cd:~,%PATH%%cd:~,%.avi")"},
      {"50%off%", R"("50%%cd:~,%off%%cd:~,%")"},
      {"100%", R"("100%%cd:~,%")"},
      {"%%", R"("%%cd:~,%%%cd:~,%")"},
      {"%cd:~,%", R"("%%cd:~,%cd:~,%%cd:~,%")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.word)));
    EXPECT_EQ(text(verb::dir_name, {c.word}), "dir /b " + std::string(c.quoted) + " > tagnix.tmp");
    EXPECT_EQ(text(verb::ren, {c.word, "x"}), "ren " + std::string(c.quoted) + " \"x\"");
  }
  EXPECT_EQ(text(verb::dir_patterns, {"*%x%", "%"}), R"(dir /b "*%%cd:~,%x%%cd:~,%" "%%cd:~,%" > tagnix2.tmp)");
}

// What no Windows name holds, and what would end the quotes or the line, or
// make dir list more than the words: never handed to the interpreter.
TEST(InterpreterText, RefusesWhatNoNameCanHold) {
  const std::string_view refused[] = {
      "a\"b",
      "\" & echo X & \"",
      "a\nb",
      "a\rb",
      std::string_view("a\0b", 3),
      "\x01",
      "\x1f",
      "",
      "\xff",
      "Caf\xe9",
      "\xc3",
      "\xc0\xaf",
      "\xed\xa0\x80",
      "\xf4\x90\x80\x80",
      "\xef\xbf\xbd",
      "x\xef\xbf\xbd.mkv",
  };
  for (std::string_view word : refused) {
    SCOPED_TRACE(testing::PrintToString(std::string(word)));
    EXPECT_EQ(text(verb::dir_name, {word}), std::nullopt) << testing::PrintToString(std::string(word));
    EXPECT_EQ(text(verb::dir_patterns, {"*.mkv", word}), std::nullopt);
    EXPECT_EQ(text(verb::ren, {"a", word}), std::nullopt);
    EXPECT_EQ(text(verb::ren, {word, "a"}), std::nullopt);
  }
  EXPECT_EQ(text(verb::dir_patterns, {}), std::nullopt);
  EXPECT_EQ(text(verb::dir_patterns, {"*.avi", "/s"}), std::nullopt);
  EXPECT_EQ(text(verb::dir_name, {"/s"}), std::nullopt);
  EXPECT_EQ(text(verb::ren, {"a", "b/c"}), R"(ren "a" "b/c")");
  EXPECT_EQ(text(verb::dir_name, {"\x7f\xf0\x9f\x8e\xac"}), "dir /b \"\x7f\xf0\x9f\x8e\xac\" > tagnix.tmp");
}

} // namespace
} // namespace tagnix::platform
