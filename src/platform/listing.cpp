// The parts of the platform layer that are the same everywhere.
#include <cstring>

#include "platform.h"

namespace tagnix::platform {

std::string shown_text(const command& c) {
  std::string text;
  std::size_t size = 16 + c.listing.size();
  for (std::string_view word : c.words) size += word.size() + 3;
  text.reserve(size);
  switch (c.what) {
  case verb::dir_name:
  case verb::dir_patterns: {
    text = "dir /b";
    const bool quoted = c.what == verb::dir_name;
    for (std::string_view word : c.words) {
      text += quoted ? " \"" : " ";
      text += word;
      if (quoted) text += '"';
    }
    text += " > ";
    text += c.listing;
    break;
  }
  case verb::ren:
    text = "ren";
    for (std::string_view word : c.words) {
      text += " \"";
      text += word;
      text += '"';
    }
    break;
  }
  return text;
}

bool read_listing_line(std::FILE* listing, std::string& line) {
  char buffer[MAX_LINE + 1];
  if (!std::fgets(buffer, sizeof buffer, listing)) return false;
  // A name ends at a NUL byte, as it would in any C string; whatever follows
  // it up to the line break has been read and is dropped.
  std::size_t n = std::strlen(buffer);
  if (n > 0 && buffer[n - 1] == '\n') {
    --n;
    if (n > 0 && buffer[n - 1] == '\r') --n;
  } else if (n == MAX_LINE && buffer[n - 1] == '\r') {
    // A CR LF split by the read limit is still one line break. Only a full
    // read can split one: a shorter read that ends in CR was cut at a NUL
    // and has had its line break already.
    int next = std::getc(listing);
    if (next == '\n')
      --n;
    else if (next != EOF)
      std::ungetc(next, listing);
  }
  line.assign(buffer, n);
  return true;
}

void close_listing(std::FILE* listing) { std::fclose(listing); }

} // namespace tagnix::platform
