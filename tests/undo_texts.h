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
inline std::string taken(int line, const std::string& from, const std::string& to) {
  return proposal(from, to) + left_alone(line, "\"" + to + "\" already exists.");
}
inline std::string unclear(int line, const std::string& logged) {
  return "\n" + left_alone(line, logged + " has \" \" in a name, and the folder does not tell which reading is meant.");
}
inline std::string no_ren_lines(const std::string& log) { return "No ren lines in " + log + ".\n"; }
inline std::string cannot_read(const std::string& log, const std::string& why) {
  return "tagnix-undo: cannot read " + log + ": " + why + ".\n";
}
inline std::string undo_usage(const std::string& version) {
  return "tagnix-undo - takes back renames of tagnix VERSION:  " + version +
         "\n"
         "usage:  tagnix-undo LOG\n"
         "\n"
         "LOG is saved output of tagnix, for instance tagnix.log of\n"
         "  tagnix \"*.mkv\" | tee -a tagnix.log\n"
         "For every line ren \"OLD\" \"NEW\" of LOG, newest first, tagnix-undo shows\n"
         "NEW -> OLD and asks; only a lower-case y renames NEW back to OLD. It never\n"
         "replaces a file. Run it in the folder where tagnix ran.\n"
         "\n"
         "Exit status: 0 when every line was handled, 1 when any was left alone,\n"
         "2 when LOG cannot be read.\n";
}

} // namespace tagnix::undo_e2e
