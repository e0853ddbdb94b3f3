// The text of a saved log as the log reader takes it, UTF-8: a log that
// begins with the byte-order mark of UTF-16 LE (Windows PowerShell's `>` and
// Tee-Object) is converted from UTF-16 LE, and a UTF-8 byte-order mark
// (PowerShell's utf8BOM) is dropped; any other log is taken as it is. Pure.
#pragma once

#include <string>

namespace tagnix::undo {

// A lone surrogate becomes the three bytes that UTF-8 would give its code,
// which no well-formed name holds; an odd last byte is dropped. Throws
// std::bad_alloc where the converted text does not fit in memory.
std::string log_text(std::string raw);

} // namespace tagnix::undo
