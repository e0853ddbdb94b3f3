#include "ren_log.h"

#include <algorithm>
#include <optional>

#include "dialogue/dialogue.h"
#include "dialogue/folder_line.h"
#include "lookup_messages.h"
#include "platform/lock_holder.h"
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
  bool found = false;
  platform::each_ren_refusal([&](string_view text) { found = found || text == line; });
  return found;
}

// Whether `line`, after a ren line, is what the programs print next when the
// rename was done: nothing (the end of the log, or the blank line before the
// next proposal), a verbose trace, a lookup's message or what the next
// lookup's dir said when nothing matched, or a line of tagnix-undo's standard
// error (a folder line, its summary).
bool follows_a_done_rename(string_view line) {
  line = without_cr(line);
  if (line == platform::FILE_NOT_FOUND) return true;
  for (string_view opening :
       {FILENAME_TRACE, NOT_LOCATED, NOT_OPENED, string_view("Multiple file mode."), string_view("tagnix-undo: ")})
    if (line.starts_with(opening)) return true;
  return line.empty();
}

// The log line by line, without copying: each line without its LF, and its
// number from 1.
class line_reader {
public:
  explicit line_reader(string_view log) : log_(log) {}
  bool next(string_view& line) {
    if (at_ == log_.size()) return false;
    const std::size_t end = std::min(log_.find('\n', at_), log_.size());
    line = log_.substr(at_, end - at_);
    at_ = end == log_.size() ? end : end + 1;
    ++number_;
    return true;
  }
  // The line after the last one read, without reading it.
  string_view peek() const {
    string_view line;
    line_reader ahead = *this;
    return ahead.next(line) ? line : string_view{};
  }
  bool at_end() const { return at_ == log_.size(); }
  std::size_t number() const { return number_; }

private:
  string_view log_;
  std::size_t at_ = 0, number_ = 0;
};

// Whether bytes [begin, end) of the log meet a span of `spans`.
bool in_message(const std::vector<span>& spans, std::size_t begin, std::size_t end) {
  const auto after =
      std::upper_bound(spans.begin(), spans.end(), begin, [](std::size_t at, const span& s) { return at < s.end; });
  return after != spans.end() && after->begin < end;
}

} // namespace

std::vector<logged_rename> renames(string_view log) {
  // A looked-up word may hold line breaks, proposals, prompts and ren lines:
  // no line of its message counts.
  const std::vector<span> messages = lookup_messages(log);
  const auto offset = [&](string_view line) { return static_cast<std::size_t>(line.data() - log.data()); };
  std::vector<logged_rename> found;
  line_reader reader(log);
  string_view before_last, last, line, folder;
  for (; reader.next(line); before_last = last, last = line) {
    // A folder line opens a block: after an empty line, or a prompt that
    // was left without an answer. The second line of a long proposal is a
    // name of a file's choosing, and tells nothing.
    const bool opens_block = without_cr(last).empty() || without_cr(last) == PROMPT;
    if (opens_block && line.starts_with(FOLDER_OPENING) && folder_of(without_cr(line)) &&
        !in_message(messages, offset(line), offset(line) + line.size()))
      folder = without_cr(line);
    if (reader.number() < 2 || !line.starts_with(PROMPT)) continue;
    const string_view rest = line.substr(PROMPT.size());
    // The answer shows where the terminal echoed it: a typescript. A run
    // that waits for the folder's lock says so before the ren line, after
    // the prompt or the answer.
    string_view command = rest;
    line_reader ahead = reader;
    if (!rest.starts_with(REN_OPENING)) {
      if (!rest.starts_with('y') && !platform::is_lock_message(without_cr(rest))) continue;
      string_view skipped;
      while (platform::is_lock_message(without_cr(ahead.peek()))) ahead.next(skipped);
      if (!ahead.next(command)) continue;
    }
    const std::size_t number = ahead.number();
    // The command ends with a quote: a CR after it is the line break's.
    const string_view end_of_command = command;
    command = without_cr(command);
    if (!command.starts_with(REN_OPENING) || !command.ends_with(REN_CLOSING) ||
        command.size() < REN_OPENING.size() + REN_CLOSING.size())
      continue;
    const string_view both =
        command.substr(REN_OPENING.size(), command.size() - REN_OPENING.size() - REN_CLOSING.size());
    std::optional<reading> names = one_line(last, both);
    string_view first = last;
    if (!names && reader.number() >= 3) names = two_lines(before_last, last, both), first = before_last;
    if (!names || in_message(messages, offset(first), offset(end_of_command) + end_of_command.size())) continue;
    line_reader after = ahead;
    string_view skipped;
    // A run that waits for the folder's lock says so before the outcome.
    while (platform::is_lock_message(without_cr(after.peek()))) after.next(skipped);
    const string_view next = after.peek();
    logged_rename rename{number, *names, {}, folder};
    if (is_refusal(next))
      rename.refusal = without_cr(next);
    else if (!follows_a_done_rename(next))
      rename.unclear = without_cr(next);
    found.push_back(rename);
  }
  return found;
}

} // namespace tagnix::undo
