// The parts of the POSIX command layer, and what the interpreter they stand
// in for says when a command fails.
#pragma once

#include <cstdio>

#include "platform.h"

namespace tagnix::platform {

inline constexpr const char* DUPLICATE = "A duplicate file name exists, or the file cannot be found.";
inline constexpr const char* SYNTAX = "The syntax of the command is incorrect.";
inline constexpr const char* DENIED = "Access is denied.";
inline constexpr const char* BAD_NAME = "The filename, directory name, or volume label syntax is incorrect.";
inline constexpr const char* NO_PATH = "The system cannot find the path specified.";

// Tells `message` on standard error. What the program printed comes first:
// standard output is flushed here, not before every command, as the commands
// say nothing else.
void say(const char* message);

// The dir command: the listing of its words, written into its listing file.
void dir(const command& c);

// The ren command: renames inside the current folder, never over an existing
// entry.
void ren(const command& c);

} // namespace tagnix::platform
