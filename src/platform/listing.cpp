// The listing reader.
#include <cstring>

#include "platform.h"

namespace tagnix::platform {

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
