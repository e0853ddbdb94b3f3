/*
 * Builds the undo's own messages as whole strings and leaves the printing to the caller. Reasons
 * and names are put in as given, so a line break inside one would split the message.
 */
#include "dialogue/undo_texts.h"

namespace tagnix::undo {

std::string left_alone_line(std::size_t number, std::string_view why) {
  std::string text = "Left alone (line " + std::to_string(number) + "): ";
  text.append(why).push_back('\n');
  return text;
}

std::string quoted(std::string_view name) {
  std::string text(1, '"');
  text.append(name).push_back('"');
  return text;
}

std::string already_back_line(std::size_t number, std::string_view old_name, std::string_view new_name) {
  return "Already taken back (line " + std::to_string(number) + "): " + quoted(old_name) + " is there and " +
         quoted(new_name) + " is not.\n";
}

// Five counts of one type stand side by side, so a swapped pair still compiles and merely tells
// the wrong numbers.
std::string summary(std::size_t taken_back, std::size_t declined, std::size_t left_alone, std::size_t already_back,
                    std::size_t not_found) {
  return "tagnix-undo: " + std::to_string(taken_back) + " taken back, " + std::to_string(declined) + " declined, " +
         std::to_string(left_alone) + " left alone, " + std::to_string(already_back) + " already back, " +
         std::to_string(not_found) + " not found.\n";
}

// The full stop is added here, so `why` comes without one.
std::string cannot_read(std::string_view log, std::string_view why) {
  std::string text = "tagnix-undo: cannot read ";
  text.append(log).append(": ").append(why).append(".\n");
  return text;
}

std::string no_ren_lines(std::string_view log) {
  std::string text = "No ren lines in ";
  text.append(log).append(".\n");
  return text;
}

} // namespace tagnix::undo
