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

#include "platform/dir_match.h"
#include "platform/posix/owned.h"
#include "platform/posix/stored_name.h"

namespace tagnix::platform {

namespace {

// Calls `each` with every entry of the current folder; false when it cannot
// be read.
template <typename Each> bool scan(Each each) {
  const owned_dir folder(opendir("."));
  if (!folder) return false;
  while (const dirent* e = readdir(folder.get())) each(*e);
  return true;
}

#ifdef __APPLE__
letter_case probe(std::string_view, const struct stat&) {
  return pathconf(".", _PC_CASE_SENSITIVE) == 0 ? letter_case::ignored : letter_case::matters;
}

std::string_view lookup_stored(std::string_view word, const struct stat&, folder_state&, std::string& buffer) {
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
// The word with the case of its ASCII letters turned over resolves on a
// folder that ignores case; where it keeps case, it does only where both
// spellings are entries of their own. The inode numbers cannot tell: exFAT
// and FAT under FUSE give each spelling a number of its own.
letter_case probe(std::string_view word, const struct stat&) {
  std::string flipped(word);
  for (char& c : flipped)
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
    else if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  if (flipped == word) return letter_case::unknown;
  struct stat other;
  if (fstatat(AT_FDCWD, flipped.c_str(), &other, AT_SYMLINK_NOFOLLOW) != 0) return letter_case::matters;
  bool listed_word = false, listed_flipped = false;
  if (!scan([&](const dirent& e) {
        listed_word = listed_word || e.d_name == word;
        listed_flipped = listed_flipped || e.d_name == flipped;
      }))
    return letter_case::unknown;
  return listed_word && listed_flipped ? letter_case::matters : letter_case::ignored;
}

// The entry stored under the word itself, else the one whose name equals the
// word with ASCII letters folded: of several, the one with the file's inode
// number, and where none can be told apart, one that is not the word, so
// that the word is not located. Where no name folds so, the entry of the same
// file whose name has the word's byte length (letter case beyond ASCII).
// One scan of the folder serves every lookup of a name it saw, as long as
// that name still leads to the same file where readdir gives inode numbers:
// a scan per lookup would make multiple file mode quadratic in the folder's
// size.
std::string_view lookup_stored(std::string_view word, const struct stat& st, folder_state& folder,
                               std::string& buffer) {
  const std::string name(word);
  if (const auto seen = folder.inode_of.find(name);
      seen != folder.inode_of.end() && (!folder.listed_inodes || seen->second == st.st_ino))
    return word;
  folder.inode_of.clear();
  folder.listed_inodes = false;
  std::string folded, same_file;
  bool exact = false, folded_by_inode = false;
  if (!scan([&](const dirent& e) {
        const std::string_view entry = e.d_name;
        folder.inode_of.emplace(entry, e.d_ino);
        const bool ours = e.d_ino == st.st_ino;
        if (entry.size() != word.size()) return;
        if (entry == word) {
          exact = true;
          folder.listed_inodes = folder.listed_inodes || ours;
        } else if (equal_folded(entry, word)) {
          folder.listed_inodes = folder.listed_inodes || ours;
          if (folded.empty() || (ours && !folded_by_inode)) folded.assign(entry);
          folded_by_inode = folded_by_inode || ours;
        } else if (ours && same_file.empty()) {
          same_file.assign(entry);
        }
      }))
    return word;
  if (exact) return word;
  buffer = !folded.empty() ? folded : same_file;
  return buffer.empty() ? word : std::string_view(buffer);
}
#endif

} // namespace

void forget_stored_names(folder_state& folder) {
  folder.inode_of.clear();
  folder.listed.clear();
  folder.listed_known = false;
  folder.hashes.clear();
  folder.hashes_held = 0;
  folder.hashed = learnt::unknown;
}

// A name as the folder tells it from others: with its ASCII letters folded
// unless the folder is known to keep letter case.
std::string folded(std::string_view name, const folder_state& folder) {
  std::string text(name);
  if (folder.folder_case != letter_case::matters)
    for (char& c : text)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

bool listed_in(std::string_view name, folder_state& folder) {
  if (!folder.listed_known || folder.listed_as != folder.folder_case) {
    folder.listed.clear();
    folder.listed_as = folder.folder_case;
    if (!scan([&folder](const dirent& e) { folder.listed.insert(folded(e.d_name, folder)); })) return false;
    folder.listed_known = true;
  }
  return folder.listed.contains(folded(name, folder));
}

void renamed_in_listing(std::string_view from, std::string_view to, folder_state& folder) {
  if (!folder.listed_known) return;
  folder.listed.erase(folded(from, folder));
  folder.listed.insert(folded(to, folder));
}

bool spells_same_entry(std::string_view stored, std::string_view other) {
  struct stat st;
  const std::string spelled(other);
  if (fstatat(AT_FDCWD, spelled.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  bool listed_stored = false, listed_other = false;
  return scan([&](const dirent& e) {
           listed_stored = listed_stored || e.d_name == stored;
           listed_other = listed_other || e.d_name == other;
         }) &&
         listed_stored && !listed_other;
}

bool leads_nowhere_listed(std::string_view name) {
  struct stat st;
  const std::string spelled(name);
  if (fstatat(AT_FDCWD, spelled.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  bool listed = false;
  return scan([&](const dirent& e) { listed = listed || equal_folded(e.d_name, name); }) && !listed;
}

std::string_view stored_name(std::string_view word, const struct stat& st, folder_state& folder, std::string& buffer) {
  if (folder.folder_case == letter_case::unknown) folder.folder_case = probe(word, st);
  return folder.folder_case == letter_case::ignored ? lookup_stored(word, st, folder, buffer) : word;
}

} // namespace tagnix::platform
