#include "utf16.h"

#include <cstdint>

namespace tagnix::platform {

namespace {

// Calls `put` with each code of the `count` units that `unit(i)` gives, a
// surrogate pair as one code.
template <typename Unit, typename Put> void each_code(std::size_t count, Unit unit, Put put) {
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

template <typename Unit> std::string decode(std::size_t count, Unit unit) {
  std::size_t size = 0;
  each_code(count, unit, [&](std::uint32_t code) { size += utf8_size(code); });
  std::string text;
  text.reserve(size);
  each_code(count, unit, [&](std::uint32_t code) { append_utf8(text, code); });
  return text;
}

} // namespace

std::string utf8_of_utf16(std::u16string_view units) {
  return decode(units.size(), [&](std::size_t i) { return static_cast<std::uint32_t>(units[i]); });
}

std::string utf8_of_utf16le(std::string_view bytes) {
  return decode(bytes.size() / 2, [&](std::size_t i) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[2 * i])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[2 * i + 1])) << 8;
  });
}

} // namespace tagnix::platform
