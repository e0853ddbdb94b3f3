// The listing reader, the same on every platform.
#include <algorithm>

#include "dir_match.h"
#include "platform.h"

namespace tagnix::platform {

namespace {

// What is read of a listing's rest at a time.
constexpr std::size_t REST_CHUNK = 64 * 1024;

} // namespace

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

bool read_listing_line(listing_file& file, std::string& line) {
  for (;;) {
    switch (take_line(file.bytes, file.at, line, !file.complete)) {
    case line_read::line:
      return true;
    case line_read::end:
      return false;
    case line_read::more_needed:
      break;
    }
    file.bytes.erase(0, file.at);
    file.at = 0;
    file.held = false;
    const std::size_t kept = file.bytes.size();
    file.bytes.resize(kept + REST_CHUNK);
    const long long got =
        file.read_rest ? file.read_rest(file.rest_fd, file.bytes.data() + kept, REST_CHUNK, file.rest_at) : 0;
    // A listing that can be read no further ends before the line it cut:
    // part of a name could name another file.
    file.bytes.resize(got < 0 ? 0 : kept + static_cast<std::size_t>(got));
    if (got > 0) file.rest_at += static_cast<unsigned long long>(got);
    if (got <= 0) file.complete = true;
  }
}

bool names_a_listing(std::string_view name) {
  return equal_folded(name, LOOKUP_LISTING) || equal_folded(name, DIRECTORY_LISTING);
}

} // namespace tagnix::platform
