// dir without a command interpreter: the listing of its words, in listing
// order, made in memory and written into its listing file.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dir_match.h"
#include "platform/posix/lock_steps.h"
#include "platform/posix/posix.h"
#include "platform/posix/sort_names.h"
#include "platform/posix/stored_name.h"
#include "platform/posix/temp_file.h"

namespace tagnix::platform {

namespace {

// Past this size a listing is written out as it grows and read back from
// its file, so that a folder of any size is listed in bounded memory.
constexpr std::size_t HOLD_BYTES = 128 * 1024;

// The listing as it is made: its latest part in the reader's bytes, the rest
// already written to its destination, opened when first needed.
struct listing_out {
  const char* name;
  listing_reader& reader;
  lookup_state* lookup; // null for the directory listing
  folder_state& folder;
  temp_file to{};
  bool opened = false, unopened = false;
  bool spilled = false; // a part has been written out of memory
  std::size_t size = 0;
  int error = 0;       // the first failure, of the listing or of a write
  std::string first{}; // a lookup listing's first line, once the rest is written out
};

bool ready(listing_out& out) {
  if (!out.opened && !out.unopened) {
    out.opened = open_destination(out.name, out.lookup, out.to);
    out.unopened = !out.opened;
  }
  return out.opened;
}

// The part of the listing held in memory written out to its file.
void write_out(listing_out& out) {
  std::string& bytes = out.reader.bytes;
  // Only a lookup's first line is ever read, and it is held here.
  if (out.lookup && !out.spilled) out.first = bytes.substr(0, bytes.find('\n') + 1);
  if (out.error == 0 && ready(out)) out.error = write_at(out.to.fd(), bytes, out.size - bytes.size());
  bytes.clear();
  out.spilled = true;
  if (out.lookup) out.lookup->whole = false;
}

// Inline, with the write out of line: a listing puts every name of a folder.
inline void put_line(listing_out& out, std::string_view name) {
  std::string& bytes = out.reader.bytes;
  bytes.append(name).push_back('\n');
  out.size += name.size() + 1;
  if (bytes.size() >= HOLD_BYTES) write_out(out);
}

// The first line of what has been listed so far.
std::string_view first_line(const listing_out& out) {
  const std::string_view bytes = out.spilled ? std::string_view(out.first) : std::string_view(out.reader.bytes);
  return bytes.substr(0, std::min(bytes.find('\n'), bytes.size()));
}

bool is_dot_entry(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

bool hidden(std::string_view name) { return !name.empty() && name[0] == '.'; }

// A line feed would split the name over two lines, each of which could name
// another file, and a carriage return at its end would be read as part of
// the line break.
bool carried_whole(std::string_view name) {
  return name.find('\n') == std::string_view::npos && (name.empty() || name.back() != '\r');
}

// Writes the entries of the folder `path` that `keep` accepts to `out`, in
// listing order. A folder that cannot be read whole fails the listing.
template <typename Keep> void list_folder(const char* path, Keep keep, listing_out& out) {
  const owned_dir folder(opendir(path));
  if (!folder) {
    if (out.error == 0) out.error = errno;
    return;
  }
  // The loop and `keep` are inline here, and the sorter's add: they run for
  // every entry of the folder.
  DIR* d = folder.get();
  bool saw_own = false;
  name_sorter sorted;
  for (;;) {
    errno = 0;
    const dirent* e = readdir(d);
    if (!e) {
      if (errno != 0 && out.error == 0) out.error = errno;
      break;
    }
    if (e->d_name[0] == '.' && lock_steps::is_own_leftover(e->d_name)) saw_own = true;
    if (is_dot_entry(e->d_name)) continue;
    const std::string_view name = e->d_name;
    if (carried_whole(name) && keep(name)) sorted.add(name);
  }
  for (std::string_view name; sorted.next(name);) put_line(out, name);
  if (sorted.error() != 0 && out.error == 0) out.error = sorted.error();
  // The current folder read whole tells the lock whether a run left a folder
  // of its own here, which it would otherwise read the folder again to find.
  if (path[0] == '.' && path[1] == '\0' && out.error == 0) out.folder.leftovers = saw_own ? learnt::yes : learnt::no;
}

// What dir lists for one word: the entry of that exact name (one fstatat, no
// scan), a folder's contents, the matches of a pattern, or the entries that
// differ from the word only in letter case. A pattern piece lists every
// match, even where one entry is named by the pattern itself (`*.mkv`); the
// lookup of one name finds that entry alone.
void list_word(std::string_view word, verb what, listing_out& out) {
  std::string& path = out.folder.looked_up;
  path.assign(word);
  struct stat st;
  if (!word.empty() && (what == verb::dir_name || !has_wildcard(word)) &&
      fstatat(AT_FDCWD, path.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISDIR(st.st_mode)) {
      const bool alone = out.size == 0;
      list_folder(
          path.c_str(), [](std::string_view n) { return !hidden(n); }, out);
      // A lookup whose folder holds a file of the folder's own name would
      // take the folder for that file, and the ren would rename the folder:
      // such a lookup finds nothing.
      if (what == verb::dir_name && alone && first_line(out) == word) {
        out.reader.bytes.clear();
        out.size = 0;
      }
    } else {
      const std::size_t slash = word.rfind('/');
      folder_state& folder = out.folder;
      folder.found = path;
      folder.found_dev = static_cast<unsigned long long>(st.st_dev);
      folder.found_ino = static_cast<unsigned long long>(st.st_ino);
      std::string stored;
      const std::string_view name =
          slash == std::string_view::npos ? stored_name(word, st, out.folder, stored) : word.substr(slash + 1);
      if (carried_whole(name)) put_line(out, name);
    }
    return;
  }
  if (word.empty() || word.find('/') != std::string_view::npos) return;
  if (has_wildcard(word))
    list_folder(
        ".", [match = pattern_match(word)](std::string_view n) { return !hidden(n) && match(n); }, out);
  else
    list_folder(
        ".", [word](std::string_view n) { return equal_folded(word, n); }, out);
}

// Makes the listing of `c` into `out`, and writes it.
bool list_into(const command& c, listing_out& out, directory_state* directory) {
  listing_reader& reader = out.reader;
  lookup_state* lookup = out.lookup;
  reader.bytes.clear();
  reader.at = 0;
  reader.read_rest = nullptr;
  if (lookup) {
    lookup->whole = true;
    lookup->unwritten = false;
  }
  // Once the lookup listing has been written, a listing held in memory waits
  // for flush_listing, which writes it before the program waits and at its
  // end: answers read ahead cost no listing write per file (bench/README.md).
  // Any other listing's file exists from here on, so that a pattern lists it.
  const bool deferred = lookup && lookup->written;
  if (!deferred && !ready(out)) return false;
  try {
    for (std::string_view word : c.words) list_word(word, c.what, out);
  } catch (const std::bad_alloc&) {
    if (out.error == 0) out.error = ENOMEM;
  }
  if (deferred && !out.opened && out.error == 0) {
    lookup->unwritten = true;
  } else {
    if (!ready(out)) {
      reader.bytes.clear();
      return false;
    }
    if (out.error == 0) out.error = write_at(out.to.fd(), reader.bytes, out.size - reader.bytes.size());
    // A directory listing's file is closed before it takes the listing's
    // name: this run then no longer holds it when another run's listing
    // replaces it (a FUSE file system keeps a file replaced while open as
    // .fuse_hiddenNNN, and fuse2fs at times keeps it for good), and smbnetfs
    // refuses to rename an open file. One too long to hold is opened again
    // to be read, and only while it is still the file written.
    struct stat written {};
    if (!lookup) {
      if (out.spilled && out.error == 0 && fstat(out.to.fd(), &written) != 0) out.error = errno;
      const int closed = out.to.close_now();
      if (out.error == 0) out.error = closed;
    }
    if (!finish(out.name, lookup, out.to, out.error)) {
      reader.bytes.clear();
      return false;
    }
    if (out.spilled && lookup) reader.bytes = std::move(out.first);
    if (out.spilled && !lookup) {
      owned_fd again(open(out.name, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK));
      struct stat now;
      if (!again || fstat(again.get(), &now) != 0 || now.st_dev != written.st_dev || now.st_ino != written.st_ino) {
        // Another run's listing took the name meanwhile.
        say(again ? IN_USE : listing_message(errno));
        reader.bytes.clear();
        return false;
      }
      take_rest_from(reader, *directory, std::move(again));
    }
  }
  if (out.size == 0) say("File Not Found");
  return true;
}

// The lookup of a file by its own name, in a folder known to keep letter
// case, once the lookup listing has been written: the listing that
// list_into would make (the name, held for flush_listing), without its
// set-up, which a run pays once a file. False, with nothing changed but what
// a fresh lookup sets again, where list_into must make it.
bool looked_up_alone(const command& c, lookup_listing& listing, folder_state& folder) {
  lookup_state& lookup = *listing.os;
  listing_reader& reader = listing.reader;
  if (c.what != verb::dir_name || c.words.size() != 1 || !lookup.written || folder.folder_case != letter_case::matters)
    return false;
  const std::string_view word = c.words[0];
  // Rooms kept from the lookups before: nothing here allocates.
  if (word.empty() || reader.bytes.capacity() <= word.size() || folder.looked_up.capacity() < word.size() ||
      folder.found.capacity() < word.size() || word.find('/') != std::string_view::npos || !carried_whole(word))
    return false;
  folder.looked_up.assign(word);
  struct stat st;
  // A name not found, or a folder's, is for list_into, which looks again.
  if (fstatat(AT_FDCWD, folder.looked_up.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(st.st_mode)) return false;
  folder.found.assign(word);
  folder.found_dev = static_cast<unsigned long long>(st.st_dev);
  folder.found_ino = static_cast<unsigned long long>(st.st_ino);
  reader.bytes.assign(word).push_back('\n');
  reader.at = 0;
  if (reader.read_rest) reader.read_rest = nullptr;
  lookup.whole = true;
  lookup.unwritten = true;
  return true;
}

} // namespace

bool run_dir(const command& c, lookup_listing& listing, folder& here) {
  if (!listing.os) listing.os.reset(new lookup_state);
  folder_state& folder = state_of(here);
  if (looked_up_alone(c, listing, folder)) return true;
  listing_out out{listing.name, listing.reader, listing.os.get(), folder};
  return list_into(c, out, nullptr);
}

bool run_dir(const command& c, directory_listing& listing, folder& here) {
  if (!listing.os) listing.os.reset(new directory_state);
  close_listing(listing);
  listing_out out{listing.name, listing.reader, nullptr, state_of(here)};
  return list_into(c, out, listing.os.get());
}

} // namespace tagnix::platform
