/*
 * Lists the journal's kept runs on standard output, or hands the newest one's path to the undo as
 * its log. Both entry points ask kept_runs() afresh and test `why` before `runs`, so a journal
 * that is not kept is told apart from an empty one.
 */
#include "journal_runs.h"

#include <new>
#include <string_view>

#include "dialogue/dialogue.h"
#include "dialogue/folder_line.h"
#include "journal/journal.h"
#include "journal/journal_text.h"
#include "log_text.h"
#include "platform/journal_file.h"
#include "platform/platform.h"
#include "ren_log.h"

namespace tagnix::undo {

namespace {

// The run's line: when, how many renames, where; the folder as its folder
// line spells it, so that any path stands on one line.
std::string run_line(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  const std::string_view name = std::string_view(path).substr(slash == std::string::npos ? 0 : slash + 1);
  std::string line = journal::shown_time(*journal::time_of(name));
  std::string text;
  // An unreadable run still gets its line, with the time taken from its file name alone.
  if (!platform::read_journal(path, text)) return line + ", which cannot be read\n";
  const std::string log = log_text(std::move(text));
  // Refused and unclear renames count too, so the number can exceed the files renamed.
  const std::size_t renames = undo::renames(log).size();
  line += ", " + std::to_string(renames) + (renames == 1 ? " rename" : " renames");
  // The folder line opens the file, after a line break.
  const std::size_t end = log.find('\n', 1);
  // The view starts at 1, so a break at 12 gives a length of 11.
  if (const auto folder = folder_of(std::string_view(log).substr(1, end == std::string::npos ? 0 : end - 1)))
    line += " in " + folder_line(*folder).substr(FOLDER_OPENING.size() - 1);
  return line + ":\n  " + path + "\n";
}

} // namespace

void list_runs() {
  const journal::kept k = journal::kept_runs();
  if (!k.why.empty()) {
    print("No journal is kept: " + k.why + ".\n");
    return;
  }
  if (k.runs.empty()) {
    print("No runs in the journal " + k.folder + ".\n");
    return;
  }
  for (const std::string& run : k.runs) print(run_line(run));
}

std::optional<std::string> newest_run() {
  const journal::kept k = journal::kept_runs();
  if (!k.why.empty()) {
    platform::write_error("tagnix-undo: no journal is kept: " + k.why + ".\n");
    return std::nullopt;
  }
  if (k.runs.empty()) {
    platform::write_error("tagnix-undo: no runs in the journal " + k.folder + ".\n");
    return std::nullopt;
  }
  // Relies on kept_runs() putting the newest first, the order list_runs() prints unchanged.
  return k.runs.front();
}

} // namespace tagnix::undo
