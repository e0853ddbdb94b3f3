// The seam between the front end and the operating system: the commands the
// program hands to the command interpreter, the listing reader, and the
// command-line words. One implementation per platform; the rest is shared.
#pragma once

#include <cstddef>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>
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

// Carries out the command and returns when it has finished. Its outcome is
// not reported: whatever went wrong is told on standard error, as the
// interpreter would. Standard output is flushed before the command says
// anything.
void run(const command& c);

// Opens a listing file of the current directory for reading; nullptr when it
// cannot be opened or is not a regular file.
std::FILE* open_listing(const char* file);

// Reads one line of at most MAX_LINE characters without its line break (LF,
// or CR LF); a longer line comes in several reads. False at the end.
bool read_listing_line(std::FILE* listing, std::string& line);

void close_listing(std::FILE* listing);

// Readies the process before anything else runs (on POSIX: a stand-in for a
// missing standard stream, and no SIGPIPE).
void start();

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
