#include "lookup_messages.h"

#include <algorithm>

#include "dialogue/dialogue.h"
#include "platform/messages.h"
#include "platform/platform.h"

namespace tagnix::undo {

namespace {

using std::string_view;

// The lookup command as tagnix shows it: dir /b "NAME" > tagnix.tmp.
constexpr string_view LOOKUP_OPENING = "dir /b \"";
constexpr string_view LOOKUP_CLOSING = "\" > tagnix.tmp";

// A message's line breaks are LF, or CR LF where the Windows build or a
// terminal wrote them; in a word's own line breaks too, so a word takes at
// most twice its length.
constexpr std::size_t LONGEST_WORD = 2 * platform::MAX_NAME;

// The length of `text` at `at` when it is `expected` with its LF, or with its
// LF as CR LF; 0 when it is neither.
std::size_t matches(string_view log, std::size_t at, string_view expected) {
  if (log.substr(at, expected.size()) == expected) return expected.size();
  const std::size_t lf = expected.find('\n');
  if (lf == string_view::npos) return 0;
  if (log.substr(at, lf) == expected.substr(0, lf) && log.substr(at + lf, 2) == "\r\n" &&
      log.substr(at + lf + 2, expected.size() - lf - 1) == expected.substr(lf + 1))
    return expected.size() + 1;
  return 0;
}

std::size_t line_end(string_view log, std::size_t at) { return std::min(log.find('\n', at), log.size()); }

// Where the message whose word starts at `word` ends: after the listed name's
// line for NOT_LOCATED, after NOT_OPENED_END otherwise; 0 when no word fits.
// A word may hold the texts that follow it, so the longest fit is taken.
std::size_t message_end(string_view log, std::size_t word, bool located, std::size_t& length) {
  std::size_t end = 0;
  const std::size_t last = std::min(log.size(), word + LONGEST_WORD);
  for (std::size_t at = log.find(LOOKUP_CLOSING, word); at != string_view::npos && at <= last;
       at = log.find(LOOKUP_CLOSING, at + 1)) {
    const std::size_t after = at + LOOKUP_CLOSING.size(), size = at - word;
    if (!located) {
      if (const std::size_t n = matches(log, after, NOT_OPENED_END)) end = line_end(log, after + n), length = size;
      continue;
    }
    const std::size_t n = matches(log, after, NOT_LOCATED_NAMES);
    if (n == 0) continue;
    const std::size_t again = after + n;
    if (log.substr(again, size) == log.substr(word, size) && log.substr(again + size).starts_with(NOT_EQUAL))
      end = line_end(log, again + size), length = size;
  }
  return end;
}

// Whether the line that ends right before `at` (with LF or CR LF) is what the
// interpreter says to a dir, or what the program says instead; where it starts.
bool interpreter_line(string_view log, std::size_t at, std::size_t& start) {
  if (at == 0 || log[at - 1] != '\n') return false;
  string_view before = log.substr(0, at - 1);
  if (before.ends_with('\r')) before.remove_suffix(1);
  const auto known = [&](string_view text) {
    return before.ends_with(text) && (before.size() == text.size() || before[before.size() - text.size() - 1] == '\n');
  };
  std::size_t size = 0;
  platform::each_ren_refusal([&](string_view text) {
    if (size == 0 && known(text)) size = text.size();
  });
  if (size != 0) return start = before.size() - size, true;
  if (known(platform::FILE_NOT_FOUND))
    return start = before.size() - string_view(platform::FILE_NOT_FOUND).size(), true;
  return false;
}

// Where the message at `at`, whose word is `word`, begins: at the verbose
// trace of the word when that stands before it, with nothing between but
// what the lookup's dir said on standard error.
std::size_t message_begin(string_view log, std::size_t at, string_view word) {
  std::size_t end = at;
  for (int lines = 0; lines < 4 && interpreter_line(log, end, end); ++lines) {
  }
  for (string_view line_break : {"\n", "\r\n"}) {
    const std::size_t size = FILENAME_TRACE.size() + word.size() + line_break.size();
    if (end < size) continue;
    const std::size_t trace = end - size;
    if (log.substr(trace, FILENAME_TRACE.size()) == FILENAME_TRACE &&
        log.substr(trace + FILENAME_TRACE.size(), word.size()) == word &&
        log.substr(end - line_break.size(), line_break.size()) == line_break)
      return trace;
  }
  return at;
}

} // namespace

std::vector<span> lookup_messages(string_view log) {
  std::vector<span> spans;
  constexpr string_view COMMON = "Could not locate file ";
  for (std::size_t at = log.find(COMMON); at != string_view::npos; at = log.find(COMMON, at + 1)) {
    const string_view rest = log.substr(at);
    const bool located = rest.starts_with(NOT_LOCATED);
    if (!located && !rest.starts_with(NOT_OPENED)) continue;
    const std::size_t opening = (located ? NOT_LOCATED : NOT_OPENED).size();
    if (!rest.substr(opening).starts_with(LOOKUP_OPENING)) continue;
    const std::size_t word = at + opening + LOOKUP_OPENING.size();
    std::size_t length = 0;
    const std::size_t end = message_end(log, word, located, length);
    if (end == 0) continue;
    span s{message_begin(log, at, log.substr(word, length)), end};
    // Spans come in the order of their messages; one may begin inside those
    // before it (a trace) or end inside the last (a message in a word).
    while (!spans.empty() && s.begin <= spans.back().end) {
      s = {std::min(spans.back().begin, s.begin), std::max(spans.back().end, s.end)};
      spans.pop_back();
    }
    spans.push_back(s);
  }
  return spans;
}

} // namespace tagnix::undo
