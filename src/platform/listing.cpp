// The listing reader, the same on every platform.
#include "dir_match.h"
#include "platform.h"
#include "take_line.h"

namespace tagnix::platform {

namespace {

// What is read of a listing's rest at a time.
constexpr std::size_t REST_CHUNK = 64 * 1024;

} // namespace

bool read_listing_line(listing_reader& reader, std::string& line) {
  for (;;) {
    switch (take_line(reader.bytes, reader.at, line, static_cast<bool>(reader.read_rest))) {
    case line_read::line:
      return true;
    case line_read::end:
      return false;
    case line_read::more_needed:
      break;
    }
    std::string& bytes = reader.bytes;
    bytes.erase(0, reader.at);
    reader.at = 0;
    const std::size_t part = bytes.size(); // the start of a line, which the rest goes on
    bytes.resize(part + REST_CHUNK);
    const long long got = reader.read_rest(bytes.data() + part, REST_CHUNK, reader.rest_at);
    // A listing that can be read no further ends before the line it cut:
    // part of a name could name another file.
    bytes.resize(got < 0 ? 0 : part + static_cast<std::size_t>(got));
    if (got > 0)
      reader.rest_at += static_cast<unsigned long long>(got);
    else
      reader.read_rest = nullptr;
  }
}

bool names_a_listing(std::string_view name) {
  // Asked of every new name, which is seldom either listing's length.
  constexpr std::string_view lookup = LOOKUP_LISTING, directory = DIRECTORY_LISTING;
  return (name.size() == lookup.size() && equal_folded(name, lookup)) ||
         (name.size() == directory.size() && equal_folded(name, directory));
}

} // namespace tagnix::platform
