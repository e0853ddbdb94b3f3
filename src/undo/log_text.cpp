#include "log_text.h"

#include <cstdint>
#include <string_view>

namespace tagnix::undo {

namespace {

constexpr std::string_view UTF8_BOM = "\xEF\xBB\xBF";
constexpr std::string_view UTF16LE_BOM = "\xFF\xFE";

// Calls `put` with each code of UTF-16 LE `units` (two bytes each), a
// surrogate pair as one code.
template <typename Put> void each_code(std::string_view units, Put put) {
  const auto unit = [&](std::size_t i) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(units[2 * i])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(units[2 * i + 1])) << 8;
  };
  const std::size_t count = units.size() / 2;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t first = unit(i);
    if (first >= 0xD800 && first <= 0xDBFF && i + 1 < count) {
      const std::uint32_t second = unit(i + 1);
      if (second >= 0xDC00 && second <= 0xDFFF) {
        put(0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00));
        ++i;
        continue;
      }
    }
    put(first);
  }
}

std::size_t utf8_size(std::uint32_t code) { return code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4; }

void append_utf8(std::string& text, std::uint32_t code) {
  const auto byte = [&](std::uint32_t b) { text.push_back(static_cast<char>(b)); };
  if (code < 0x80) {
    byte(code);
  } else if (code < 0x800) {
    byte(0xC0 | code >> 6), byte(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    byte(0xE0 | code >> 12), byte(0x80 | (code >> 6 & 0x3F)), byte(0x80 | (code & 0x3F));
  } else {
    byte(0xF0 | code >> 18), byte(0x80 | (code >> 12 & 0x3F)), byte(0x80 | (code >> 6 & 0x3F)),
        byte(0x80 | (code & 0x3F));
  }
}

} // namespace

std::string log_text(std::string raw) {
  if (std::string_view(raw).starts_with(UTF8_BOM)) {
    raw.erase(0, UTF8_BOM.size());
    return raw;
  }
  if (!std::string_view(raw).starts_with(UTF16LE_BOM)) return raw;
  // Measured first, so that the text is made in one piece of its size.
  const std::string_view units = std::string_view(raw).substr(UTF16LE_BOM.size());
  std::size_t size = 0;
  each_code(units, [&](std::uint32_t code) { size += utf8_size(code); });
  std::string text;
  text.reserve(size);
  each_code(units, [&](std::uint32_t code) { append_utf8(text, code); });
  return text;
}

} // namespace tagnix::undo
