// Fuzz target for the listing reader: every input is the whole content of a
// listing file, any bytes at all (CR, LF, NUL, lines of any length). The lines
// read must be exactly those of the reading model below, whether the listing
// is held whole or read from its file in parts.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "platform/take_line.h"

namespace {

using tagnix::platform::MAX_LINE;

// The listing as the program must read it: a read takes at most MAX_LINE
// bytes and ends after a line feed; the line feed, and a carriage return right
// before it, are no part of the name, also when the read limit fell between
// the two; a name ends at a NUL byte.
std::vector<std::string> model(std::string_view data) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < data.size()) {
    std::size_t end = std::min(data.size(), at + MAX_LINE);
    const std::size_t lf = data.find('\n', at);
    if (lf != std::string_view::npos && lf < end) end = lf + 1;
    std::string_view piece = data.substr(at, end - at);
    at = end;
    const std::size_t nul = piece.find('\0');
    if (nul != std::string_view::npos) {
      lines.emplace_back(piece.substr(0, nul));
      continue;
    }
    if (piece.ends_with('\n')) {
      piece.remove_suffix(1);
      if (piece.ends_with('\r')) piece.remove_suffix(1);
    } else if (piece.ends_with('\r') && at < data.size() && data[at] == '\n') {
      piece.remove_suffix(1);
      ++at;
    }
    lines.emplace_back(piece);
  }
  return lines;
}

[[noreturn]] void fail(const char* what, std::size_t index, std::string_view got, std::string_view expected) {
  std::fprintf(stderr, "listing reader: %s at line %zu\n got (%zu bytes): ", what, index, got.size());
  std::fwrite(got.data(), 1, got.size(), stderr);
  std::fprintf(stderr, "\n expected (%zu bytes): ", expected.size());
  std::fwrite(expected.data(), 1, expected.size(), stderr);
  std::fputc('\n', stderr);
  std::abort();
}

// The listing's rest as a file would give it, in short reads of 1 to 7 bytes.
std::string_view rest;
long long read_rest(char* to, std::size_t size, unsigned long long at) {
  if (at >= rest.size()) return 0;
  const std::size_t n =
      std::min({size, rest.size() - static_cast<std::size_t>(at), static_cast<std::size_t>(1 + at % 7)});
  std::memcpy(to, rest.data() + at, n);
  return static_cast<long long>(n);
}

void check(tagnix::platform::listing_reader& listing, const std::vector<std::string>& expected) {
  std::size_t index = 0;
  // The line already holds something: the reader must replace it, not append.
  std::string line = "stale";
  while (tagnix::platform::read_listing_line(listing, line)) {
    if (index >= expected.size()) fail("a line too many", index, line, "");
    if (line.size() > MAX_LINE) fail("a line over the limit", index, line, expected[index]);
    if (line != expected[index]) fail("a wrong line", index, line, expected[index]);
    ++index;
  }
  if (index != expected.size()) fail("a line missing", index, "", expected[index]);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> expected = model(bytes);

  // Held whole in memory, as a listing that was just written is.
  tagnix::platform::listing_reader held;
  held.bytes.assign(bytes);
  check(held, expected);

  // Read from its file a part at a time, as a long listing is.
  rest = bytes;
  tagnix::platform::listing_reader long_one;
  long_one.read_rest = read_rest;
  check(long_one, expected);
  return 0;
}
