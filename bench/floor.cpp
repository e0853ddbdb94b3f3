// The floor of a folder run: the names of the current folder read once, then
// for every file one fstatat of its name and one rename that never replaces,
// to the name tagnix gives a release name of bench/common.sh's folders
// ("[Grp] Title - 00042 [ABCD1234].mkv" becomes "Title - 00042 [Grp].mkv").
// No listing, no prompt, no answer: what any tool that looks a file up and
// renames it safely must pay.
#ifndef _GNU_SOURCE
#define _GNU_SOURCE 1 // renameat2
#endif

#include <cstdio>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

int main() {
  std::vector<std::string> names;
  if (DIR* d = opendir(".")) {
    while (const dirent* e = readdir(d))
      if (e->d_name[0] != '.') names.emplace_back(e->d_name);
    closedir(d);
  }
  const std::string group = "[Grp] ", sum = " [ABCD1234]";
  int renamed = 0;
  for (const std::string& name : names) {
    struct stat st;
    if (fstatat(AT_FDCWD, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    const std::size_t at = name.find(sum);
    if (!name.starts_with(group) || at == std::string::npos) continue;
    const std::string to = name.substr(group.size(), at - group.size()) + " [Grp]" + name.substr(at + sum.size());
    if (renameat2(AT_FDCWD, name.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) ++renamed;
  }
  std::printf("%d\n", renamed);
}
