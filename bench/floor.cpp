// The floor of a folder run: the names of the current folder read once, then
// for every file one fstatat of its name and one rename that never replaces,
// to the name tagnix gives a release name of bench/common.sh's folders
// ("[Grp] Title - 00042 [ABCD1234].mkv" becomes "Title - 00042 [Grp].mkv").
// No listing, no prompt, no answer: what any tool that looks a file up and
// renames it safely must pay.
//
//   floor [--output] [--sorted]
//   --output  before each rename, one write to standard output of the bytes
//             tagnix shows for the file (its proposal, prompt and ren line)
//   --sorted  the names renamed in byte order rather than the folder's
#ifndef _GNU_SOURCE
#define _GNU_SOURCE 1 // renameat2
#endif

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char** argv) {
  bool output = false, sorted = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--output")
      output = true;
    else if (arg == "--sorted")
      sorted = true;
    else {
      std::fprintf(stderr, "usage: floor [--output] [--sorted]\n");
      return 2;
    }
  }
  std::vector<std::string> names;
  if (DIR* d = opendir(".")) {
    while (const dirent* e = readdir(d))
      if (e->d_name[0] != '.') names.emplace_back(e->d_name);
    closedir(d);
  }
  if (sorted) std::sort(names.begin(), names.end());
  const std::string group = "[Grp] ", sum = " [ABCD1234]";
  std::string to, shown;
  int renamed = 0;
  for (const std::string& name : names) {
    struct stat st;
    if (fstatat(AT_FDCWD, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    const std::size_t at = name.find(sum);
    if (!name.starts_with(group) || at == std::string::npos) continue;
    const std::string_view whole = name;
    to.assign(whole.substr(group.size(), at - group.size())).append(" [Grp]").append(whole.substr(at + sum.size()));
    if (output) {
      const std::string_view pieces[] = {"\n", name,    " -> ", to,    "\nrename (y, default = n):  ren \"",
                                         name, "\" \"", to,     "\"\n"};
      shown.clear();
      for (const std::string_view piece : pieces) shown += piece;
      if (write(STDOUT_FILENO, shown.data(), shown.size()) != static_cast<ssize_t>(shown.size())) return 1;
    }
    if (renameat2(AT_FDCWD, name.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) ++renamed;
  }
  if (!output) std::printf("%d\n", renamed);
}
