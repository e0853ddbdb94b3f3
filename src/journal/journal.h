// The journal that tagnix keeps of its renames, a file per run in the user's
// state folder, so that tagnix-undo can take a run back without a saved
// log. Silent: where it cannot be kept, tagnix goes on without it and says
// nothing. TAGNIX_JOURNAL=off turns it off.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/journal_file.h"

namespace tagnix::journal {

// One run's journal, made at its first rename; the kept runs beyond the
// limits of journal_text.h go then.
struct writer {
  platform::journal_file file{};
  bool given_up = false; // no more is tried in this run
  std::string pending{}; // written before the next rename, and at the end
};

// Records a rename before it is made: `record` is what tagnix printed for
// it (rename_record of journal_text.h). When this returns, the record and
// all before it have been handed to the operating system, so that a run
// killed after it leaves the record behind.
void before_rename(writer& w, std::string_view record);

// After the rename: its refusal, where it was told one (nullptr: none).
void add_refusal(writer& w, const char* refusal);
inline void after_rename(writer& w, const char* refusal) {
  if (refusal) add_refusal(w, refusal);
}

// Writes what is pending and closes the file.
void close(writer& w);

// The kept runs' files, newest first, and the journal's folder; or, where no
// journal is kept, why not.
struct kept {
  std::string folder{};
  std::string why{}; // set where no journal is kept
  std::vector<std::string> runs{};
};
kept kept_runs();

} // namespace tagnix::journal
