/*
 * Builds the help texts of both programs as strings; nothing is printed here. Each text carries
 * the version its caller passes in, and undo_usage opens with undo_version_line, so the version is
 * worded in one place. The texts describe behaviour that other code decides, and have to be
 * changed along with it.
 */
#include "dialogue/usage.h"

#ifndef TAGNIX_GET_IT
#error "TAGNIX_GET_IT and TAGNIX_DISCUSS_IT come from cmake/identity.cmake"
#endif

namespace tagnix {

// The version ends the first line, and the literal after it starts with the line break, so
// `version` comes without one.
std::string tagnix_usage(std::string_view version) {
  std::string text = "TAGNIX.EXE - filename stripper VERSION:  ";
  text.append(version);
  // The two macros at the end are joined to the literals before them while compiling, so they must
  // expand to string literals.
  text.append(
      "\n"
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
      "Creates or overwrites two temp files:  tagnix.tmp, tagnix2.tmp\n" TAGNIX_GET_IT TAGNIX_DISCUSS_IT);
  return text;
}

// Ends its own line, so that it can stand alone or go straight before the usage text.
std::string undo_version_line(std::string_view version) {
  std::string text = "tagnix-undo - takes back renames of tagnix VERSION:  ";
  text.append(version).push_back('\n');
  return text;
}

// The 100 runs and 30 days repeat KEPT_RUNS and KEPT_DAYS of journal_text.h as plain text: a new
// limit there must be written here too. The outcomes are told in the order in which undo::summary
// counts them.
std::string undo_usage(std::string_view version) {
  return undo_version_line(version) +
         "usage:  tagnix-undo LOG\n"
         "        tagnix-undo --last\n"
         "        tagnix-undo --list\n"
         "\n"
         "LOG is saved output of tagnix with its standard error, for instance\n"
         "tagnix.log of\n"
         "  tagnix \"*.mkv\" 2>&1 | tee -a tagnix.log\n"
         "or, in cmd,  tagnix \"*.mkv\" >> tagnix.log 2>&1\n"
         "Without standard error, a log cannot tell a refused rename from a done one.\n"
         "For every rename of LOG, newest first, tagnix-undo shows NEW -> OLD and\n"
         "asks; only a lower-case y renames NEW back to OLD. It never replaces a\n"
         "file. Run it in the folder where tagnix ran, or keep folder lines in LOG:\n"
         "  tagnix-undo --folder\n"
         "prints one for the current folder, and the renames after it in LOG are\n"
         "taken back in that folder.\n"
         "\n"
         "tagnix keeps a journal of its runs, each run's renames in a file of its\n"
         "own, for the last 100 runs or 30 days. --last takes the newest run back,\n"
         "from any folder; --list shows the kept runs, newest first, each with the\n"
         "file to give as LOG. TAGNIX_JOURNAL=off keeps tagnix from writing it.\n"
         "\n"
         "At the end, standard error tells how many renames were taken back,\n"
         "declined, left alone, found back already and not found.\n"
         "\n"
         "Exit status: 0 when every line was taken back, declined or found back,\n"
         "1 when any was left alone or not found, 2 when LOG cannot be read.\n";
}

} // namespace tagnix
