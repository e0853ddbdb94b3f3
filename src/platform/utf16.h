// The one UTF-16 decoder: what Windows hands out (names, the interpreter's
// listings and messages) and the logs PowerShell saves become UTF-8 by one
// rule. Pure.
#pragma once

#include <string>
#include <string_view>

namespace tagnix::platform {

// UTF-8 of UTF-16 `units`. A lone surrogate becomes the three bytes that
// UTF-8 would give its code: no well-formed name holds them, so no command is
// ever made of it (see command_text.h), and two different lone surrogates
// stay apart. Made in one piece of its size.
std::string utf8_of_utf16(std::u16string_view units);

// The same of UTF-16 little-endian bytes (two a unit; an odd last byte is
// left out). A byte-order mark is a character like any other here: only the
// caller knows whether one is expected.
std::string utf8_of_utf16le(std::string_view bytes);

} // namespace tagnix::platform
