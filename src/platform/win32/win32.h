// What the Windows command layer's files share: UTF-8 and UTF-16 text, and
// the console the run has. Includes <windows.h> without its min and max
// macros and its rarely used parts.
//
// Everything under win32/ must contain only Win32 code; what every platform
// shares stays in platform/ beside the seam.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <string>
#include <string_view>

namespace tagnix::platform {

// UTF-16 of UTF-8 `s`; empty when `s` is not UTF-8, so that no lossy
// conversion ever reaches a call.
std::wstring wide(std::string_view s);

// UTF-8 of UTF-16 `s`, by the one decoder's rule (platform/utf16.h): a lone
// surrogate becomes bytes that no command accepts.
std::string narrow(std::wstring_view s);

// True when the interpreter would write its listings in a narrow code page
// other than UTF-8 (no console, or one whose output code page could not be
// set): its listings are then asked for in UTF-16 instead (cmd /u). Asked
// first after console_begin.
bool listings_in_utf16();

// A listing file by its name `path` in the current folder, before a dir is
// run into it: emptied, so that what is read afterwards can only be what that
// command wrote (never an earlier run's listing); not emptied, where another
// run goes through it (its reader shares no write) or it is read-only, which
// the interpreter then tells; or taken by a folder, a link of either kind or
// a file with other names too, into which no dir may be run at all.
enum class listing_file { emptied, not_emptied, taken };
listing_file empty_listing(const std::wstring& path);

// Runs `text` through the command interpreter and waits until it has ended;
// with `utf16`, as cmd /u where it can. True when it ran so: a listing it
// wrote is UTF-16.
bool interpret(const std::wstring& text, bool utf16);

} // namespace tagnix::platform
