#include "dialogue.h"

#include <cstdio>

namespace tagnix {

void print(std::string_view text) { platform::write_output(text); }

// An answer already read ahead is taken without a wait, and then the prompt
// goes out with what follows it (on a y, the rename command, which is shown
// before the rename).
int read_answer(answers& in, platform::lookup_listing* lookup) {
  int first = EOF;
  for (;;) {
    if (in.at == in.end) {
      if (in.ended) return first;
      // A person may be kept waiting from here on.
      if (lookup) platform::flush_listing(*lookup);
      if (std::fflush(stdout) != 0) return EOF;
      in.at = 0;
      in.end = platform::read_input(in.buffer, sizeof in.buffer);
      if (in.end == 0) {
        in.ended = true;
        return first;
      }
    }
    const char c = in.buffer[in.at++];
    if (first == EOF) first = static_cast<unsigned char>(c);
    if (c == '\n') return first;
  }
}

} // namespace tagnix
