#include <cstdio>

#include "cli.h"
#include "platform/platform.h"
#include "tags/tags.h"

namespace tagnix {

namespace {

// Past this combined length, the name and its proposal get a line each.
constexpr std::size_t ONE_LINE_PROPOSAL = 73;

// The one step where the program may wait for a person: the lookup
// listing's file is made to hold the last lookup's listing and the prompt
// goes out, then standard input is read. False when the prompt could not be
// shown, and then nothing is read.
bool wait_for_input(session& run) {
  platform::settle(run.lookup);
  if (std::fflush(stdout) != 0) return false;
  answers& in = run.input;
  in.at = 0;
  in.end = platform::read_input(in.buffer, sizeof in.buffer);
  in.ended = in.end == 0;
  return true;
}

// Reads one whole line of standard input and returns its first character,
// or EOF when input has ended before any character. A prompt that could not
// be shown is not answered: nothing more is read. An answer already read
// ahead is taken without a wait, and then the prompt goes out with what
// follows it (on a y, the rename command, which is shown before the rename).
int read_answer(session& run) {
  answers& in = run.input;
  int first = EOF;
  for (;;) {
    if (in.at == in.end) {
      if (in.ended) return first;
      if (!wait_for_input(run)) return EOF;
      if (in.ended) return first;
    }
    const char c = in.buffer[in.at++];
    if (first == EOF) first = static_cast<unsigned char>(c);
    if (c == '\n') return first;
  }
}

} // namespace

void print(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); }

void review_file(std::string_view name, session& run) {
  using platform::command;
  using platform::verb;

  const std::string_view looked_up[] = {name};
  const command lookup{verb::dir_name, looked_up, platform::LOOKUP_LISTING};
  if (!platform::run_dir(lookup, run.lookup)) {
    print("Could not locate file using:  " + platform::shown_text(lookup) + "\n  (could not open tagnix.tmp)");
    return;
  }
  std::string listed;
  if (!platform::read_listing_line(run.lookup, listed)) listed.clear();

  if (listed != name) {
    std::string message = "Could not locate file with:  " + platform::shown_text(lookup) + "\n (";
    message.append(name).append(" != ").append(listed).append(")");
    print(message);
    return;
  }

  std::string proposed;
  if (!strip(name, proposed)) {
    print("Nothing to do.\n");
    return;
  }

  std::string proposal;
  proposal.reserve(name.size() + proposed.size() + 6);
  proposal.push_back('\n');
  proposal.append(name);
  proposal.append(name.size() + proposed.size() > ONE_LINE_PROPOSAL ? " ->\n" : " -> ");
  proposal.append(proposed).push_back('\n');
  print(proposal);

  if (proposed == name) {
    print("Nothing to do.\n");
    return;
  }

  print("rename (y, default = n):  ");
  if (read_answer(run) != 'y') return;

  const std::string_view names[] = {name, proposed};
  const command rename{verb::ren, names, {}};
  print(platform::shown_text(rename) + "\n");
  // A rename happens only once its command has been shown.
  if (std::fflush(stdout) != 0) return;
  platform::run_ren(rename, run.lookup.folder);
}

} // namespace tagnix
