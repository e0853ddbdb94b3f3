#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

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

constexpr std::array<char, 4> OPENERS = {'{', '[', '<', '('};
constexpr std::array<char, 4> CLOSERS = {'}', ']', '>', ')'};

// The offset of the first of `bytes` at or after `pos`, or the length. The
// scanner's search is most of strip's time, so it tests sixteen bytes at once
// where SSE2 is there, then eight: a byte equal to b gives a zero byte in
// word ^ b, and the carry trick below finds the lowest zero byte of a word
// exactly (it can only flag wrongly above a true one).
std::size_t find_any(std::string_view name, std::size_t pos, const std::array<char, 4>& bytes) {
#ifdef __SSE2__
  for (; pos + 16 <= name.size(); pos += 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(name.data() + pos));
    __m128i found = _mm_setzero_si128();
    for (char b : bytes) found = _mm_or_si128(found, _mm_cmpeq_epi8(chunk, _mm_set1_epi8(b)));
    if (const auto bits = static_cast<unsigned>(_mm_movemask_epi8(found)))
      return pos + static_cast<std::size_t>(std::countr_zero(bits));
  }
#endif
  if constexpr (std::endian::native == std::endian::little) {
    constexpr std::uint64_t ones = 0x0101010101010101u, highs = 0x8080808080808080u;
    auto zero_bytes = [](std::uint64_t x) { return (x - ones) & ~x & highs; };
    for (; pos + 8 <= name.size(); pos += 8) {
      std::uint64_t word;
      std::memcpy(&word, name.data() + pos, 8);
      std::uint64_t found = 0;
      for (char b : bytes) found |= zero_bytes(word ^ (ones * static_cast<unsigned char>(b)));
      if (found) return pos + static_cast<std::size_t>(std::countr_zero(found)) / 8;
    }
  }
  while (pos < name.size() && std::find(bytes.begin(), bytes.end(), name[pos]) == bytes.end()) ++pos;
  return pos;
}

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
  while ((pos = find_any(name, pos, OPENERS)) < len) {
    const char opener = name[pos];
    if (verbose) {
      trace_found(name, pos, "entry", opener);
      trace("\n");
    }
    const std::size_t exit = find_any(name, pos + 1, CLOSERS);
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
  // an unrecognised one is only passed over in the table and copied as text.
  auto tag_step = [&] {
    while (k < tags.count && static_cast<std::size_t>(tags[k].entry) == p) {
      if (tags[k].kind != TAG_UNKNOWN) p = static_cast<std::size_t>(tags[k].exit) + 1;
      ++k;
    }
  };
  // Where the text that follows p ends: at the next tag, or the end.
  auto next_tag = [&] { return k < tags.count ? static_cast<std::size_t>(tags[k].entry) : len; };

  // The base part, copied a run of text at a time, up to its first dot.
  while (p < len) {
    tag_step();
    if (p >= len) break;
    const std::size_t stop = next_tag();
    const std::size_t dot = name.substr(0, stop).find('.', p);
    std::size_t from = p;
    p = dot == std::string_view::npos ? stop : dot;
    if (proposed.empty())
      while (from < p && is_tidied(name[from])) ++from;
    proposed.append(name.substr(from, p - from));
    if (dot != std::string_view::npos) break;
  }
  while (!proposed.empty() && is_tidied(proposed.back())) proposed.pop_back();
  if (tags[0].kind == TAG_GROUP) {
    proposed += ' ';
    proposed += name.substr(static_cast<std::size_t>(tags[0].entry),
                            static_cast<std::size_t>(tags[0].exit - tags[0].entry) + 1);
  }

  // The extension part, without its recognised tags.
  while (p < len) {
    tag_step();
    if (p >= len) break;
    const std::size_t stop = next_tag();
    proposed.append(name.substr(p, stop - p));
    p = stop;
  }
  return 1;
}

} // namespace tagnix
