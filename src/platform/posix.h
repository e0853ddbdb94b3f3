// The parts of the POSIX command layer, and what the interpreter they stand
// in for says when a command fails.
#pragma once

#include <string>
#include <string_view>

#include <signal.h>

#include "platform.h"

namespace tagnix::platform {

inline constexpr const char* DUPLICATE = "A duplicate file name exists, or the file cannot be found.";
inline constexpr const char* SYNTAX = "The syntax of the command is incorrect.";
inline constexpr const char* DENIED = "Access is denied.";
inline constexpr const char* BAD_NAME = "The filename, directory name, or volume label syntax is incorrect.";
inline constexpr const char* NO_PATH = "The system cannot find the path specified.";
inline constexpr const char* NO_SPACE = "There is not enough space on the disk.";
inline constexpr const char* NO_MEMORY = "Not enough memory resources are available to process this command.";
inline constexpr const char* CANNOT_OPEN = "The system cannot open the file.";
inline constexpr const char* DEVICE_ERROR = "The request could not be performed because of an I/O device error.";

// What the interpreter says when a listing cannot be made or written for `error`.
const char* listing_message(int error);
inline constexpr const char* TOO_LONG = "The filename or extension is too long.";
inline constexpr const char* NOT_SUPPORTED = "The request is not supported.";

// The signals that end the program (SIGINT, SIGTERM, SIGHUP, SIGQUIT) are
// held back over a step that leaves a name of its own until it is over, and
// take effect then: hold_signals returns the mask that release_signals puts back.
sigset_t hold_signals();
void release_signals(const sigset_t& before);

// Tells `message` on standard error. What the program printed comes first:
// standard output is flushed here, not before every command, as the commands
// say nothing else.
void say(const char* message);

// Where a listing is written: the listing file itself in place, or a new
// file of this run that then replaces it.
// A new file is made with the signals that end the program held back until
// it has replaced the listing file or is gone.
struct destination {
  int fd = -1;
  bool in_place = false;
  std::string temp;
  sigset_t before{};
};

// Opens where `file`'s listing goes. The listing file exists from here on,
// so that a pattern that matches it lists it, as the interpreter's
// redirection does. False when nothing can be written there (told).
bool open_destination(listing_file& file, destination& to);

// Writes all of `data` at `at`: 0, or the errno.
int write_at(int fd, std::string_view data, unsigned long long at);

// Ends a listing of `size` bytes that has been written to `to` unless
// `error`: the listing file by its name then holds it whole. False, told,
// and nothing left half written, when that cannot be.
bool finish(listing_file& file, destination& to, std::size_t size, int error);

// The rest of `file`'s listing, too long to hold in memory, is read from
// `fd`, the file as written.
void take_rest_from(listing_file& file, int fd);

// The ren command: renames inside the current folder, never over an existing
// entry, by the way `folder` has learnt.
void ren(const command& c, folder_names& folder);

// What the interpreter says when a rename fails with `error`.
const char* ren_message(int error);

} // namespace tagnix::platform
