#include "tags.h"

namespace tagnix {

bool verbose = false;
std::FILE* trace_out = stdout;
void (*trace_writer)(std::string_view text) = nullptr;

void trace(std::string_view text) {
  if (trace_writer && trace_out == stdout)
    trace_writer(text);
  else
    std::fwrite(text.data(), 1, text.size(), trace_out);
}

namespace {

bool is_hex_digit(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

} // namespace

tag_kind what_is(std::string_view text, int entry) {
  if (entry == 0) {
    if (verbose) trace("what_is:  Prefix, probably a group name.\n");
    return TAG_GROUP;
  }
  if (verbose) {
    std::string line = "what_is:  \"";
    line += text;
    line += "\", len = ";
    line += std::to_string(text.size());
    line += '\n';
    trace(line);
  }

  bool all_hex = true;
  for (char c : text) {
    if (!is_hex_digit(static_cast<unsigned char>(c))) {
      all_hex = false;
      break;
    }
  }
  if (all_hex) {
    if (verbose) trace("what_is:  Contains only hex digits, probably a checksum.\n");
    return TAG_CHECKSUM;
  }

  bool found = false;
  for (std::size_t p = 0; p < text.size(); ++p) {
    std::string_view rest = text.substr(p);
    for (std::string_view word : format_words) {
      // The first byte is compared before the call: most positions fail on
      // it, and the engine's time per name is mostly this loop (bench/README.md).
      if (word[0] != rest[0] || !rest.starts_with(word)) continue;
      if (verbose) {
        std::string line = "what_is:  ";
        line += rest;
        line += " == ";
        line += word;
        line += '\n';
        trace(line);
      }
      found = true;
      break;
    }
  }
  if (found) {
    if (verbose) trace("what_is:  Contains format string, probably a format.\n");
    return TAG_FORMAT;
  }
  if (verbose) trace("what_is:  Unknown.\n");
  return TAG_UNKNOWN;
}

} // namespace tagnix
