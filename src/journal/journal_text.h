// The journal's pure parts: the name of a run's file, which kept runs go, and
// the text it holds, a log in the grammar tagnix-undo reads: the folder line
// of the run's folder, then each rename's proposal, prompt and ren line as
// tagnix shows them, and a refusal after its ren line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tagnix::journal {

// Runs are kept while they are among the newest KEPT_RUNS and younger than
// KEPT_DAYS; the others go at the start of a later run.
inline constexpr std::size_t KEPT_RUNS = 100;
inline constexpr std::int64_t KEPT_DAYS = 30;

// Seconds and microseconds since 1970-01-01 UTC.
struct when {
  std::int64_t seconds = 0;
  std::int64_t micros = 0;
};

// The run's file: YYYYMMDDTHHMMSS.uuuuuuZ-PID.log, and -N before .log for
// the Nth try after the first, so that names sort by time.
std::string file_name(when at, unsigned long pid, unsigned attempt = 0);

// The time a run's file name tells, or nothing when it is no run's file.
std::optional<when> time_of(std::string_view name);

// "2026-12-31 23:15:02 UTC".
std::string shown_time(when at);

// Of the names in the journal's folder, the runs' files newest first.
std::vector<std::string> runs_newest_first(std::vector<std::string> names);

// Of the names in the journal's folder, the runs' files that go at `now`.
std::vector<std::string> to_remove(std::vector<std::string> names, when now);

// What the file begins with: the folder line of `folder`, after a line
// break, as tagnix-undo --folder prints it.
std::string opening(std::string_view folder);

// One rename's record: what tagnix shows for it on a y, proposal, prompt
// and ren line.
std::string rename_record(std::string_view name, std::string_view proposed);

// The refusal that followed a ren line, on a line of its own.
std::string refusal_record(std::string_view message);

} // namespace tagnix::journal
