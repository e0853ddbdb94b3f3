// The Windows command layer: every command goes through the command
// interpreter, as cmd /d /e:on /v:off /c TEXT with the text that
// interpreter_text renders (a dir with /u where no console takes UTF-8).
// Names are UTF-8 inside the program and UTF-16 at every Windows call; nothing
// is converted through a narrow code page.
#include "platform/win32/win32.h" // first: <windows.h> before any other Windows header

#include <shellapi.h>

#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <string>
#include <vector>

#include "platform/messages.h"
#include "platform/platform.h"
#include "platform/utf16.h"
#include "platform/win32/owned.h"

// The words of the command line arrive as typed: a pattern such as *.avi is
// multiple file mode's to give to dir.
extern "C" {
int _dowildcard = 0;
}

namespace tagnix::platform {

std::wstring wide(std::string_view s) {
  if (s.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, s.data(), static_cast<int>(s.size()), nullptr, 0);
  if (n <= 0) return {};
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, s.data(), static_cast<int>(s.size()), out.data(), n);
  return out;
}

std::string narrow(std::wstring_view s) {
  static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows' wide characters are UTF-16 units");
  std::u16string units(s.size(), u'\0');
  for (std::size_t i = 0; i < s.size(); ++i) units[i] = static_cast<char16_t>(s[i]);
  return utf8_of_utf16(units);
}

