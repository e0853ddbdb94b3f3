#include <cstdio>
#include <vector>

#include "cli.h"
#include "platform/platform.h"
#include "tags/tags.h"

namespace tagnix {

void multiple_file_mode(std::string& word, bool multiple, session& run) {
  if (verbose) print("Multiple file mode.\n");

  const std::string pattern = (word.starts_with('*') || !multiple) ? word : "*." + word;
  // A blank parts the pattern into separate arguments of dir; no other
  // character of it means anything.
  std::vector<std::string_view> pieces;
  for (std::size_t at = 0; at < pattern.size();) {
    const std::size_t end = std::min(pattern.find(' ', at), pattern.size());
    if (end > at) pieces.push_back(std::string_view(pattern).substr(at, end - at));
    at = end + 1;
  }
  platform::directory_listing listing;
  if (!platform::run_dir({platform::verb::dir_patterns, pieces, listing.name}, listing, run.folder)) return;
  // Once standard output has failed, nobody sees a proposal: no more reviews.
  while (!output_failed() && platform::read_listing_line(listing, word)) {
    if (verbose) print(std::string(FILENAME_TRACE) + word + "\n");
    review_file(word, run);
  }
  platform::close_listing(listing);
}

} // namespace tagnix
