#include <vector>

#include "tags.h"

namespace tagnix {

namespace {

struct tag_record {
  std::int32_t entry;
  std::int32_t exit;
  tag_kind kind;
};

// The first MAX_TAGS records stay in the call's own storage; a longer name
// spills the rest into `more`, so a name of many tags costs no allocation
// until it needs one.
struct tag_table {
  tag_record first[MAX_TAGS];
  std::vector<tag_record> more;
  int count = 0;

  tag_record& operator[](int i) { return i < MAX_TAGS ? first[i] : more[i - MAX_TAGS]; }
  void add(tag_record r) {
    if (count < MAX_TAGS)
      first[count] = r;
    else
      more.push_back(r);
    ++count;
  }
};

bool is_opener(char c) { return c == '{' || c == '[' || c == '<' || c == '('; }
bool is_closer(char c) { return c == '}' || c == ']' || c == '>' || c == ')'; }
bool is_tidied(char c) { return c == ' ' || c == '_'; }

void trace(std::string_view text) { std::fwrite(text.data(), 1, text.size(), trace_out); }

// The name, a caret under `offset`, and what was found there: one write.
void trace_found(std::string_view name, std::size_t offset, const char* what, char c) {
  std::string block;
  block.reserve(2 * name.size() + 64);
  block += name;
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
  tag_table tags;

  std::size_t pos = 0;
  while (pos < len) {
    const char opener = name[pos];
    if (!is_opener(opener)) {
      ++pos;
      continue;
    }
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
    const tag_kind kind = what_is(name.substr(pos + 1, exit - pos - 1), static_cast<int>(pos));
    tags.add({static_cast<std::int32_t>(pos), static_cast<std::int32_t>(exit), kind});
    if (verbose) trace("Saved as tag " + std::to_string(tags.count - 1) + "\n\n");
    pos = exit + 1;
  }

  if (tags.count == 0) {
    if (verbose) trace("No tags to strip.\n");
    proposed.assign(name);
    return 1;
  }

  proposed.clear();
  proposed.reserve(len + 1);
  std::size_t p = 0;
  int k = 0;
  // Leaves out every recognised tag that starts at p, also several in a row;
  // an unrecognised one is only passed over in the table and walked as text.
  auto tag_step = [&] {
    while (k < tags.count && static_cast<std::size_t>(tags[k].entry) == p) {
      if (tags[k].kind != TAG_UNKNOWN) p = static_cast<std::size_t>(tags[k].exit) + 1;
      ++k;
    }
  };

  while (p < len) {
    tag_step();
    if (p >= len || name[p] == '.') break;
    if (!proposed.empty() || !is_tidied(name[p])) proposed += name[p];
    ++p;
  }
  while (!proposed.empty() && is_tidied(proposed.back())) proposed.pop_back();
  if (tags[0].kind == TAG_GROUP) {
    proposed += ' ';
    proposed += name.substr(static_cast<std::size_t>(tags[0].entry),
                            static_cast<std::size_t>(tags[0].exit - tags[0].entry) + 1);
  }

  while (p < len) {
    tag_step();
    if (p >= len) break;
    proposed += name[p];
    ++p;
  }
  return 1;
}

} // namespace tagnix
