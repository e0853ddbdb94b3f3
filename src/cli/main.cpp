#include <cstdio>
#include <new>

#include "cli.h"
#include "platform/platform.h"
#include "tags/tags.h"

#ifndef TAGNIX_VERSION
#error "TAGNIX_VERSION comes from project() in CMakeLists.txt"
#endif

namespace {

constexpr const char* USAGE =
    "TAGNIX.EXE - filename stripper VERSION:  %s\n"
    "usage:  <filename or \"*.[avi/mkv/mp4]\"> [verbose] [multiple]\n"
    "\n"
    "TAGNIX is a filename 'stripper' that will attempt to identify and remove\n"
    "unnecessary 'tags' from the filename.  It will identify most hexadecimal\n"
    "checksums and format identifiers.  If a tag cannot be identified, it will\n"
    "ignore it.  When a group tags is used to prefix a file description, it will\n"
    "attempt to move the group tag into the postfix position.  TAGNIX will always\n"
    "ask for confirmation before renaming a file, requiring an affirmative\n"
    "response before renaming.  This program is and will probably forever remain\n"
    "to be a work-in-progress as file naming is constantly changing.\n"
    "\n"
    "Creates or overwrites two temp files:  tagnix.tmp, tagnix2.tmp\n"
    "Get it from the tagnix source repository, where it is built and released.\n"
    "Discuss it on the issue tracker of the tagnix source repository.\n";

} // namespace

int main(int argc, char** argv) {
  using namespace tagnix;
  platform::start();
  const std::vector<std::string> words = platform::command_words(argc, argv);
  if (words.size() < 2) {
    std::printf(USAGE, TAGNIX_VERSION);
    std::fflush(stdout);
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
  journal::close(run.journal);
  platform::flush_listing(run.lookup);
  platform::close_listing(run.lookup);
  output_flushed();
  platform::console_end();
  return 0;
}
