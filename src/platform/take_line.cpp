// The listing reader's rule over bytes.
#include "take_line.h"

#include <algorithm>

namespace tagnix::platform {

line_read take_line(std::string_view bytes, std::size_t& at, std::string& line, bool more) {
  if (at >= bytes.size()) return more ? line_read::more_needed : line_read::end;
  const std::string_view rest = bytes.substr(at);
  // One read takes at most MAX_LINE characters, through the first line feed.
  const std::size_t feed = rest.substr(0, MAX_LINE).find('\n');
  if (feed == std::string_view::npos && rest.size() < MAX_LINE && more) return line_read::more_needed;
  std::size_t taken = feed == std::string_view::npos ? std::min(rest.size(), MAX_LINE) : feed + 1;
  const std::string_view piece = rest.substr(0, taken);
  // A name ends at a NUL byte, as it would in any C string; whatever follows
  // it up to the line break has been read and is dropped.
  std::size_t n = std::min(piece.find('\0'), piece.size());
  if (n > 0 && piece[n - 1] == '\n') {
    --n;
    if (n > 0 && piece[n - 1] == '\r') --n;
  } else if (n == MAX_LINE && piece[n - 1] == '\r') {
    // A CR LF split by the read limit is still one line break. Only a full
    // read can split one: a shorter read that ends in CR was cut at a NUL
    // and has had its line break already.
    if (rest.size() == MAX_LINE && more) return line_read::more_needed;
    if (rest.size() > MAX_LINE && rest[MAX_LINE] == '\n') {
      --n;
      ++taken;
    }
  }
  line.assign(piece.data(), n);
  at += taken;
  return line_read::line;
}

} // namespace tagnix::platform
