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
  };
  for (const auto& [what, raw, expected] : cases) EXPECT_EQ(log_text(raw), expected) << what;
}

} // namespace
} // namespace tagnix::undo
