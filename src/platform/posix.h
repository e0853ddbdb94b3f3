// The parts of the POSIX command layer. What the interpreter they stand in
// for says when a command fails is in messages.h.
#pragma once

#include <string>
#include <string_view>

#include <signal.h>

#include "messages.h"
#include "platform.h"

namespace tagnix::platform {

// What the interpreter says when a listing cannot be made or written for `error`.
const char* listing_message(int error);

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
