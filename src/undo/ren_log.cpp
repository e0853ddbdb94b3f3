#include "ren_log.h"

namespace tagnix::undo {

namespace {

// tagnix prints its rename command right after the prompt, whose answer the
// terminal showed but the saved output does not hold.
constexpr std::string_view PROMPT = "rename (y, default = n):  ";
constexpr std::string_view OPENING = "ren \"";
constexpr std::string_view BETWEEN = "\" \"";

std::vector<reading> readings_of(std::string_view line) {
  if (line.starts_with(PROMPT)) line.remove_prefix(PROMPT.size());
  if (!line.starts_with(OPENING) || !line.ends_with('"')) return {};
  const std::string_view names = line.substr(OPENING.size(), line.size() - OPENING.size() - 1);
  std::vector<reading> found;
  for (std::size_t at = names.find(BETWEEN); at != std::string_view::npos; at = names.find(BETWEEN, at + 1)) {
    const reading r{names.substr(0, at), names.substr(at + BETWEEN.size())};
    if (!r.old_name.empty() && !r.new_name.empty()) found.push_back(r);
  }
  return found;
}

} // namespace

std::vector<ren_line> ren_lines(std::string_view log) {
  std::vector<ren_line> lines;
  std::size_t number = 0;
  while (!log.empty()) {
    ++number;
    const std::size_t end = log.find('\n');
    std::string_view line = log.substr(0, end);
    log.remove_prefix(end == std::string_view::npos ? log.size() : end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    std::vector<reading> readings = readings_of(line);
    if (!readings.empty()) lines.push_back({number, std::move(readings)});
  }
  return lines;
}

} // namespace tagnix::undo
