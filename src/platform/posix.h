// The parts of the POSIX command layer. What the interpreter they stand in
// for says when a command fails is in messages.h.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <signal.h>

#include "messages.h"
#include "platform.h"
#include "stored_name.h"

namespace tagnix::platform {

// What the interpreter says when a call fails with `error`, and `otherwise`
// for an error it has no message of its own for.
const char* error_message(int error, const char* otherwise);

// ... when a listing cannot be made or written, and when a rename fails.
inline const char* listing_message(int error) { return error_message(error, DENIED); }
inline const char* ren_message(int error) { return error_message(error, DUPLICATE); }

// The signals that end the program (SIGINT, SIGTERM, SIGHUP, SIGQUIT) are
// held back over a step that leaves a name of its own until it is over, and
// take effect then: hold_signals returns the mask that release_signals puts back.
sigset_t hold_signals();
void release_signals(const sigset_t& before);

// Holds those signals for as long as it lives, and releases them on every
// way out of the step, an exception's too.
struct signals_held {
  sigset_t before = hold_signals();
  signals_held() = default;
  signals_held(const signals_held&) = delete;
  signals_held& operator=(const signals_held&) = delete;
  ~signals_held() { release_signals(before); }
};

// Tells `message` on standard error. What the program printed comes first:
// standard output is flushed here, not before every command, as the commands
// say nothing else.
void say(const char* message);

// Where a listing is written: the listing file itself in place, or a new
// file of this run that then replaces it. A new file is made with the
// signals that end the program held back until it has replaced the listing
// file or is gone.
struct destination {
  int fd = -1;
  bool in_place = false;
  std::string temp{};
  std::optional<signals_held> signals{};
};

// The lookup listing's state from one lookup to the next. Its file stays
// open: each write of it is then made in place without an open and a close
// of it. Measured with `yes y | tagnix "*.mkv"` at 100,000 files against an
// open per lookup: 6.5 us less per file on tmpfs (12.7 against 19.2), 5 to
// 9 us less on ext4 (24.5-32 against 29-38).
struct lookup_state {
  int fd = -1; // the listing file, open, or -1
  unsigned long long dev = 0, ino = 0, size = 0;
  bool whole = true;      // the reader's bytes are the whole listing as written
  bool unwritten = false; // the reader's bytes are the last lookup's listing, not yet in its file
  folder_names folder{};
};

// The directory listing's state: its file as this run wrote it, from which
// the rest of a listing too long to hold is read, whatever has happened to
// its name since.
struct directory_state {
  int rest_fd = -1;
  folder_names folder{};
};

// Opens where the listing `name` goes; `lookup` is the lookup listing's
// state, or null for any other listing. The listing file exists from here
// on, so that a pattern that matches it lists it, as the interpreter's
// redirection does. False when nothing can be written there (told).
bool open_destination(const char* name, lookup_state* lookup, destination& to);

// Writes all of `data` at `at`: 0, or the errno.
int write_at(int fd, std::string_view data, unsigned long long at);

// Ends a listing of `size` bytes that has been written to `to` unless
// `error`: the listing file by its name then holds it whole. False, told,
// and nothing left half written, when that cannot be.
bool finish(const char* name, lookup_state* lookup, destination& to, std::size_t size, int error);

// The rest of a listing too long to hold in memory is read from `fd`, the
// file as written, which `directory` owns from here on.
void take_rest_from(listing_reader& reader, directory_state& directory, int fd);

// The ren command: renames inside the current folder, never over an existing
// entry, by the way `folder` has learnt.
void ren(const command& c, folder_names& folder);

} // namespace tagnix::platform
