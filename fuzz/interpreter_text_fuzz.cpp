// Fuzz target for the text the Windows command interpreter is given. An input
// is a command: its first byte picks the verb, the rest are its words, split
// at NUL bytes. The text is read back by a small model of how cmd.exe splits
// a command line, and must give back exactly the words.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace {

using namespace tagnix::platform;

[[noreturn]] void fail(const char* property, std::string_view text) {
  std::fprintf(stderr, "property broken: %s\ntext (%zu bytes): ", property, text.size());
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fputc('\n', stderr);
  std::abort();
}

void check(bool holds, const char* property, std::string_view text) {
  if (!holds) fail(property, text);
}

// The escape of one % (see append_quoted): %cd:~,% is an empty piece of cd.
constexpr std::string_view EMPTY_PIECE = "cd:~,";

// Percent expansion, which comes first and ignores quotes. Any environment
// may be in force, so every %NAME% can expand, except the empty piece of cd;
// %% opens nothing, and its second % may open a name. Delayed !NAME!
// expansion is off (the text runs with /v:off), so ! stays as it is.
void expand_percents(std::string_view text, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::size_t close = text[i] == '%' ? text.find('%', i + 1) : std::string_view::npos;
    if (close == std::string_view::npos || close == i + 1) {
      out += text[i];
      continue;
    }
    check(text.substr(i + 1, close - i - 1) == EMPTY_PIECE, "no %NAME% can expand", text);
    i = close;
  }
}

bool is_separator(char c) { return std::string_view("&|<>()").find(c) != std::string_view::npos; }
bool is_delimiter(char c) { return std::string_view(" \t,;=").find(c) != std::string_view::npos; }

struct token {
  std::string text;
  bool separator; // & | < > ( ) outside quotes
};

// The line after expansion, as the interpreter splits it: a double quote
// turns quoting on or off; outside quotes ^ takes the next character as it
// is, & | < > ( ) stand on their own, and blanks, tabs, commas, semicolons
// and equals signs end a word. The quotes go, as the built-in commands take
// their arguments. `tokens` is reused from call to call, so that the fuzzer
// spends its time on the code under test rather than on allocations.
void split(std::string_view line, std::string_view text, std::vector<token>& tokens) {
  check(line.find_first_of(std::string_view("\0\r\n", 3)) == std::string_view::npos, "the line ends at its end", text);
  tokens.clear();
  std::string word;
  bool quoted = false, in_word = false;
  auto end_word = [&] {
    if (in_word) tokens.push_back({word, false});
    word.clear();
    in_word = false;
  };
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '"') {
      quoted = !quoted;
      in_word = true;
    } else if (!quoted && c == '^' && i + 1 < line.size()) {
      word += line[++i];
      in_word = true;
    } else if (!quoted && is_separator(c)) {
      end_word();
      tokens.push_back({std::string(1, c), true});
    } else if (!quoted && is_delimiter(c)) {
      end_word();
    } else {
      word += c;
      in_word = true;
    }
  }
  check(!quoted, "every quote is closed", text);
  end_word();
}

// Well-formed UTF-8 other than U+FFFD, by the Unicode standard's table of
// well-formed byte sequences: a lead byte fixes the length and the range of
// the second byte; any later byte is 80..BF.
bool well_formed(std::string_view s) {
  struct lead {
    unsigned char lo, hi, second_lo, second_hi;
    std::size_t length;
  };
  static constexpr lead LEADS[] = {
      {0xC2, 0xDF, 0x80, 0xBF, 2}, {0xE0, 0xE0, 0xA0, 0xBF, 3}, {0xE1, 0xEC, 0x80, 0xBF, 3},
      {0xED, 0xED, 0x80, 0x9F, 3}, {0xEE, 0xEF, 0x80, 0xBF, 3}, {0xF0, 0xF0, 0x90, 0xBF, 4},
      {0xF1, 0xF3, 0x80, 0xBF, 4}, {0xF4, 0xF4, 0x80, 0x8F, 4},
  };
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      ++i;
      continue;
    }
    const lead* l = nullptr;
    for (const lead& candidate : LEADS)
      if (b >= candidate.lo && b <= candidate.hi) l = &candidate;
    if (!l || s.size() - i < l->length) return false;
    for (std::size_t k = 1; k < l->length; ++k) {
      const auto c = static_cast<unsigned char>(s[i + k]);
      if (k == 1 ? (c < l->second_lo || c > l->second_hi) : (c < 0x80 || c > 0xBF)) return false;
    }
    if (s.substr(i, l->length) == "\xEF\xBF\xBD") return false;
    i += l->length;
  }
  return true;
}

// What may be handed on: a word that no Windows name rules out and that dir
// cannot take for a switch.
bool acceptable(std::string_view word, verb what) {
  if (word.empty() || (what != verb::ren && word.front() == '/')) return false;
  for (char c : word)
    if (static_cast<unsigned char>(c) < 0x20 || c == '"') return false;
  return well_formed(word);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const verb what = data[0] % 3 == 0 ? verb::dir_name : data[0] % 3 == 1 ? verb::dir_patterns : verb::ren;
  const std::string_view listing = what == verb::dir_name ? LOOKUP_LISTING : DIRECTORY_LISTING;
  static std::vector<std::string_view> words;
  words.clear();
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  for (std::size_t at = 0; size > 1;) {
    const std::size_t nul = rest.find('\0', at);
    words.push_back(rest.substr(at, nul == std::string_view::npos ? std::string_view::npos : nul - at));
    if (nul == std::string_view::npos) break;
    at = nul + 1;
  }

  const std::optional<std::string> text = interpreter_text({what, words, what == verb::ren ? "" : listing});
  bool all_acceptable = !words.empty();
  for (std::string_view word : words) all_acceptable = all_acceptable && acceptable(word, what);
  if (!text) {
    check(!all_acceptable, "a command of acceptable words gets a text", rest);
    return 0;
  }
  check(all_acceptable, "a refused word gives no text at all", *text);

  static std::string expanded;
  static std::vector<token> got;
  expand_percents(*text, expanded);
  split(expanded, *text, got);
  std::size_t separators = 0;
  for (const token& t : got) separators += t.separator;
  check(separators == (what == verb::ren ? 0u : 1u), "no separator stands outside quotes but the listing's >", *text);

  // The verb and its fixed words, every word of the command, then for dir
  // the listing's redirection.
  const std::size_t fixed = what == verb::ren ? 1 : 2, redirection = what == verb::ren ? 0 : 2;
  check(got.size() == fixed + words.size() + redirection, "every word comes back whole and unchanged", *text);
  const bool fixed_words = what == verb::ren ? got[0].text == "ren" : got[0].text == "dir" && got[1].text == "/b";
  bool same = fixed_words && !got[0].separator && (fixed == 1 || !got[1].separator);
  for (std::size_t i = 0; i < words.size(); ++i)
    same = same && !got[fixed + i].separator && got[fixed + i].text == words[i];
  if (redirection) {
    const token& arrow = got[fixed + words.size()];
    const token& file = got[fixed + words.size() + 1];
    same = same && arrow.separator && arrow.text == ">" && !file.separator && file.text == listing;
  }
  check(same, "every word comes back whole and unchanged", *text);
  return 0;
}