namespace {

void say(const char* message) { write_error(std::string(message) + "\n"); }

// What a dir of a word that no file can bear leaves: an empty listing.
void write_empty_listing(std::string_view listing) {
  const owned_handle file(CreateFileW(wide(listing).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  say(FILE_NOT_FOUND);
}

// The message for a listing that cannot be read, as the POSIX build tells it.
const char* read_message(DWORD error) {
  switch (error) {
  case ERROR_NOT_ENOUGH_MEMORY:
  case ERROR_OUTOFMEMORY:
    return NO_MEMORY;
  case ERROR_CRC:
  case ERROR_READ_FAULT:
  case ERROR_GEN_FAILURE:
  case ERROR_IO_DEVICE:
    return DEVICE_ERROR;
  default:
    return DENIED;
  }
}

} // namespace

namespace {

// Reads the listing that the interpreter wrote, once and whole, sharing no
// write. Binary: the reader takes CR LF as one line break itself, and a
// text-mode read would end the listing at a ^Z byte. A listing that cannot be
// read whole is told, and none of it is reviewed. The file stays open where
// `hold` is given, in it; on every other way out (bad_alloc too) it is closed.
bool read_whole(listing_reader& reader, const std::wstring& path, owned_crt_fd* hold) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES ||
      (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0)
    return false;
  int opened = -1;
  if (_wsopen_s(&opened, path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT, _SH_DENYWR, 0) != 0) return false;
  owned_crt_fd fd(opened);
  const HANDLE file = reinterpret_cast<HANDLE>(_get_osfhandle(fd.get()));
  char block[16 * 1024];
  DWORD n = 0;
  bool whole = true;
  while ((whole = ReadFile(file, block, sizeof block, &n, nullptr)) && n > 0) reader.bytes.append(block, n);
  if (!whole) {
    say(read_message(GetLastError()));
    reader.bytes.clear();
  }
  if (hold && whole) *hold = std::move(fd);
  return whole;
}

// A narrow listing shows a character that its code page lacks as ?, and no
// Windows name holds ? or *: such a line names no file, and the next command
// would take it for a wildcard.
bool carries_no_name(std::string_view line) { return line.find_first_of("?*") != std::string_view::npos; }

bool dir_into(const command& c, const char* name, listing_reader& reader, owned_crt_fd* hold) {
  std::fflush(stdout);
  reader.bytes.clear();
  reader.at = 0;
  const std::wstring path = wide(name);
  const listing_file file = empty_listing(path);
  if (file == listing_file::taken) {
    say(DENIED);
    return false;
  }
  const std::optional<std::string> text = interpreter_text(c);
  bool utf16 = false;
  if (text)
    utf16 = interpret(wide(*text), listings_in_utf16());
  else
    write_empty_listing(c.listing);
  if (file != listing_file::emptied || !read_whole(reader, path, hold)) return false;
  // cmd /u writes no byte-order mark: a U+FEFF at the start is the first
  // name's own character.
  if (utf16) reader.bytes = utf8_of_utf16le(reader.bytes);
  return true;
}

} // namespace

// The interpreter writes each listing by its name: the lookup listing has no
// state of its own here.
struct lookup_state {};

// The directory listing, open sharing no write until the run has gone
// through it: another run's interpreter cannot overwrite it meanwhile.
struct directory_state {
  owned_crt_fd fd;
};

void state_deleter::operator()(lookup_state* state) const { delete state; }

void state_deleter::operator()(directory_state* state) const { delete state; }

namespace {

// A dir of a folder's name lists what the folder holds (with /a-d too): when
// it holds an entry of its own name, that line would pass for the folder, and
// the ren would rename the folder. A lookup finds files only.
bool names_a_folder(std::string_view name) {
  const DWORD attributes = GetFileAttributesW(wide(name).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

} // namespace

bool run_dir(const command& c, lookup_listing& listing, folder&) {
  if (!dir_into(c, listing.name, listing.reader, nullptr)) return false;
  // Only the first line of a lookup is read.
  const std::string_view bytes = listing.reader.bytes;
  std::string_view first = bytes.substr(0, bytes.find('\n'));
  if (first.ends_with('\r')) first.remove_suffix(1);
  if (carries_no_name(first) || (c.words.size() == 1 && first == c.words[0] && names_a_folder(c.words[0])))
    listing.reader.bytes.clear();
  return true;
}

bool run_dir(const command& c, directory_listing& listing, folder&) {
  if (!listing.os) listing.os.reset(new directory_state);
  close_listing(listing);
  return dir_into(c, listing.name, listing.reader, &listing.os->fd);
}

namespace {

// A name as Win32 stores it: without its trailing blanks and dots.
std::string_view as_stored(std::string_view name) {
  const std::size_t end = name.find_last_not_of(" .");
  return name.substr(0, end == std::string_view::npos ? 0 : end + 1);
}

} // namespace

const char* ren_refusal(const command& c) {
  // ren renames inside one folder: a folder part, a drive or a stream (the
  // undo's log may name one) is refused, as the POSIX build refuses a /.
  for (std::string_view word : c.words)
    if (word.find_first_of("\\/:") != std::string_view::npos) return SYNTAX;
  // A NUL would end the name early: a damaged or crafted log's name would
  // rename another file.
  for (std::string_view word : c.words)
    if (word.find('\0') != std::string_view::npos) return SYNTAX;
  // The next run would overwrite it: also where Win32 stores the name without
  // its trailing blanks and dots.
  if (c.words.size() == 2 && names_a_listing(as_stored(c.words[1]))) return DUPLICATE;
  // To ren these are wildcards, which would rename other files.
  for (std::string_view word : c.words)
    if (carries_no_name(word)) return BAD_NAME;
  return interpreter_text(c) ? nullptr : SYNTAX;
}

// The interpreter tells what went wrong, and reports nothing back: its own
// refusal reaches the console alone.
ren_outcome run_ren(const command& c, folder&) {
  std::fflush(stdout);
  if (const char* refusal = ren_refusal(c)) {
    say(refusal);
    return {ren_result::failed, refusal};
  }
  interpret(wide(*interpreter_text(c)), false);
  return {ren_result::unknown};
}

void say_out_of_memory() { say(NO_MEMORY); }

void flush_listing(lookup_listing&) {}

void close_listing(lookup_listing&) {}

void close_listing(directory_listing& listing) {
  if (listing.os) listing.os->fd.reset();
}

void start() {}

std::vector<std::string> command_words(int argc, char** argv) {
  int n = 0;
  const owned_local<wchar_t*> words{CommandLineToArgvW(GetCommandLineW(), &n)};
  if (!words) return {argv, argv + argc};
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) out.push_back(narrow(words.get()[i]));
  return out;
}

} // namespace tagnix::platform
