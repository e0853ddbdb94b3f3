#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "cli/dialogue.h"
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
    "LOG is saved output of tagnix with its standard error, for instance\n"
    "tagnix.log of\n"
    "  tagnix \"*.mkv\" 2>&1 | tee -a tagnix.log\n"
    "or, in cmd,  tagnix \"*.mkv\" >> tagnix.log 2>&1\n"
    "Without standard error, a log cannot tell a refused rename from a done one.\n"
    "For every rename of LOG, newest first, tagnix-undo shows NEW -> OLD and\n"
    "asks; only a lower-case y renames NEW back to OLD. It never replaces a\n"
    "file. Run it in the folder where tagnix ran.\n"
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
    // read() turns a failed read into the stream's bad state; a read through
    // a stream buffer iterator would throw instead.
    std::string text;
    char block[64 * 1024];
    while (in.read(block, sizeof block) || in.gcount() > 0) text.append(block, static_cast<std::size_t>(in.gcount()));
    if (!in.bad()) return text;
  }
  tagnix::platform::write_error("tagnix-undo: cannot read " + name + ": " + why + ".\n");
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
  const std::vector<undo::logged_rename> lines = undo::renames(*log);
  if (lines.empty()) {
    print("No ren lines in " + words[1] + ".\n");
    return ALL_HANDLED;
  }

  platform::console_begin();
  int status = ALL_HANDLED;
  answers input;
  for (auto line = lines.rbegin(); line != lines.rend(); ++line)
    if (undo::take_back(*line, input) == undo::outcome::left_alone) status = SOME_LEFT_ALONE;
  std::fflush(stdout);
  platform::console_end();
  return status;
}
