#include <cstdio>

#include "cli.h"
#include "platform/platform.h"
#include "tags/tags.h"

namespace tagnix {

namespace {

// Past this combined length, the name and its proposal get a line each.
constexpr std::size_t ONE_LINE_PROPOSAL = 73;

// Reads one whole line of standard input and returns its first character,
// or EOF when input has ended before any character. A prompt that could not
// be shown is not answered: nothing is read.
int read_answer() {
  if (std::fflush(stdout) != 0) return EOF;
  int first = std::getchar();
  for (int c = first; c != EOF && c != '\n';) c = std::getchar();
  return first;
}

} // namespace

void print(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); }

void review_file(std::string_view name) {
  using platform::command;
  using platform::verb;

  const std::string_view looked_up[] = {name};
  const command lookup{verb::dir_name, looked_up, platform::LOOKUP_LISTING};
  platform::run(lookup);

  std::FILE* listing = platform::open_listing(platform::LOOKUP_LISTING);
  if (!listing) {
    print("Could not locate file using:  " + platform::shown_text(lookup) + "\n  (could not open tagnix.tmp)");
    return;
  }
  std::string listed;
  if (!platform::read_listing_line(listing, listed)) listed.clear();
  platform::close_listing(listing);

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
  if (read_answer() != 'y') return;

  const std::string_view names[] = {name, proposed};
  const command rename{verb::ren, names, {}};
  print(platform::shown_text(rename) + "\n");
  // A rename happens only once its command has been shown.
  if (std::fflush(stdout) != 0) return;
  platform::run(rename);
}

} // namespace tagnix
