// The console front end: the review of one file and multiple file mode.
#pragma once

#include <string>
#include <string_view>

#include "dialogue/dialogue.h"
#include "journal/journal.h"
#include "platform/platform.h"

namespace tagnix {

// What a run keeps from one review to the next.
struct session {
  platform::folder folder;
  platform::lookup_listing lookup;
  answers input;
  journal::writer journal;
  // Reused from one review to the next, so that a review allocates nothing.
  std::string listed{}, proposed{}, shown{};
  // Before a person may be waited for, and at the end: the folder's lock goes
  // back first, then the lookup listing is written.
  void before_wait() {
    folder.before_wait();
    platform::flush_listing(lookup);
  }
};

// Looks `name` up in the current folder, shows the proposed name, asks, and
// renames on a lower-case y. All it has to report, it prints.
void review_file(std::string_view name, session& run);

// Lists the files that `word` (a pattern, or an extension when `multiple` is
// on and it does not begin with *) matches, and reviews each in listing order.
void multiple_file_mode(std::string& word, bool multiple, session& run);

} // namespace tagnix
