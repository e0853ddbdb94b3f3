// The seam between the front end and the operating system: the commands the
// program hands to the command interpreter, the listings they hand back and
// their reader, standard input, and the command-line words. One
// implementation per platform; the rest is shared.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "command_text.h"

namespace tagnix::platform {

// The longest name the program handles.
inline constexpr std::size_t MAX_NAME = 999;

inline constexpr const char* LOOKUP_LISTING = "tagnix.tmp";
inline constexpr const char* DIRECTORY_LISTING = "tagnix2.tmp";

// A listing as its reader goes through it: the part held in memory, and
// where the rest of a listing too long to hold comes from.
struct listing_reader {
  std::string bytes{}; // the listing, or the part of it read so far
  std::size_t at = 0;  // where the next line begins in `bytes`
  // Reads the rest of the listing from the offset given: the count read, 0
  // at the end, or -1 when it cannot be read (told). Empty once the rest is
  // read, or when `bytes` reach to the end of the listing.
  std::function<long long(char* to, std::size_t size, unsigned long long at)> read_rest{};
  unsigned long long rest_at = 0; // where the rest's next read begins
};

// Each platform's own state of a listing (its open files) and of a folder
// (what commands have learnt of it), defined in that platform's files.
struct lookup_state;
struct directory_state;
struct folder_state;
struct state_deleter {
  void operator()(lookup_state* state) const;
  void operator()(directory_state* state) const;
  void operator()(folder_state* state) const;
};

// What the commands run in the current folder learn of it for the ones that
// follow (POSIX: its way to rename, its name limit, its letter case, the lock
// that renames by the check take). One owner for each folder the program
// works in: tagnix's session, and the undo for each folder it enters; it
// hands the folder to every command it runs there.
struct folder {
  std::unique_ptr<folder_state, state_deleter> os{};
  // How many names the program is about to look up here, where it knows:
  // POSIX reads a folder whole once where that costs less than the lookups.
  std::size_t lookups_ahead = 0;
  // Before the program may wait for a person, and at its end: the folder's
  // lock goes back to other runs, and what a wait may change (the names under
  // which entries are stored) is forgotten.
  void before_wait();
  // Before the program shows a ren line: where the folder renames by the
  // check (POSIX), its lock is taken now, so that what a wait for it says
  // comes before the line, never between the line and the rename's outcome.
  // A folder that has not yet shown how it renames waits only for the runs
  // of this machine: another machine's lock, which such a folder may never
  // need, is left to the rename.
  void before_ren();
};

// The lookup listing: one name looked up at a time, written before the
// program may wait for a person (see flush_listing).
struct lookup_listing {
  const char* name = LOOKUP_LISTING;
  listing_reader reader{};
  std::unique_ptr<lookup_state, state_deleter> os{};
};

// The directory listing: the files that multiple file mode goes through.
struct directory_listing {
  const char* name = DIRECTORY_LISTING;
  listing_reader reader{};
  std::unique_ptr<directory_state, state_deleter> os{};
};

// Carries out a dir command in the current folder `here` into `listing`
// (c.listing, as it is shown, is the listing's name) and returns when it has
// finished. True when the
// listing's reader holds the listing (a lookup listing too long to hold: its
// first line); false when no whole listing was made or written, which is told on
// standard error as the interpreter would, as is every other failure. The
// listing file stays behind. Standard output is flushed before the command
// says anything.
bool run_dir(const command& c, lookup_listing& listing, folder& here);
bool run_dir(const command& c, directory_listing& listing, folder& here);

// What run_ren knows of its rename: done, not done (told on standard error,
// as the interpreter would), or not known (the interpreter reports nothing
// back, or the file was moved meanwhile by another program).
enum class ren_result { done, failed, unknown };
struct ren_outcome {
  ren_result result = ren_result::unknown;
  const char* refusal = nullptr; // the refusal told, where the program told one
};

// Carries out a ren command in the current folder `here`, by what earlier
// commands have learnt of it (POSIX: its way to rename, the file the last
// lookup found). A new name that no listing line could carry (a line feed, a
// carriage return at its end) is refused.
ren_outcome run_ren(const command& c, folder& here);

// The undo's view of the current folder: whether an entry leads from `name`
// (a dangling symbolic link too); whether two names lead to the same entry,
// neither a symbolic link; and whether the folder stores an entry under
// exactly `name` (where it ignores letter case, a lookup finds other
// spellings too).
bool has_entry(folder& here, std::string_view name);
bool same_entry(folder& here, std::string_view a, std::string_view b);
bool stored_under(folder& here, std::string_view name);

// The message with which run_ren refuses `c` without trying it (a name with a
// folder part, a listing file's name, a word no name can be), or nullptr
// when it would try.
const char* ren_refusal(const command& c);

// Before the program may wait for a person, and at its end (after
// folder::before_wait): the lookup listing's file by its name holds the last
// lookup's listing, written there
// if it was not yet, or if the file was deleted, moved, linked or replaced
// meanwhile. Between waits, a lookup whose listing can be held in memory is
// not written (POSIX): answers read ahead cost no listing write per file.
void flush_listing(lookup_listing& listing);

// Lets go of the listing's open files.
void close_listing(lookup_listing& listing);
void close_listing(directory_listing& listing);

// Takes the next line of the listing, of at most MAX_LINE characters and
// without its line break (LF, or CR LF); a longer line comes in several
// reads (the rule of take_line.h). False at the end.
bool read_listing_line(listing_reader& reader, std::string& line);
inline bool read_listing_line(lookup_listing& listing, std::string& line) {
  return read_listing_line(listing.reader, line);
}
inline bool read_listing_line(directory_listing& listing, std::string& line) {
  return read_listing_line(listing.reader, line);
}

// Writes `text` to standard output or standard error: where that is a
// console (Windows), as its characters, from UTF-8; elsewhere its bytes as
// they are. False when it was not written whole.
bool write_output(std::string_view text);
bool write_error(std::string_view text);

// Writes out what standard output holds of write_output's text: true when
// all of it was taken whole.
bool flush_output();

// Reads standard input into `to`: the count read, 0 at its end or on an error.
std::size_t read_input(char* to, std::size_t size);
// True where a read of standard input would not wait: answers piped in
// ahead, or its end (POSIX; on Windows every read counts as a wait).
bool input_ready();

// A proposal that names one of the listing files, which the next run would
// overwrite (ASCII case aside, as a Windows volume sees it).
bool names_a_listing(std::string_view name);

// Readies the process before anything else runs (on POSIX: a stand-in for a
// missing standard stream, and no SIGPIPE or SIGXFSZ).
void start();

// Tells on standard error that the program ran out of memory.
void say_out_of_memory();

// The command-line words as UTF-8 strings, the program's own first.
std::vector<std::string> command_words(int argc, char** argv);

// Sets the console up while the program runs (on Windows: UTF-8 output, so
// that the interpreter writes its listings in UTF-8), and puts it back;
// nothing to do elsewhere.
void console_begin();
void console_end();

} // namespace tagnix::platform
