#include <array>
#include <vector>

#include "tags.h"

namespace tagnix {

namespace {

struct tag_record {
  std::size_t entry;
  std::size_t exit;
  tag_kind kind;
};

// A bracket's kind by its byte, found in one load: every byte of a name is
// tested (bench/README.md).
enum : unsigned char { OTHER, OPENER, CLOSER };
constexpr auto BRACKETS = [] {
  std::array<unsigned char, 256> kind{};
  for (const unsigned char c : {'{', '[', '<', '('}) kind[c] = OPENER;
  for (const unsigned char c : {'}', ']', '>', ')'}) kind[c] = CLOSER;
  return kind;
}();
bool is_opener(char c) { return BRACKETS[static_cast<unsigned char>(c)] == OPENER; }
bool is_closer(char c) { return BRACKETS[static_cast<unsigned char>(c)] == CLOSER; }
bool is_tidied(char c) { return c == ' ' || c == '_'; }

// The name, a caret under `offset`, and what was found there: one write.
void trace_found(std::string_view name, std::size_t offset, const char* what, char c) {
  std::string block(name);
  block += '\n';
  block.append(offset, ' ');
  block += "^\nFound ";
  block += what;
  block += " (offset = ";
  block += std::to_string(offset);
  block += ", char = ";
  block += c;
  block += ").\n";
  trace(block);
}

} // namespace

int strip(std::string_view name, std::string& proposed) {
  const std::size_t len = name.size();
  // Kept from one name to the next, so that a name allocates nothing here.
  thread_local std::vector<tag_record> tags;
  tags.clear();

  for (std::size_t pos = 0; pos < len; ++pos) {
    const char opener = name[pos];
    if (!is_opener(opener)) continue;
    if (verbose) {
      trace_found(name, pos, "entry", opener);
      trace("\n");
    }
    std::size_t exit = pos + 1;
    while (exit < len && !is_closer(name[exit])) ++exit;
    if (exit == len) {
      if (verbose) {
        std::string message = "strip:  '";
        message += opener;
        message += "', couldn't find matching exit.";
        trace(message);
      }
      return 0;
    }
    if (verbose) trace_found(name, exit, "exit", name[exit]);
    tags.push_back({pos, exit, what_is(name.substr(pos + 1, exit - pos - 1), static_cast<int>(pos))});
    if (verbose) trace("Saved as tag " + std::to_string(tags.size() - 1) + "\n\n");
    pos = exit;
  }

  if (tags.empty()) {
    if (verbose) trace("No tags to strip.\n");
    proposed.assign(name);
    return 1;
  }

  proposed.clear();
  std::size_t p = 0, k = 0;
  // The offset of the next recognised tag from p on, or the name's end; an
  // unrecognised one is only passed over in the table and walked as text.
  // The text is taken a run at a time, up to the next tag left out.
  const auto next_cut = [&] {
    while (k < tags.size() && (tags[k].entry < p || tags[k].kind == TAG_UNKNOWN)) ++k;
    return k < tags.size() ? tags[k].entry : len;
  };
  const auto past_tag = [&] { p = tags[k++].exit + 1; };

  // The base part, up to its first dot, without the blanks and underscores
  // it starts with.
  for (;;) {
    const std::size_t cut = next_cut();
    std::string_view text = name.substr(p, cut - p);
    const std::size_t dot = text.find('.');
    if (dot != std::string_view::npos) text = text.substr(0, dot);
    if (proposed.empty())
      while (!text.empty() && is_tidied(text.front())) text.remove_prefix(1);
    proposed.append(text);
    if (dot != std::string_view::npos) {
      p += dot;
      break;
    }
    if (cut == len) {
      p = len;
      break;
    }
    past_tag();
  }
  while (!proposed.empty() && is_tidied(proposed.back())) proposed.pop_back();
  if (tags[0].kind == TAG_GROUP) {
    proposed += ' ';
    proposed += name.substr(tags[0].entry, tags[0].exit - tags[0].entry + 1);
  }

  // The extension part, without its recognised tags.
  while (p < len) {
    const std::size_t cut = next_cut();
    proposed.append(name.substr(p, cut - p));
    if (cut == len) break;
    past_tag();
  }
  return 1;
}

} // namespace tagnix
