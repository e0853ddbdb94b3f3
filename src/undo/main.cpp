#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "dialogue/dialogue.h"
#include "dialogue/folder_line.h"
#include "dialogue/undo_texts.h"
#include "dialogue/usage.h"
#include "journal_runs.h"
#include "log_text.h"
#include "platform/platform.h"
#include "ren_log.h"
#include "take_back.h"

#ifndef TAGNIX_VERSION
#error "TAGNIX_VERSION comes from project() in CMakeLists.txt"
#endif

namespace {

constexpr int ALL_HANDLED = 0;
constexpr int SOME_LEFT_ALONE = 1;
constexpr int BAD_LOG = 2;

std::filesystem::path path_of(const std::string& name) {
  return std::u8string(reinterpret_cast<const char8_t*>(name.data()), name.size());
}

// The whole log in a string of its size, or nothing with the reason told on
// standard error. Throws std::bad_alloc where the log does not fit.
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
    // a stream buffer iterator would throw instead. A regular file is read
    // into a string of its size at once: growing one by doubling would hold
    // up to twice the log.
    std::string text;
    const std::uintmax_t size = status.type() == fs::file_type::regular ? fs::file_size(path_of(name), error) : 0;
    if (!error && size > 0) {
      if (size > text.max_size()) throw std::bad_alloc();
      text.resize(static_cast<std::size_t>(size));
      in.read(text.data(), static_cast<std::streamsize>(size));
      text.resize(static_cast<std::size_t>(in.gcount()));
    }
    char block[64 * 1024];
    while (in && (in.read(block, sizeof block) || in.gcount() > 0))
      text.append(block, static_cast<std::size_t>(in.gcount()));
    if (!in.bad()) return text;
  }
  tagnix::platform::write_error(tagnix::undo::cannot_read(name, why));
  return std::nullopt;
}

// After a line break, which ends a prompt that was not answered with y.
void print_folder_line(std::string_view path) {
  std::string text(1, '\n');
  text.append(tagnix::folder_line(path)).push_back('\n');
  tagnix::print(text);
}

// The current folder's absolute path, UTF-8.
std::optional<std::string> current_folder() {
  std::error_code error;
  const std::u8string path = std::filesystem::current_path(error).u8string();
  if (error || path.empty()) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(path.data()), path.size());
}

// Makes the absolute `folder` current and prints its folder line; false when
// it cannot be entered.
bool enter(const std::optional<std::string>& folder) {
  if (!folder) return false;
  std::filesystem::path path;
  try {
    path = path_of(*folder); // on Windows made UTF-16, which throws where it is no UTF-8
  } catch (const std::system_error&) {
    return false;
  }
  std::error_code error;
  if (!path.is_absolute()) return false;
  std::filesystem::current_path(path, error);
  if (error) return false;
  print_folder_line(*folder);
  return true;
}

void usage() {
  tagnix::print(tagnix::undo_usage(TAGNIX_VERSION));
  tagnix::output_flushed();
}

} // namespace

int main(int argc, char** argv) {
  using namespace tagnix;
  platform::start();
  const std::vector<std::string> words = platform::command_words(argc, argv);
  if (words.size() == 2 && (words[1] == "--help" || words[1] == "-h")) {
    usage();
    return ALL_HANDLED;
  }
  if (words.size() == 2 && words[1] == "--version") {
    print(undo_version_line(TAGNIX_VERSION));
    output_flushed();
    return ALL_HANDLED;
  }
  if (words.size() == 2 && words[1] == "--folder") {
    const std::optional<std::string> here = current_folder();
    if (!here) {
      platform::write_error(undo::NO_CURRENT_FOLDER);
      return BAD_LOG;
    }
    print_folder_line(*here);
    return ALL_HANDLED;
  }
  if (words.size() == 2 && words[1] == "--list") {
    undo::list_runs();
    std::fflush(stdout);
    return ALL_HANDLED;
  }
  if (words.size() != 2) {
    usage();
    return BAD_LOG;
  }
  std::string log_name = words[1];
  if (log_name == "--last") {
    const std::optional<std::string> newest = undo::newest_run();
    if (!newest) return BAD_LOG;
    log_name = *newest;
  }
  std::optional<std::string> log;
  std::vector<undo::logged_rename> lines;
  try {
    log = read_log(log_name);
    if (!log) return BAD_LOG;
    *log = undo::log_text(std::move(*log));
    lines = undo::renames(*log);
  } catch (const std::bad_alloc&) {
    platform::write_error(undo::cannot_read(log_name, "not enough memory"));
    return BAD_LOG;
  }
  if (lines.empty()) {
    print(undo::no_ren_lines(log_name));
    return ALL_HANDLED;
  }

  platform::console_begin();
  std::size_t taken_back = 0, declined = 0, left_alone = 0, already_back = 0, not_found = 0;
  int status = ALL_HANDLED;
  answers input;
  // Renames of other folders, told by folder lines, are taken back there;
  // those before any folder line here. Entering a folder, the undo says so by
  // its line, so that its own output is a log of the same kind.
  const std::optional<std::string> start = current_folder();
  std::string_view folder = {};
  bool entered = true;
  // What the renames learn of a folder serves the ones after them there. It
  // is let go before another folder is entered: its lock is given back by
  // the folder's name relative to the current one.
  platform::folder here;
  try {
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
      if (line->folder != folder) {
        folder = line->folder;
        here = {};
        entered = enter(folder.empty() ? start : folder_of(folder));
      }
      // Each rename taken back looks its old name up.
      if (here.lookups_ahead == 0)
        for (auto next = line; next != lines.rend() && next->folder == folder; ++next) ++here.lookups_ahead;
      switch (entered ? undo::take_back(*line, input, here) : undo::no_folder(*line)) {
      case undo::outcome::renamed:
        ++taken_back;
        break;
      case undo::outcome::declined:
        ++declined;
        break;
      case undo::outcome::left_alone:
        ++left_alone;
        status = SOME_LEFT_ALONE;
        break;
      case undo::outcome::already_back:
        ++already_back;
        break;
      case undo::outcome::not_found:
        ++not_found;
        status = SOME_LEFT_ALONE;
        break;
      }
    }
  } catch (const std::bad_alloc&) {
    platform::write_error(undo::OUT_OF_MEMORY);
    status = BAD_LOG;
  }
  here = {};
  platform::write_error(undo::summary(taken_back, declined, left_alone, already_back, not_found));
  platform::console_end();
  return status;
}
