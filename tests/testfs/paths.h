// Paths of the test file system's backing folder, found in the letter case
// they are stored in where the file system folds case.
#pragma once

#include <string>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace paths {

inline char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

inline bool equal_folded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (fold(a[i]) != fold(b[i])) return false;
  return true;
}

inline bool exists(int root, const std::string& rel) {
  struct stat st;
  return fstatat(root, rel.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

// The entry of folder `dir` whose name folds to `name`, or `name` itself.
inline std::string stored_spelling(int root, const std::string& dir, const std::string& name) {
  const int fd = openat(root, dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return name;
  DIR* d = fdopendir(fd);
  if (!d) {
    close(fd);
    return name;
  }
  std::string found = name;
  while (const dirent* e = readdir(d))
    if (equal_folded(e->d_name, name)) {
      found = e->d_name;
      break;
    }
  closedir(d);
  return found;
}

inline std::string join(const std::string& dir, const std::string& name) {
  return dir == "." ? name : dir + "/" + name;
}

// The path, relative to the backing folder `root`, of a path of the mount:
// with `fold_case`, each part as it is stored, in whatever letter case.
inline std::string backing(int root, bool fold_case, const char* path) {
  std::string out = ".";
  for (std::string_view rest = path; !rest.empty();) {
    const std::size_t slash = rest.find('/');
    const std::string part(rest.substr(0, slash));
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (part.empty()) continue;
    const std::string exact = join(out, part);
    out = !fold_case || exists(root, exact) ? exact : join(out, stored_spelling(root, out, part));
  }
  return out;
}

inline std::string parent_of(const std::string& rel) {
  const std::size_t slash = rel.rfind('/');
  return slash == std::string::npos ? "." : rel.substr(0, slash);
}

inline std::string base_of(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

} // namespace paths
