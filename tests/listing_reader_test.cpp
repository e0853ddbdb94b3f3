// The listing reader's rule over bytes, held whole or arriving in parts.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/take_line.h"

namespace tagnix::platform {
namespace {

// The lines of `bytes`, held whole, and fed `step` bytes at a time.
std::vector<std::string> read_all(const std::string& bytes, std::size_t step = 0) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  std::string line;
  if (step == 0) {
    while (take_line(bytes, at, line, false) == line_read::line) lines.push_back(line);
    return lines;
  }
  std::string fed;
  for (;;) {
    const line_read r = take_line(fed, at, line, fed.size() < bytes.size());
    if (r == line_read::end) return lines;
    if (r == line_read::line)
      lines.push_back(line);
    else
      fed = bytes.substr(0, fed.size() + step);
  }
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
  for (const auto& c : cases) {
    SCOPED_TRACE("listing " + testing::PrintToString(c.bytes.substr(0, 40)));
    for (std::size_t step : {0, 1, 7, 1000}) {
      SCOPED_TRACE("read by " + std::to_string(step));
      EXPECT_EQ(read_all(c.bytes, step), c.expected) << "listing \"" << c.bytes.substr(0, 40) << "\" by " << step;
    }
  }
}

} // namespace
} // namespace tagnix::platform
