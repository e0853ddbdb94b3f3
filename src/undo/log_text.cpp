#include "log_text.h"

#include <string_view>

#include "platform/utf16.h"

namespace tagnix::undo {

namespace {

constexpr std::string_view UTF8_BOM = "\xEF\xBB\xBF";
constexpr std::string_view UTF16LE_BOM = "\xFF\xFE";

} // namespace

std::string log_text(std::string raw) {
  if (std::string_view(raw).starts_with(UTF8_BOM)) {
    raw.erase(0, UTF8_BOM.size());
    return raw;
  }
  if (!std::string_view(raw).starts_with(UTF16LE_BOM)) return raw;
  return platform::utf8_of_utf16le(std::string_view(raw).substr(UTF16LE_BOM.size()));
}

} // namespace tagnix::undo
