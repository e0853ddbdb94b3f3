// What tagnix-undo prints, as its end-to-end tests expect it, each text
// defined once. Its proposals, prompt and rename command are tagnix's.
#pragma once

#include <string>

#include "e2e_texts.h"

namespace tagnix::undo_e2e {

using namespace tagnix::e2e;

inline std::string left_alone(int line, const std::string& why) {
  return "Left alone (line " + std::to_string(line) + "): " + why + "\n";
}
// Shown NEW -> OLD, and why it was not offered.
inline std::string not_here(int line, const std::string& from, const std::string& to) {
  return proposal(from, to) + left_alone(line, "\"" + from + "\" is not in this folder.");
}
// Shown NEW -> OLD, and found back under its old name.
inline std::string already_back(int line, const std::string& from, const std::string& to) {
  return proposal(from, to) + "Already taken back (line " + std::to_string(line) + "): \"" + to + "\" is there and \"" +
         from + "\" is not.\n";
}
// The last line on standard error.
inline std::string summary(int taken_back, int declined, int left_alone, int back, int not_found) {
  return "tagnix-undo: " + std::to_string(taken_back) + " taken back, " + std::to_string(declined) + " declined, " +
         std::to_string(left_alone) + " left alone, " + std::to_string(back) + " already back, " +
         std::to_string(not_found) + " not found.\n";
}
inline std::string taken(int line, const std::string& from, const std::string& to) {
  return proposal(from, to) + left_alone(line, "\"" + to + "\" already exists.");
}
// Shown NEW -> OLD, and not asked: the log tells a refusal, or the rename
// would be refused.
inline std::string refused(int line, const std::string& from, const std::string& to, const std::string& message) {
  return proposal(from, to) + left_alone(line, "the rename was refused: " + message);
}
inline std::string would_be_refused(int line, const std::string& from, const std::string& to,
                                    const std::string& message) {
  return proposal(from, to) + left_alone(line, "the rename would be refused: " + message);
}
// A rename as a saved pipe logs it: the proposal, the prompt and the command.
inline std::string logged(const std::string& old_name, const std::string& new_name) {
  return renamed(old_name, new_name);
}
inline std::string no_ren_lines(const std::string& log) { return "No ren lines in " + log + ".\n"; }
inline std::string cannot_read(const std::string& log, const std::string& why) {
  return "tagnix-undo: cannot read " + log + ": " + why + ".\n";
}
inline std::string version_line(const std::string& version) {
  return "tagnix-undo - takes back renames of tagnix VERSION:  " + version + "\n";
}
inline std::string undo_usage(const std::string& version) {
  return version_line(version) +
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

} // namespace tagnix::undo_e2e
