// The system calls of one file's review, timed one by one in the current
// folder, beside the two that perl rename makes per file. Run by syscalls.sh
// in a folder of release names; it renames every file there.
#ifndef _GNU_SOURCE
#define _GNU_SOURCE 1 // renameat2
#endif

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using clock_type = std::chrono::steady_clock;

struct cost {
  const char* what;
  double total_us = 0;
};

template <typename Call> void timed(cost& c, Call call) {
  const auto start = clock_type::now();
  call();
  c.total_us += std::chrono::duration<double, std::micro>(clock_type::now() - start).count();
}

} // namespace

int main() {
  std::vector<std::string> names;
  if (DIR* d = opendir(".")) {
    while (const dirent* e = readdir(d))
      if (e->d_name[0] != '.') names.emplace_back(e->d_name);
    closedir(d);
  }
  if (names.empty()) {
    std::fprintf(stderr, "syscall_cost: no files here\n");
    return 1;
  }
  const int listing = open("tagnix.tmp", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  const int out = open("/dev/null", O_WRONLY | O_CLOEXEC);
  struct stat st;

  cost lookup{"fstatat(name): the lookup"}, write_listing{"pwrite: the lookup listing"},
      shown{"write: the proposal, prompt and ren line"}, rename_tagnix{"renameat2(NOREPLACE): the rename"};
  cost stat_target{"stat(new name): perl's check"}, rename_perl{"rename: perl's rename"};

  // Every other file goes the way of tagnix, the rest the way of perl rename,
  // which looks its target up first: both in the same folder at once.
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string& name = names[i];
    const std::string renamed = name + ".x";
    if (i % 2 == 0) {
      const std::string line = name + "\n";
      const std::string text =
          "\n" + name + " -> " + renamed + "\nrename (y, default = n):  ren \"" + name + "\" \"" + renamed + "\"\n";
      timed(lookup, [&] { fstatat(AT_FDCWD, name.c_str(), &st, AT_SYMLINK_NOFOLLOW); });
      timed(write_listing, [&] { (void)!pwrite(listing, line.data(), line.size(), 0); });
      timed(shown, [&] { (void)!write(out, text.data(), text.size()); });
      timed(rename_tagnix, [&] { renameat2(AT_FDCWD, name.c_str(), AT_FDCWD, renamed.c_str(), RENAME_NOREPLACE); });
    } else {
      timed(stat_target, [&] { stat(renamed.c_str(), &st); });
      timed(rename_perl, [&] { rename(name.c_str(), renamed.c_str()); });
    }
  }
  close(listing);
  unlink("tagnix.tmp");

  const double n = static_cast<double>(names.size()) / 2;
  double tagnix_sum = 0, perl_sum = 0;
  std::printf("%zu files, half of them each way; microseconds per call\n", names.size());
  for (const cost* c : {&lookup, &write_listing, &shown, &rename_tagnix}) {
    std::printf("  %-52s %7.2f\n", c->what, c->total_us / n);
    tagnix_sum += c->total_us / n;
  }
  for (const cost* c : {&stat_target, &rename_perl}) {
    std::printf("  %-52s %7.2f\n", c->what, c->total_us / n);
    perl_sum += c->total_us / n;
  }
  std::printf("tagnix's calls per file %.2f, perl rename's %.2f, ratio %.2f\n", tagnix_sum, perl_sum,
              tagnix_sum / perl_sum);
}
