// The seam between the front end and the operating system: the commands the
// program hands to the command interpreter, the listings they hand back and
// their reader, standard input, and the command-line words. One
// implementation per platform; the rest is shared.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tagnix::platform {

// The longest name the program handles, and the longest read of a listing line.
inline constexpr std::size_t MAX_NAME = 999;
inline constexpr std::size_t MAX_LINE = 999;

inline constexpr const char* LOOKUP_LISTING = "tagnix.tmp";
inline constexpr const char* DIRECTORY_LISTING = "tagnix2.tmp";

enum class verb {
  dir_name,     // dir /b "NAME" > LISTING: one name, shown in double quotes
  dir_patterns, // dir /b P1 P2 ... > LISTING: pattern pieces, shown bare
  ren,          // ren "FROM" "TO"
};

// A command as a value: every word is data and is never parsed again.
struct command {
  verb what;
  std::span<const std::string_view> words;
  std::string_view listing; // the file that receives a dir's output
};

// The command as the user is shown it, e.g. dir /b "x.mkv" > tagnix.tmp
std::string shown_text(const command& c);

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

// How the current folder renames without replacing: learnt by the first
// rename, so that a call that answered "not supported" is not asked again
// (POSIX). `no_exclusive`: the hard link is yet to show that its two names
// are seen as one file.
enum class rename_way { unknown, exclusive, no_exclusive, link, check };

// What lookups and renames have learnt of the current folder: its letter
// case, where it ignores case (Linux) the names of its entries as a scan saw
// them with their readdir inode numbers, its way to rename and its name limit.
struct folder_names {
  letter_case folder_case = letter_case::unknown;
  std::unordered_map<std::string, unsigned long long> inode_of{};
  bool listed_inodes = false; // readdir gives the inode numbers that stat does
  rename_way way = rename_way::unknown;
  long name_max = 0; // the longest name in bytes; 0 until asked, -1 none
  int lock_fd = -1;  // the folder, open for its advisory lock
  // The file that the last lookup found, and by which name (POSIX).
  std::string found{};
  unsigned long long found_dev = 0, found_ino = 0;
};

// Lets go of what `folder` holds open.
void close_folder(folder_names& folder);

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

// Carries out a ren command in the folder that `folder` describes; its
// outcome is not reported but told on standard error, as the interpreter
// would. A new name that no listing line could carry (a line feed, a
// carriage return at its end) is refused.
void run_ren(const command& c, folder_names& folder);

// A ren on its own, learning nothing for later.
inline void run_ren(const command& c) {
  folder_names once;
  run_ren(c, once);
  close_folder(once);
}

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
// reads. False at the end.
bool read_listing_line(listing_file& file, std::string& line);

// The line reader's rule over bytes: the next line from `at`, moving `at`
// past it. `more` when bytes may follow those given: then a line that could
// still grow is not taken, and the answer is more_needed.
enum class line_read { line, end, more_needed };
line_read take_line(std::string_view bytes, std::size_t& at, std::string& line, bool more);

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

// The Windows command interpreter's text for the command, run as
// `cmd /d /e:on /v:off /c TEXT`: each name or pattern piece in double quotes
// and every % in it escaped, so that the interpreter runs exactly the dir or
// ren. Nothing when a word holds what no Windows name can (", a control
// character, broken UTF-8, U+FFFD), is empty, or would be a switch of dir:
// such a command is never run. Pure, and built on every platform.
std::optional<std::string> interpreter_text(const command& c);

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
