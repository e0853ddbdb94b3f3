#include "dialogue/dialogue.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/platform.h"

namespace tagnix {

namespace {

bool failed = false;
int first_errno = 0; // the errno of the first failed write, once known
bool told = false;

void note_failure() {
  if (!failed) first_errno = errno;
  failed = true;
}

// Out of the way of output_failed, which every review asks twice.
[[gnu::noinline]] bool told_failure() {
  if (!told) {
    told = true;
    // A failed write's buffered bytes are gone, so nothing more goes to it.
    std::string why = "Standard output could not be written";
    if (first_errno != 0) why.append(": ").append(std::strerror(first_errno));
    platform::write_error(why + "; nothing more is renamed.\n");
  }
  return true;
}

} // namespace

void print(std::string_view text) {
  if (!platform::write_output(text)) note_failure();
}

bool output_failed() {
  // A console write fails without the stream's error mark (Windows).
  if (!failed && !std::ferror(stdout)) return false;
  return told_failure();
}

bool output_flushed() {
  if (!platform::flush_output()) note_failure();
  return !output_failed();
}

// An answer already read ahead is taken without a wait, and then the prompt
// goes out with what follows it (on a y, the rename command, which is shown
// before the rename).
int read_answer(answers& in, const std::function<void()>& before_wait) {
  int first = EOF;
  for (;;) {
    if (in.at == in.end) {
      if (in.ended) return first;
      // A person may be kept waiting from here on; answers piped in ahead
      // keep nobody waiting.
      if (before_wait && !platform::input_ready()) before_wait();
      if (!output_flushed()) return EOF;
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
