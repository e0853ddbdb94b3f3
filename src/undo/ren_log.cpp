#include "ren_log.h"

#include <algorithm>
#include <optional>

#include "cli/dialogue.h"
#include "platform/messages.h"

namespace tagnix::undo {

namespace {

using std::string_view;

// The line without the CR of a CR LF.
string_view without_cr(string_view line) { return line.ends_with('\r') ? line.substr(0, line.size() - 1) : line; }

// `line` is `expected`, or `expected` and the CR of a CR LF.
bool is_line(string_view line, string_view expected) {
  return line == expected || (line.size() == expected.size() + 1 && line.starts_with(expected) && line.ends_with('\r'));
}

std::size_t common_prefix(string_view a, string_view b) {
  return static_cast<std::size_t>(std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin());
}

std::size_t common_suffix(string_view a, string_view b) {
  return static_cast<std::size_t>(std::mismatch(a.rbegin(), a.rend(), b.rbegin(), b.rend()).first - a.rbegin());
}

// The names of a one-line proposal `shown` (OLD -> NEW) whose rename command
// holds `both` (OLD" "NEW). Only one place of the arrow can fit both texts,
// which the common prefix and suffix bound.
std::optional<reading> one_line(string_view shown, string_view both) {
  if (shown.size() == both.size() + 2 && shown.ends_with('\r')) shown.remove_suffix(1);
  if (shown.size() != both.size() + 1) return std::nullopt;
  const std::size_t prefix = common_prefix(shown, both), suffix = common_suffix(shown, both);
  const std::size_t arrow = ARROW.size();
  const std::size_t first = shown.size() - arrow > suffix ? shown.size() - arrow - suffix : 0;
  for (std::size_t at = std::max<std::size_t>(first, 1); at <= prefix && at + arrow < shown.size(); ++at) {
    if (shown.substr(at, arrow) != ARROW || both.substr(at, REN_BETWEEN.size()) != REN_BETWEEN) continue;
    const reading r{shown.substr(0, at), shown.substr(at + arrow)};
    if (on_one_line(r.old_name, r.new_name)) return r;
  }
  return std::nullopt;
}

// The names of a two-line proposal (OLD ->, then NEW) for the rename command
// that holds `both`.
std::optional<reading> two_lines(string_view first, string_view second, string_view both) {
  first = without_cr(first);
  if (!first.ends_with(ARROW_AT_END)) return std::nullopt;
  const string_view old_name = first.substr(0, first.size() - ARROW_AT_END.size());
  if (old_name.empty() || !both.starts_with(old_name) || !both.substr(old_name.size()).starts_with(REN_BETWEEN))
    return std::nullopt;
  const string_view new_name = both.substr(old_name.size() + REN_BETWEEN.size());
  if (new_name.empty() || !is_line(second, new_name) || on_one_line(old_name, new_name)) return std::nullopt;
  return reading{old_name, new_name};
}

bool is_refusal(string_view line) {
  line = without_cr(line);
  return std::find(std::begin(platform::REN_REFUSALS), std::end(platform::REN_REFUSALS), line) !=
         std::end(platform::REN_REFUSALS);
}

std::vector<string_view> lines_of(string_view log) {
  std::vector<string_view> lines;
  while (!log.empty()) {
    const std::size_t end = log.find('\n');
    lines.push_back(log.substr(0, end));
    log.remove_prefix(end == string_view::npos ? log.size() : end + 1);
  }
  return lines;
}

} // namespace

std::vector<logged_rename> renames(string_view log) {
  const std::vector<string_view> lines = lines_of(log);
  std::vector<logged_rename> found;
  for (std::size_t k = 1; k < lines.size(); ++k) {
    if (!lines[k].starts_with(PROMPT)) continue;
    const string_view rest = lines[k].substr(PROMPT.size());
    // The answer shows where the terminal echoed it: a typescript.
    std::size_t at = k;
    if (!rest.starts_with(REN_OPENING)) {
      if (!rest.starts_with('y') || k + 1 == lines.size()) continue;
      at = k + 1;
    }
    // The command ends with a quote: a CR after it is the line break's.
    const string_view command = without_cr(at == k ? rest : lines[at]);
    if (!command.starts_with(REN_OPENING) || !command.ends_with(REN_CLOSING) ||
        command.size() < REN_OPENING.size() + REN_CLOSING.size())
      continue;
    const string_view both =
        command.substr(REN_OPENING.size(), command.size() - REN_OPENING.size() - REN_CLOSING.size());
    std::optional<reading> names = one_line(lines[k - 1], both);
    if (!names && k >= 2) names = two_lines(lines[k - 2], lines[k - 1], both);
    if (!names) continue;
    const string_view after = at + 1 < lines.size() ? lines[at + 1] : string_view{};
    found.push_back({at + 1, *names, is_refusal(after) ? without_cr(after) : string_view{}});
  }
  return found;
}

} // namespace tagnix::undo
