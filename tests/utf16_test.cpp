// The one UTF-16 decoder, as Windows' names, cmd /u's listings and
// PowerShell's logs reach it.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "platform/utf16.h"

namespace tagnix::platform {
namespace {

using namespace std::string_literals;

// Each case is decoded twice, from 16-bit units and from the same units laid out as bytes, against
// one expected UTF-8 text.
TEST(Utf16, DecodesUnitsAndBytesByOneRule) {
  // Literals are split before "a" because a hex escape would take that letter as one more digit. A
  // lone surrogate keeps its value as three bytes: D83D gives ED A0 BD.
  const std::vector<std::tuple<const char*, std::u16string, std::string>> cases = {
      {"ASCII and two and three bytes", u"a\u00e9\u6771", "a\xC3\xA9\xE6\x9D\xB1"},
      {"a surrogate pair", u"\U0001F600", "\xF0\x9F\x98\x80"},
      {"a lone high surrogate, then a letter",
       u"\xD83D"
       u"a"s,
       "\xED\xA0\xBD"
       "a"},
      {"a lone low surrogate at the end", u"a\xDE00"s, "a\xED\xB8\x80"},
      {"a byte-order mark is a character here", u"\uFEFFa",
       "\xEF\xBB\xBF"
       "a"},
  };
  for (const auto& [what, units, utf8] : cases) {
    SCOPED_TRACE(what);
    EXPECT_EQ(utf8_of_utf16(units), utf8);
    std::string bytes;
    // Low byte first, whatever the host's byte order: U+6771 becomes 71 67.
    for (char16_t u : units) bytes += {static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
    EXPECT_EQ(utf8_of_utf16le(bytes), utf8);
    EXPECT_EQ(utf8_of_utf16le(bytes + "x"), utf8) << "an odd last byte is left out";
  }
}

} // namespace
} // namespace tagnix::platform
