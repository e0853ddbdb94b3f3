// dir without a command interpreter: the listing of its words, in listing
// order, made in memory and written into its listing file.
#include <cstring>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "dir_match.h"
#include "posix.h"
#include "sort_names.h"
#include "stored_name.h"

namespace tagnix::platform {

namespace {

// Past this size a listing is written out as it grows and read back from
// its file, so that a folder of any size is listed in bounded memory.
constexpr std::size_t HOLD_BYTES = 128 * 1024;

// The listing as it is made: its latest part in the file's bytes, the rest
// already written to `fd`.
struct listing_out {
  listing_file& file;
  int fd;
  std::size_t size = 0;
  int error = 0;
};

void put_line(listing_out& out, std::string_view name) {
  out.file.bytes.append(name).push_back('\n');
  out.size += name.size() + 1;
  if (out.file.bytes.size() < HOLD_BYTES) return;
  if (out.error == 0) out.error = write_at(out.fd, out.file.bytes, out.size - out.file.bytes.size());
  out.file.bytes.clear();
  out.file.held = false;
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
// listing order.
template <typename Keep> void list_folder(const char* path, Keep keep, listing_out& out) {
  DIR* d = opendir(path);
  if (!d) return;
  const name_source source{[d, &keep](std::string_view& name) {
                             while (const dirent* e = readdir(d)) {
                               if (is_dot_entry(e->d_name)) continue;
                               name = e->d_name;
                               if (carried_whole(name) && keep(name)) return true;
                             }
                             return false;
                           },
                           [d] { rewinddir(d); }};
  sort_names(source, [&out](std::string_view name) { put_line(out, name); });
  closedir(d);
}

// What dir lists for one word: the entry of that exact name (one fstatat, no
// scan), a folder's contents, the matches of a pattern, or the entries that
// differ from the word only in letter case.
void list_word(std::string_view word, listing_out& out) {
  const std::string path(word);
  struct stat st;
  if (!word.empty() && fstatat(AT_FDCWD, path.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISDIR(st.st_mode)) {
      list_folder(
          path.c_str(), [](std::string_view n) { return !hidden(n); }, out);
    } else {
      const std::size_t slash = word.rfind('/');
      folder_names& folder = out.file.folder;
      folder.found = path;
      folder.found_dev = static_cast<unsigned long long>(st.st_dev);
      folder.found_ino = static_cast<unsigned long long>(st.st_ino);
      std::string stored;
      const std::string_view name =
          slash == std::string_view::npos ? stored_name(word, st, out.file.folder, stored) : word.substr(slash + 1);
      if (carried_whole(name)) put_line(out, name);
    }
    return;
  }
  if (word.empty() || word.find('/') != std::string_view::npos) return;
  if (has_wildcard(word))
    list_folder(
        ".", [word](std::string_view n) { return !hidden(n) && wildcard_match(word, n); }, out);
  else
    list_folder(
        ".", [word](std::string_view n) { return equal_folded(word, n); }, out);
}

} // namespace

bool run_dir(const command& c, listing_file& file) {
  if (file.rest_fd >= 0 && file.rest_fd != file.kept.fd) close(file.rest_fd);
  file.rest_fd = -1;
  file.bytes.clear();
  file.at = 0;
  file.complete = true;
  file.held = true;
  destination to;
  if (!open_destination(file, to)) return false;
  listing_out out{file, to.fd};
  for (std::string_view word : c.words) list_word(word, out);
  if (out.error == 0) out.error = write_at(to.fd, file.bytes, out.size - file.bytes.size());
  if (!finish(file, to, out.size, out.error)) {
    file.bytes.clear();
    return false;
  }
  if (!file.held)
    take_rest_from(file, to.fd);
  else if (!to.in_place && !file.keep_open)
    close(to.fd);
  if (out.size == 0) say("File Not Found");
  return true;
}

} // namespace tagnix::platform
