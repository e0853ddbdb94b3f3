// The parts of the POSIX command layer. What the interpreter they stand in
// for says when a command fails is in messages.h.
//
// Everything under posix/ must contain only generic POSIX code (Linux, macOS
// and the BSDs, each system's difference named where it is handled); what
// every platform shares stays in platform/ beside the seam.
#pragma once

#include <string>
#include <string_view>

#include "platform/messages.h"
#include "platform/platform.h"
#include "platform/posix/folder_state.h"
#include "platform/posix/made_names.h"
#include "platform/posix/owned.h"
#include "platform/posix/stored_name.h"

namespace tagnix::platform {

// What the interpreter says when a call fails with `error`, and `otherwise`
// for an error it has no message of its own for.
const char* error_message(int error, const char* otherwise);

// ... when a listing cannot be made or written, and when a rename fails.
inline const char* listing_message(int error) { return error_message(error, DENIED); }
inline const char* ren_message(int error) { return error_message(error, DUPLICATE); }

// Tells `message` on standard error. What the program printed comes first:
// standard output is flushed here, not before every command, as the commands
// say nothing else.
void say(const char* message);

// The lookup listing's state from one lookup to the next. A lookup held in
// memory is written only when the program may wait and at its end, each time
// as a new file that replaces the listing file: another run's listing is
// never written over in part.
struct lookup_state {
  bool written = false; // the listing file by its name is this run's, as dev and ino say
  unsigned long long dev = 0, ino = 0;
  bool whole = true;      // the reader's bytes are the whole listing as written
  bool unwritten = false; // the reader's bytes are the last lookup's listing, not yet in its file
};

// The directory listing's state: its file as this run wrote it, from which
// the rest of a listing too long to hold is read, whatever has happened to
// its name since.
struct directory_state {
  owned_fd rest{};
};

class temp_file;

// Makes the new file in which the listing `name` is written; `lookup` is the
// lookup listing's state, or null for any other listing. The listing file
// exists from here on, so that a pattern that matches it lists it, as the
// interpreter's redirection does. False when nothing can be written there
// (told).
bool open_destination(const char* name, lookup_state* lookup, temp_file& to);

// Writes all of `data` at `at`: 0, or the errno.
int write_at(int fd, std::string_view data, unsigned long long at);

// Ends a listing that has been written to `to` unless `error`: the listing
// file by its name then holds it whole. False, told, and the new file gone,
// when that cannot be.
bool finish(const char* name, lookup_state* lookup, temp_file& to, int error);

// The rest of a listing too long to hold in memory is read from `fd`, the
// file as written, which `directory` owns from here on.
void take_rest_from(listing_reader& reader, directory_state& directory, owned_fd fd);

// A rename by the system's own call that never replaces an entry: 0, the
// errno, or NO_EXCLUSIVE_CALL where the system or the file system has none.
inline constexpr int NO_EXCLUSIVE_CALL = -3;
int rename_noreplace(const char* from, const char* to);

// The folder's state, made when first asked for.
folder_state& state_of(folder& here);

// The ren command that ren_refusal lets through: renames inside the current
// folder, never over an existing entry, by the way `folder` has learnt.
ren_outcome ren(const command& c, folder_state& folder);

} // namespace tagnix::platform
