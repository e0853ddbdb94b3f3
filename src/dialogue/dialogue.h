// What tagnix says to the user and how it reads the answer, in one place for
// tagnix, tagnix-undo and the undo's reader of saved output: the proposal and
// its layout, the prompt, the rename command as shown, and the reading of one
// answer. The texts are pure; print and read_answer write and read the
// standard streams.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace tagnix {

// Past this combined length, the name and its proposal get a line each.
inline constexpr std::size_t ONE_LINE_PROPOSAL = 73;
inline constexpr std::string_view ARROW = " -> ";
inline constexpr std::string_view ARROW_AT_END = " ->";
inline constexpr std::string_view PROMPT = "rename (y, default = n):  ";
// The rename command as shown: REN_OPENING, the old name, REN_BETWEEN, the
// new name, REN_CLOSING.
inline constexpr std::string_view REN_OPENING = "ren \"";
inline constexpr std::string_view REN_BETWEEN = "\" \"";
inline constexpr std::string_view REN_CLOSING = "\"";
// The messages of a lookup that found no file: NOT_LOCATED or NOT_OPENED, the
// lookup command as shown, then NOT_OPENED_END, or NOT_LOCATED_NAMES, the
// name, NOT_EQUAL, the listed name and NAMES_END. Neither ends its line.
inline constexpr std::string_view NOT_LOCATED = "Could not locate file with:  ";
inline constexpr std::string_view NOT_LOCATED_NAMES = "\n (";
inline constexpr std::string_view NOT_EQUAL = " != ";
inline constexpr std::string_view NAMES_END = ")";
inline constexpr std::string_view NOT_OPENED = "Could not locate file using:  ";
inline constexpr std::string_view NOT_OPENED_END = "\n  (could not open tagnix.tmp)";
// What a review says when there is nothing to rename.
inline constexpr std::string_view NOTHING_TO_DO = "Nothing to do.\n";

// The lookup's messages, `shown` being the lookup command as shown.
inline std::string not_opened(std::string_view shown) {
  std::string text(NOT_OPENED);
  text.append(shown).append(NOT_OPENED_END);
  return text;
}
inline std::string not_located(std::string_view shown, std::string_view name, std::string_view listed) {
  std::string text(NOT_LOCATED);
  text.append(shown).append(NOT_LOCATED_NAMES).append(name).append(NOT_EQUAL).append(listed).append(NAMES_END);
  return text;
}

// The verbose trace of a name before its review: FILENAME_TRACE, the name, a
// line break.
inline constexpr std::string_view FILENAME_TRACE = "filename:  ";

inline bool on_one_line(std::string_view name, std::string_view proposed) {
  return name.size() + proposed.size() <= ONE_LINE_PROPOSAL;
}

// Appends "\nNAME -> PROPOSED\n", or "\nNAME ->\nPROPOSED\n" when they are long.
inline std::string& append_proposal(std::string& text, std::string_view name, std::string_view proposed) {
  text.push_back('\n');
  text.append(name);
  if (on_one_line(name, proposed))
    text.append(ARROW);
  else
    text.append(ARROW_AT_END).push_back('\n');
  text.append(proposed).push_back('\n');
  return text;
}

inline std::string proposal(std::string_view name, std::string_view proposed) {
  std::string text;
  text.reserve(name.size() + proposed.size() + 6);
  return append_proposal(text, name, proposed);
}

// Appends ren "NAME" "PROPOSED", without a line break.
inline std::string& append_ren_line(std::string& text, std::string_view name, std::string_view proposed) {
  return text.append(REN_OPENING).append(name).append(REN_BETWEEN).append(proposed).append(REN_CLOSING);
}

inline std::string ren_line(std::string_view name, std::string_view proposed) {
  std::string text;
  text.reserve(name.size() + proposed.size() + 9);
  return append_ren_line(text, name, proposed);
}

// Writes one message to standard output.
void print(std::string_view text);

// Whether a write to standard output has failed, a short one included. The
// first time it is found, standard error is told why; from then on nothing
// more is renamed, no more answers are read, and the run ends.
bool output_failed();

// Flushes standard output: true when it has taken whole all that was
// printed. A rename happens only once its command is shown so.
bool output_flushed();

// Standard input, read through a buffer of the program's own: a read is due
// only when no answer is left in it, which is when the program may wait.
struct answers {
  char buffer[4096];
  std::size_t at = 0, end = 0;
  bool ended = false;
};

// Reads one whole line of standard input and returns its first character,
// or EOF when input has ended before any character. Before a read that may
// wait, `before_wait` (when given) is called, so that its caller leaves
// nothing half done while a person is waited for, and standard output is
// flushed; a prompt that could not be shown is not answered.
int read_answer(answers& in, const std::function<void()>& before_wait = {});

} // namespace tagnix
