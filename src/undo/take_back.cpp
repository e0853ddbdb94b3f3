#include "take_back.h"

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/platform.h"
#include "resolve.h"

namespace tagnix::undo {

namespace {

// Past this combined length, the two names get a line each, as in tagnix.
constexpr std::size_t ONE_LINE_PROPOSAL = 73;

void print(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); }

// The first character of one whole line of standard input, or EOF. A prompt
// that could not be shown is not answered.
int read_answer() {
  if (std::fflush(stdout) != 0) return EOF;
  int first = std::getchar();
  for (int c = first; c != EOF && c != '\n';) c = std::getchar();
  return first;
}

void left_alone(const ren_line& line, std::string_view why) {
  print("Left alone (line " + std::to_string(line.number) + "): " + std::string(why) + "\n");
}

std::string quoted(std::string_view name) {
  std::string text(1, '"');
  text.append(name).push_back('"');
  return text;
}

// Whether the current folder has an entry of that name; a dangling symbolic
// link counts.
bool exists(std::string_view name) {
  namespace fs = std::filesystem;
  std::error_code ignored;
  try {
    // UTF-8 on every platform; on Windows the path is made UTF-16 from it.
    const fs::path path(std::u8string(reinterpret_cast<const char8_t*>(name.data()), name.size()));
    return fs::exists(fs::symlink_status(path, ignored));
  } catch (const std::exception&) {
    return false; // not UTF-8: no Windows name is spelt so
  }
}

} // namespace

outcome take_back(const ren_line& line) {
  const choice c = resolve(line, exists);
  const std::string_view from = c.names.new_name, to = c.names.old_name;
  if (c.what == verdict::unclear) {
    print("\n");
    left_alone(line, "ren " + quoted(to) + " " + quoted(from) +
                         " has \" \" in a name, and the folder does not tell which reading is meant.");
    return outcome::left_alone;
  }

  std::string proposal = "\n";
  proposal.append(from).append(from.size() + to.size() > ONE_LINE_PROPOSAL ? " ->\n" : " -> ");
  proposal.append(to).push_back('\n');
  print(proposal);
  if (c.what == verdict::missing) {
    left_alone(line, quoted(from) + " is not in this folder.");
    return outcome::left_alone;
  }
  if (c.what == verdict::taken) {
    left_alone(line, quoted(to) + " already exists.");
    return outcome::left_alone;
  }

  print("rename (y, default = n):  ");
  if (read_answer() != 'y') return outcome::declined;

  const std::string_view names[] = {from, to};
  const platform::command rename{platform::verb::ren, names, {}};
  print(platform::shown_text(rename) + "\n");
  if (std::fflush(stdout) != 0) return outcome::declined;
  platform::run_ren(rename);
  // On Windows the interpreter does the rename and reports nothing back.
  if (exists(from) || !exists(to)) {
    left_alone(line, "the rename did not happen.");
    return outcome::left_alone;
  }
  return outcome::renamed;
}

} // namespace tagnix::undo
