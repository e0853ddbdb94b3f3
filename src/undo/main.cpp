#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "platform/platform.h"
#include "ren_log.h"
#include "take_back.h"

#ifndef TAGNIX_VERSION
#error "TAGNIX_VERSION comes from project() in CMakeLists.txt"
#endif

namespace {

constexpr const char* USAGE =
    "tagnix-undo - takes back renames of tagnix VERSION:  %s\n"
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

constexpr int ALL_HANDLED = 0;
constexpr int SOME_LEFT_ALONE = 1;
constexpr int BAD_LOG = 2;

std::filesystem::path path_of(const std::string& name) {
  return std::u8string(reinterpret_cast<const char8_t*>(name.data()), name.size());
}

// The whole log, or nothing with the reason told on standard error.
std::optional<std::string> read_log(const std::string& name) {
  namespace fs = std::filesystem;
  const char* why = "it cannot be read";
  std::error_code error;
  const fs::file_status status = fs::status(path_of(name), error);
  if (status.type() == fs::file_type::not_found)
    why = "there is no such file";
  else if (status.type() == fs::file_type::directory)
    why = "it is a folder";
  else if (std::ifstream in(path_of(name), std::ios::binary); in) {
    std::string text{std::istreambuf_iterator<char>(in), {}};
    if (!in.bad()) return text;
  }
  std::fprintf(stderr, "tagnix-undo: cannot read %s: %s.\n", name.c_str(), why);
  return std::nullopt;
}

} // namespace

int main(int argc, char** argv) {
  using namespace tagnix;
  platform::start();
  const std::vector<std::string> words = platform::command_words(argc, argv);
  if (words.size() == 2 && (words[1] == "--help" || words[1] == "-h")) {
    std::printf(USAGE, TAGNIX_VERSION);
    return ALL_HANDLED;
  }
  if (words.size() != 2) {
    std::printf(USAGE, TAGNIX_VERSION);
    return BAD_LOG;
  }
  const std::optional<std::string> log = read_log(words[1]);
  if (!log) return BAD_LOG;
  const std::vector<undo::ren_line> lines = undo::ren_lines(*log);
  if (lines.empty()) {
    std::printf("No ren lines in %s.\n", words[1].c_str());
    return ALL_HANDLED;
  }

  platform::console_begin();
  int status = ALL_HANDLED;
  for (auto line = lines.rbegin(); line != lines.rend(); ++line)
    if (undo::take_back(*line) == undo::outcome::left_alone) status = SOME_LEFT_ALONE;
  std::fflush(stdout);
  platform::console_end();
  return status;
}
