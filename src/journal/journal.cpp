/*
 * Keeps one run's journal and lists the kept ones. The first before_rename opens the file; a
 * refusal waits in `pending` until the next record or close writes it. A failure while recording
 * ends the journal for the run, and the rename goes on.
 */
#include "journal.h"

#include <chrono>
#include <new>

#include "journal_text.h"
#include "platform/journal_file.h"

namespace tagnix::journal {

namespace {

// A run that tries this many names, each taken already, keeps no journal.
constexpr unsigned NAME_TRIES = 10;

// Splits one reading of the clock, so both parts belong together: 1,500,000 microseconds give 1
// and 500,000.
when now() {
  using namespace std::chrono;
  const auto since = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
  return {since / 1'000'000, since % 1'000'000};
}

void give_up(writer& w) {
  platform::close_journal(w.file);
  w.given_up = true;
  w.pending.clear();
}

// The folders are settled before anything is removed or made, so a run that cannot tell its own
// folder leaves the journal untouched.
bool open(writer& w) {
  const platform::journal_place place = platform::journal_folder();
  if (place.folder.empty() || !platform::make_journal_folder(place.folder)) return false;
  const std::string here = platform::current_folder();
  if (here.empty()) return false;
  const when at = now();
  for (const std::string& old : to_remove(platform::journal_names(place.folder), at))
    platform::remove_journal_file(platform::journal_path(place.folder, old));
  bool made = false;
  for (unsigned attempt = 0; attempt < NAME_TRIES && !made; ++attempt)
    made = platform::make_journal_file(
        platform::journal_path(place.folder, file_name(at, platform::process_id(), attempt)), w.file);
  if (!made) return false;
  // Only held here: it goes out in one write with the first record.
  w.pending = opening(here);
  return true;
}

// Clears the text only once it is written.
bool write_pending(writer& w) {
  if (!platform::write_journal(w.file, w.pending)) return false;
  w.pending.clear();
  return true;
}

} // namespace

void before_rename(writer& w, std::string_view record) {
  if (w.given_up) return;
  try {
    if (w.file.fd < 0 && !open(w)) return give_up(w);
    // Most records have nothing pending before them, and go straight in.
    if (w.pending.empty()) {
      if (!platform::write_journal(w.file, record)) give_up(w);
      return;
    }
    // One write carries the earlier refusal or the opening ahead of the new record, which keeps
    // the log in order.
    w.pending.append(record);
    if (!write_pending(w)) give_up(w);
  } catch (const std::bad_alloc&) {
    give_up(w);
  }
}

void add_refusal(writer& w, const char* refusal) {
  if (w.file.fd < 0) return;
  try {
    w.pending += refusal_record(refusal);
  } catch (const std::bad_alloc&) {
    give_up(w);
  }
}

// The file is closed whether or not the last write succeeds.
void close(writer& w) {
  if (w.file.fd < 0) return;
  write_pending(w);
  platform::close_journal(w.file);
}

// An empty `runs` alone does not mean that no journal is kept; `why` tells that.
kept kept_runs() {
  kept k;
  const platform::journal_place place = platform::journal_folder();
  k.folder = place.folder;
  if (place.folder.empty()) {
    k.why = place.why;
    return k;
  }
  if (!platform::journal_writable(place.folder, k.why)) return k;
  for (const std::string& name : runs_newest_first(platform::journal_names(place.folder)))
    k.runs.push_back(platform::journal_path(place.folder, name));
  return k;
}

} // namespace tagnix::journal
