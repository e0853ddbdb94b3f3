// The listing reader, the same on every platform.
#include "dir_match.h"
#include "platform.h"
#include "take_line.h"

namespace tagnix::platform {

namespace {

// What is read of a listing's rest at a time.
constexpr std::size_t REST_CHUNK = 64 * 1024;

} // namespace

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
