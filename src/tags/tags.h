// The tag engine: finds the bracketed tags of one file name, classifies each
// and builds the proposed name. Pure string logic; its only effect is the
// trace it writes while `verbose` is on.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace tagnix {

// What the classifier makes of one tag. The stripper tells only TAG_UNKNOWN
// (kept) and TAG_GROUP (moved) from the rest (left out).
using tag_kind = std::int32_t;
inline constexpr tag_kind TAG_UNKNOWN = 0;   // not recognised: the tag stays
inline constexpr tag_kind TAG_GROUP = 10;    // opens the name: moved behind the description
inline constexpr tag_kind TAG_CHECKSUM = 11; // empty or hex digits only: left out
inline constexpr tag_kind TAG_FORMAT = 12;   // holds a format word: left out

// The format words, tried in this order at every position of a tag text.
inline constexpr std::string_view format_words[] = {
    "h264", "mp3", "aac", "xvid", "divx", "wmv", "h.264", "XviD", "x264", "H264", "AAC", "DivX", "XVID", "XViD",
};

// Process-wide trace switch: off at start, switched on only by main.
extern bool verbose;

// Where the trace goes while verbose is on: standard output unless a test
// points it elsewhere.
extern std::FILE* trace_out;

// When set, the trace to standard output goes through it instead (main sets
// the program's own writer, which shows names on a Windows console as they are).
extern void (*trace_writer)(std::string_view text);

// One piece of the trace.
void trace(std::string_view text);

// Classifies one tag: `text` is what stands between its opener and closer,
// `entry` the offset of its opener in the name.
tag_kind what_is(std::string_view text, int entry);

// Writes the proposed name for `name` into `proposed` and returns 1; returns 0
// and leaves `proposed` untouched when an opener has no closer after it.
// The proposal is at most one byte longer than the name.
int strip(std::string_view name, std::string& proposed);

} // namespace tagnix
