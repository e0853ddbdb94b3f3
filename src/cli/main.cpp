#include <new>

#include "cli.h"
#include "dialogue/usage.h"
#include "platform/platform.h"
#include "tags/tags.h"

#ifndef TAGNIX_VERSION
#error "TAGNIX_VERSION comes from project() in CMakeLists.txt"
#endif

int main(int argc, char** argv) {
  using namespace tagnix;
  platform::start();
  const std::vector<std::string> words = platform::command_words(argc, argv);
  if (words.size() < 2) {
    print(tagnix_usage(TAGNIX_VERSION));
    output_flushed();
    return 0;
  }
  platform::console_begin();
  trace_writer = print;

  std::string name = words[1].substr(0, platform::MAX_NAME);
  bool multiple = false;
  for (std::size_t i = 2; i < words.size() && i <= 3; ++i) {
    if (words[i].starts_with('v')) verbose = true;
    if (words[i].starts_with('m')) multiple = true;
  }

  session run;
  // Out of memory, the run ends as any failed command ends it: told, with
  // status 0; a listing being made has cleaned up after itself.
  try {
    if (name.starts_with('*') || multiple) {
      multiple_file_mode(name, multiple, run);
    } else {
      if (verbose) print(std::string(FILENAME_TRACE) + name + "\n");
      review_file(name, run);
    }
  } catch (const std::bad_alloc&) {
    platform::say_out_of_memory();
  }
  run.before_wait();
  platform::close_listing(run.lookup);
  output_flushed();
  platform::console_end();
  return 0;
}
