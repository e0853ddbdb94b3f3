// The text of a saved log as the log reader takes it, UTF-8: a part that
// begins with the byte-order mark of UTF-16 LE (Windows PowerShell's `>` and
// Tee-Object) is converted from UTF-16 LE, and a UTF-8 byte-order mark
// (PowerShell's utf8BOM) is dropped; any other part is taken as it is. A log
// that runs have added to in turn (cmd's >> in UTF-8, Tee-Object -Append in
// UTF-16) holds several parts, each read in its own encoding: a UTF-16 part
// ends where the lines that follow hold no NUL byte, as UTF-8 never does.
// NUL bytes at the very end, a file written ahead of its text, are dropped.
// Pure; time is linear in the log's size.
#pragma once

#include <string>

namespace tagnix::undo {

// A lone surrogate becomes the three bytes that UTF-8 would give its code,
// which no well-formed name holds; an odd last byte is dropped. Throws
// std::bad_alloc where the converted text does not fit in memory.
std::string log_text(std::string raw);

} // namespace tagnix::undo
