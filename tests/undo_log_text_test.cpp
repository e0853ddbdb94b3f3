// The text of a saved log as the undo's reader takes it: what PowerShell
// writes (UTF-16 LE, UTF-8 with a mark) made UTF-8, anything else as it is.
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "undo/log_text.h"

namespace tagnix::undo {
namespace {

TEST(LogText, ConvertsWhatPowerShellWrites) {
  using namespace std::string_literals;
  const std::vector<std::tuple<const char*, std::string, std::string>> cases = {
      {"UTF-16 LE with its mark, CR LF", "\xFF\xFEr\0e\0n\0 \0\"\0\r\0\n\0"s, "ren \"\r\n"},
      {"two and three bytes of UTF-8", "\xFF\xFE\xE9\0\x71\x67"s, "\xC3\xA9\xE6\x9D\xB1"},
      {"a surrogate pair", "\xFF\xFE\x3D\xD8\x00\xDE"s, "\xF0\x9F\x98\x80"},
      {"a lone surrogate, then a letter",
       "\xFF\xFE\x3D\xD8"
       "a\0"s,
       "\xED\xA0\xBD"
       "a"},
      {"an odd last byte",
       "\xFF\xFE"
       "a\0b"s,
       "a"},
      {"the mark alone", "\xFF\xFE", ""},
      {"UTF-8 with its mark", "\xEF\xBB\xBFren \"a\"", "ren \"a\""},
      {"UTF-8 without one, taken as it is",
       "\xFF"
       "a\xEF\xBB\xBF",
       "\xFF"
       "a\xEF\xBB\xBF"},
      {"nothing", "", ""},
      {"a file written ahead of its text, left by a killed run", "ren \"a\"\n\0\0\0\0"s, "ren \"a\"\n"},
      {"the same in UTF-16 LE", "\xFF\xFEr\0\n\0\0\0\0\0\0"s, "r\n"},
  };
  for (const auto& [what, raw, expected] : cases) {
    SCOPED_TRACE(what);
    EXPECT_EQ(log_text(raw), expected) << what;
  }
}

// A log that runs added to in turn, each part in its own encoding: cmd's >>
// writes UTF-8, Windows PowerShell's Tee-Object -Append UTF-16 with its mark.
// Every part is read, whichever comes first.
TEST(LogText, ReadsEachPartInItsOwnEncoding) {
  const auto utf16 = [](std::string_view text) {
    std::string out = "\xFF\xFE";
    for (char c : text) out += {c, '\0'};
    return out;
  };
  const std::string a = "\r\na -> b\r\nren \"a\" \"b\"\r\n", c = "\r\nc -> d\r\nren \"c\" \"d\"\r\n";
  const struct {
    const char* what;
    std::string raw, expected;
  } cases[] = {
      {"UTF-8, then UTF-16", a + utf16(c), a + c},
      {"UTF-16, then UTF-8", utf16(a) + c, a + c},
      {"UTF-16, then UTF-8 with its mark", utf16(a) + "\xEF\xBB\xBF" + c, a + c},
      {"UTF-8, UTF-16, UTF-8", a + utf16(c) + a, a + c + a},
      {"UTF-16 whose last line has no line break", utf16(a + "x"), a + "x"},
      {"U+FEFF at a line's start inside UTF-16", utf16(a) + "\xFF\xFE" + std::string("x\0\r\0\n\0", 6),
       a + "\xEF\xBB\xBFx\r\n"},
  };
  for (const auto& k : cases) EXPECT_EQ(log_text(k.raw), k.expected) << k.what;
}

} // namespace
} // namespace tagnix::undo
