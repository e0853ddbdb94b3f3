// The file of the corpus's expected proposals, tests/data/corpus_proposals.tsv:
// one line per corpus name, in the corpus's order. A line is the name, a tab
// and the proposal; a name for which no proposal is made (an opener without a
// closer) stands alone, without the tab. In either field a backslash, a
// control byte and a blank at the start or the end of the field are written
// as \xHH, so that no name can break the line and no blank hides at its ends.
#pragma once

#include <cstddef>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tagnix::tests {

struct proposal_line {
  std::string name;
  std::optional<std::string> proposal; // none when no proposal is made
};

inline std::string escaped(std::string_view field) {
  static constexpr char hex[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    const auto c = static_cast<unsigned char>(field[i]);
    const bool blank_at_end = c == ' ' && (i == 0 || i + 1 == field.size());
    if (c < 0x20 || c == 0x7f || c == '\\' || blank_at_end) {
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 0xf];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// The field as it was before escaped(), or none when `text` holds a backslash
// that begins no \xHH or a byte that escaped() would have written as one.
inline std::optional<std::string> unescaped(std::string_view text) {
  const auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7f) return std::nullopt;
    if (c != '\\') {
      out += static_cast<char>(c);
      continue;
    }
    if (i + 3 >= text.size()) return std::nullopt;
    if (text[i + 1] != 'x' || digit(text[i + 2]) < 0 || digit(text[i + 3]) < 0) return std::nullopt;
    out += static_cast<char>(digit(text[i + 2]) * 16 + digit(text[i + 3]));
    i += 3;
  }
  if (escaped(out) != text) return std::nullopt; // one spelling per field
  return out;
}

inline std::string proposal_text(const proposal_line& line) {
  std::string text = escaped(line.name);
  if (line.proposal) text += '\t' + escaped(*line.proposal);
  return text;
}

// One line of the file, without its line feed; none when it is malformed.
inline std::optional<proposal_line> parsed_proposal(std::string_view text) {
  const std::size_t tab = text.find('\t');
  const std::optional<std::string> name = unescaped(text.substr(0, tab));
  if (!name) return std::nullopt;
  if (tab == std::string_view::npos) return proposal_line{*name, std::nullopt};
  const std::optional<std::string> proposal = unescaped(text.substr(tab + 1));
  if (!proposal) return std::nullopt;
  return proposal_line{*name, *proposal};
}

// Every line of the file at `path`; empty when it cannot be read or a line is
// malformed (corpus_proposals_test tells which).
inline std::vector<proposal_line> read_proposals(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<proposal_line> lines;
  for (std::string text; std::getline(in, text);) {
    std::optional<proposal_line> line = parsed_proposal(text);
    if (!line) return {};
    lines.push_back(std::move(*line));
  }
  return lines;
}

} // namespace tagnix::tests
