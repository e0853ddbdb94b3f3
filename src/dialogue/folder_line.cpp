/*
 * Writes a folder path as one quoted log line and reads such a line back. folder_of accepts just
 * the escapes folder_line makes, so a changed escape must change in both.
 */
#include "dialogue/folder_line.h"

namespace tagnix {

std::string folder_line(std::string_view path) {
  std::string line(FOLDER_OPENING);
  for (char c : path) {
    if (c == '\\' || c == '"')
      line.append(1, '\\').push_back(c);
    else if (c == '\n')
      line.append("\\n");
    else if (c == '\r')
      line.append("\\r");
    else
      line.push_back(c);
  }
  line.push_back('"');
  return line;
}

std::optional<std::string> folder_of(std::string_view line) {
  // The opening itself ends in a quote, so the opening alone passes both tests; the size check
  // keeps the subtraction below from wrapping.
  if (!line.starts_with(FOLDER_OPENING) || !line.ends_with('"') || line.size() == FOLDER_OPENING.size())
    return std::nullopt;
  const std::string_view escaped = line.substr(FOLDER_OPENING.size(), line.size() - FOLDER_OPENING.size() - 1);
  std::string path;
  for (std::size_t i = 0; i < escaped.size(); ++i) {
    const char c = escaped[i];
    if (c == '"') return std::nullopt;
    if (c != '\\') {
      path.push_back(c);
      continue;
    }
    // A backslash in last place means that the line's closing quote was itself escaped.
    if (++i == escaped.size()) return std::nullopt;
    switch (escaped[i]) {
    case '\\':
    case '"':
      path.push_back(escaped[i]);
      break;
    case 'n':
      path.push_back('\n');
      break;
    case 'r':
      path.push_back('\r');
      break;
    default:
      return std::nullopt;
    }
  }
  if (path.empty()) return std::nullopt;
  return path;
}

} // namespace tagnix
