// On a folder that ignores letter case, a lookup by another spelling still
// finds the entry; the listing names it as it is stored.
#include <climits>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#ifdef __APPLE__
#include <sys/attr.h>
#endif

#include "dir_match.h"
#include "stored_name.h"

namespace tagnix::platform {

namespace {

#ifdef __APPLE__
letter_case probe(std::string_view, const struct stat&) {
  return pathconf(".", _PC_CASE_SENSITIVE) == 0 ? letter_case::ignored : letter_case::kept;
}

std::string_view lookup_stored(std::string_view word, const struct stat&, folder_names&, std::string& buffer) {
  struct reply {
    u_int32_t length;
    attrreference_t name;
    char text[NAME_MAX * 3 + 1];
  } __attribute__((aligned(4), packed));
  attrlist request{};
  request.bitmapcount = ATTR_BIT_MAP_COUNT;
  request.commonattr = ATTR_CMN_NAME;
  reply answer;
  const std::string path(word);
  if (getattrlist(path.c_str(), &request, &answer, sizeof answer, FSOPT_NOFOLLOW) != 0 || answer.name.attr_length == 0)
    return word;
  const char* text = reinterpret_cast<const char*>(&answer.name) + answer.name.attr_dataoffset;
  buffer.assign(text, strnlen(text, answer.name.attr_length));
  return buffer;
}
#else
// The word with the case of its ASCII letters turned over leads to the same
// entry only where the folder ignores case (or, rarely, to a hard link of
// the entry: the scan then finds the word itself).
letter_case probe(std::string_view word, const struct stat& st) {
  std::string flipped(word);
  for (char& c : flipped)
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
    else if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  if (flipped == word) return letter_case::unknown;
  struct stat other;
  if (fstatat(AT_FDCWD, flipped.c_str(), &other, AT_SYMLINK_NOFOLLOW) != 0) return letter_case::kept;
  return other.st_dev == st.st_dev && other.st_ino == st.st_ino ? letter_case::ignored : letter_case::kept;
}

// The entry stored under the word itself, else the one of the same file
// whose name differs only in letter case (ASCII, or beyond it where the
// byte length is the same). One scan of the folder serves every lookup of a
// name it saw, as long as that name still leads to the same file: a scan per
// lookup made multiple file mode quadratic, 2,000 files 4.3-4.6 s against
// 0.13-0.29 s where the folder keeps letter case (the tests' file system).
std::string_view lookup_stored(std::string_view word, const struct stat& st, folder_names& folder,
                               std::string& buffer) {
  const std::string name(word);
  if (const auto seen = folder.inode_of.find(name); seen != folder.inode_of.end() && seen->second == st.st_ino)
    return word;
  DIR* d = opendir(".");
  if (!d) return word;
  folder.inode_of.clear();
  bool folded = false;
  buffer.clear();
  while (const dirent* e = readdir(d)) {
    const std::string_view entry = e->d_name;
    folder.inode_of.emplace(entry, e->d_ino);
    if (e->d_ino != st.st_ino || entry.size() != word.size() || folded || entry == word) continue;
    folded = equal_folded(entry, word);
    if (folded || buffer.empty()) buffer.assign(entry);
  }
  closedir(d);
  const auto exact = folder.inode_of.find(name);
  return (exact != folder.inode_of.end() && exact->second == st.st_ino) || buffer.empty() ? word
                                                                                          : std::string_view(buffer);
}
#endif

} // namespace

std::string_view stored_name(std::string_view word, const struct stat& st, folder_names& folder, std::string& buffer) {
  if (folder.folder_case == letter_case::unknown) folder.folder_case = probe(word, st);
  return folder.folder_case == letter_case::ignored ? lookup_stored(word, st, folder, buffer) : word;
}

} // namespace tagnix::platform
