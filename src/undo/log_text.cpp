#include "log_text.h"

#include <string_view>

#include "platform/utf16.h"

namespace tagnix::undo {

namespace {

using std::string_view;

constexpr string_view UTF8_BOM = "\xEF\xBB\xBF";
constexpr string_view UTF16LE_BOM = "\xFF\xFE";

// Where the UTF-16 LE part that begins at `begin` ends: at the start of the
// first line after which some bytes come and no NUL byte before the next
// UTF-16 mark (or the end). Every line of UTF-16 text holds one, in its line break at the
// least, and UTF-8 text holds none: what follows is a UTF-8 part, as cmd's >>
// appends one to a log that PowerShell began.
std::size_t utf16_end(string_view raw, std::size_t begin) {
  std::size_t mark = begin;
  bool mark_found = true;
  for (std::size_t at = begin; at + 1 < raw.size(); at += 2) {
    if (raw[at] != '\n' || raw[at + 1] != '\0') continue;
    const std::size_t line = at + 2;
    if (line == raw.size()) return line;
    if (mark_found && mark < line) {
      mark = raw.find(UTF16LE_BOM, line);
      mark_found = mark != string_view::npos;
    }
    const std::size_t nul = raw.find('\0', line);
    // A mark right at the line is a character of UTF-16 text (U+FEFF).
    if (nul == string_view::npos || (mark_found && nul > mark && mark > line)) return line;
  }
  return raw.size();
}

} // namespace

namespace {

// A file written ahead of its text ends in NUL bytes where a run was killed
// before it was cut to its size (tagnix's journal); no line is there.
std::string without_unwritten_end(std::string text) {
  while (!text.empty() && text.back() == '\0') text.pop_back();
  return text;
}

} // namespace

std::string log_text(std::string raw) {
  const string_view all = raw;
  // The usual logs in one piece, without a copy.
  if (!all.starts_with(UTF16LE_BOM) && all.find(UTF16LE_BOM) == string_view::npos) {
    if (all.starts_with(UTF8_BOM)) raw.erase(0, UTF8_BOM.size());
    return without_unwritten_end(std::move(raw));
  }
  // Parts in turn: UTF-8 up to a UTF-16 mark (no UTF-8 text holds its bytes),
  // UTF-16 up to the first line after which comes no NUL byte.
  std::string text;
  for (std::size_t at = 0; at < all.size();) {
    if (all.substr(at).starts_with(UTF16LE_BOM)) {
      const std::size_t end = utf16_end(all, at + UTF16LE_BOM.size());
      text += platform::utf8_of_utf16le(all.substr(at + UTF16LE_BOM.size(), end - at - UTF16LE_BOM.size()));
      at = end;
      continue;
    }
    if (all.substr(at).starts_with(UTF8_BOM)) at += UTF8_BOM.size();
    const std::size_t end = std::min(all.find(UTF16LE_BOM, at), all.size());
    text.append(all.substr(at, end - at));
    at = end;
  }
  return without_unwritten_end(std::move(text));
}

} // namespace tagnix::undo
