// The seam between the front end and the operating system: the commands the
// program hands to the command interpreter, the listings they hand back and
// their reader, standard input, and the command-line words. One
// implementation per platform; the rest is shared.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "command_text.h"

namespace tagnix::platform {

// The longest name the program handles.
inline constexpr std::size_t MAX_NAME = 999;

inline constexpr const char* LOOKUP_LISTING = "tagnix.tmp";
inline constexpr const char* DIRECTORY_LISTING = "tagnix2.tmp";

// The lookup listing's file, kept open from one lookup to the next (POSIX):
// each write of it is then made in place without an open and a close of it.
// Measured with `yes y | tagnix "*.mkv"` at 100,000 files against an open
// per lookup: 6.5 us less per file on tmpfs (12.7 against 19.2), 5 to 9 us
// less on ext4 (24.5-32 against 29-38).
struct kept_file {
  int fd = -1;
  unsigned long long dev = 0, ino = 0, size = 0;
};

// Whether the current folder tells names apart by letter case; learnt by the
// first lookup that can tell (POSIX).
enum class letter_case { unknown, kept, ignored };

// What lookups have learnt of the current folder: its letter case and, where
// it ignores case (Linux), the stored names of its entries by file.
struct folder_names {
  letter_case folder_case = letter_case::unknown;
  std::unordered_map<std::string, unsigned long long> inode_of{};
};

// A listing file and the listing last written to it, which run_dir fills and
// read_listing_line takes a line at a time.
struct listing_file {
  const char* name;
  bool keep_open = false; // the lookup listing (see settle)
  std::string bytes{};    // the listing, or the part of it read so far
  std::size_t at = 0;     // where the next line begins in `bytes`
  bool complete = true;   // `bytes` reach to the end of the listing
  bool held = false;      // `bytes` are the whole listing as written
  bool pending = false;   // `bytes` are the lookup listing, not yet in its file
  // Where the rest of a listing too long to hold comes from: the file as
  // this run wrote it, whatever has happened to its name since.
  int rest_fd = -1;
  unsigned long long rest_at = 0;
  // The count read, 0 at the end, or -1 when the file cannot be read (told).
  long long (*read_rest)(int fd, char* to, std::size_t size, unsigned long long at) = nullptr;
  kept_file kept{}; // Windows: the directory listing, held while it is gone through
  folder_names folder{};
};

// Carries out a dir command (its listing named by c.listing, the name of
// `file`) and returns when it has finished. True when `file` holds the
// listing (a lookup listing too long to hold: its first line); false when no
// whole listing was made or written, which is told on standard error as the
// interpreter would, as is every other failure. The listing file stays
// behind. Standard output is flushed before the command says anything.
bool run_dir(const command& c, listing_file& file);

// Carries out a ren command; its outcome is not reported but told on
// standard error, as the interpreter would. A new name that no listing line
// could carry (a line feed, a carriage return at its end) is refused.
void run_ren(const command& c);

// The message with which run_ren refuses `c` without trying it (a name with a
// folder part, a listing file's name, a word no name can be), or nullptr
// when it would try.
const char* ren_refusal(const command& c);

// Before the program may wait for a person, and at its end: the lookup
// listing's file by its name holds the last lookup's listing, written there
// if it was not yet, or if the file was deleted, moved, linked or replaced
// meanwhile. Between waits, a lookup whose listing can be held in memory is
// not written (POSIX): answers read ahead cost no listing write per file.
void settle(listing_file& file);

// Lets go of the file.
void close_listing(listing_file& file);

// Takes the next line of the listing, of at most MAX_LINE characters and
// without its line break (LF, or CR LF); a longer line comes in several
// reads (the rule of take_line.h). False at the end.
bool read_listing_line(listing_file& file, std::string& line);

// Reads standard input into `to`: the count read, 0 at its end or on an error.
std::size_t read_input(char* to, std::size_t size);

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
// that the interpreter writes its listings in UTF-8), and puts it back.
#ifdef _WIN32
void console_begin();
void console_end();
#else
inline void console_begin() {}
inline void console_end() {}
#endif

} // namespace tagnix::platform
