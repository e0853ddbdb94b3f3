// A command's text in one layout (the verb, the words, and for a dir the
// redirection into its listing), by two quoting policies.
#include <cstdint>

#include "command_text.h"

namespace tagnix::platform {

namespace {

// Well-formed UTF-8 (no overlong forms, no surrogates, nothing past U+10FFFF)
// without U+FFFD, which is what a failed conversion leaves behind.
bool clean_utf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      ++i;
      continue;
    }
    std::size_t length;
    std::uint32_t code;
    if (b >= 0xC2 && b <= 0xDF) {
      length = 2;
      code = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      length = 3;
      code = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      length = 4;
      code = b & 0x07;
    } else {
      return false;
    }
    if (s.size() - i < length) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto c = static_cast<unsigned char>(s[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      code = (code << 6) | (c & 0x3F);
    }
    const std::uint32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) || code == 0xFFFD) return false;
    i += length;
  }
  return true;
}

// A word the interpreter may see between double quotes: nothing in it can
// close the quotes or end the line, and it is not a switch of dir.
bool quotable(std::string_view word, verb what) {
  if (word.empty()) return false;
  if (what != verb::ren && word.front() == '/') return false;
  for (char ch : word) {
    const auto b = static_cast<unsigned char>(ch);
    if (b < 0x20 || ch == '"') return false;
  }
  return clean_utf8(word);
}

// Inside double quotes only % still means something to the interpreter. The
// first % of %%cd:~,% cannot open a variable, as a % follows it, and
// %cd:~,% is an empty piece of the always-defined cd: together they leave
// one literal %. This needs command extensions on.
void append_quoted(std::string& text, std::string_view word) {
  text += " \"";
  for (char ch : word) {
    if (ch == '%')
      text += "%%cd:~,%";
    else
      text += ch;
  }
  text += '"';
}

// The layout of both texts; `append` puts one word, or refuses it.
template <typename Append> bool layout(const command& c, std::string& text, Append append) {
  text += c.what == verb::ren ? "ren" : "dir /b";
  for (std::string_view word : c.words)
    if (!append(text, word)) return false;
  if (c.what != verb::ren) {
    text += " > ";
    text += c.listing;
  }
  return true;
}

} // namespace

std::string shown_text(const command& c) {
  std::string text;
  std::size_t size = 16 + c.listing.size();
  for (std::string_view word : c.words) size += word.size() + 3;
  text.reserve(size);
  // The patterns of a listing command are shown bare, as they were typed.
  const bool quoted = c.what != verb::dir_patterns;
  layout(c, text, [quoted](std::string& t, std::string_view word) {
    t += quoted ? " \"" : " ";
    t += word;
    if (quoted) t += '"';
    return true;
  });
  return text;
}

std::optional<std::string> interpreter_text(const command& c) {
  // dir without a word would list the whole folder.
  if (c.words.empty()) return std::nullopt;
  std::string text;
  const bool whole = layout(c, text, [&c](std::string& t, std::string_view word) {
    if (!quotable(word, c.what)) return false;
    append_quoted(t, word);
    return true;
  });
  if (!whole) return std::nullopt;
  return text;
}

} // namespace tagnix::platform
