// The journal's file alone: a run's file made in DIR, N records of a rename's
// size written into it one at a time, and closed, ROUNDS times; prints the
// median time of a round in microseconds. Built in two trees, the two
// binaries run in turn give a change's figure without a whole run's noise.
//
//   journal_write DIR N [ROUNDS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/journal_file.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: journal_write DIR N [ROUNDS]\n", stderr);
    return 2;
  }
  const std::string dir = argv[1];
  const long n = std::atol(argv[2]);
  const int rounds = argc > 3 ? std::atoi(argv[3]) : 11;
  // What a run records for one of the benchmark folders' files.
  const std::string record =
      "\n[Grp] Title - 00042 [ABCD1234].mkv -> Title - 00042 [Grp].mkv\n"
      "Rename? [y/n] ren \"[Grp] Title - 00042 [ABCD1234].mkv\" \"Title - 00042 [Grp].mkv\"\n";
  const std::string path = dir + "/journal_write-" + std::to_string(getpid()) + ".log";
  std::vector<double> times;
  for (int r = 0; r < rounds; ++r) {
    const auto t0 = std::chrono::steady_clock::now();
    tagnix::platform::journal_file file;
    if (!tagnix::platform::make_journal_file(path, file)) {
      std::perror(path.c_str());
      return 1;
    }
    for (long i = 0; i < n; ++i)
      if (!tagnix::platform::write_journal(file, record)) {
        std::fputs("a record could not be written\n", stderr);
        return 1;
      }
    tagnix::platform::close_journal(file);
    const auto t1 = std::chrono::steady_clock::now();
    tagnix::platform::remove_journal_file(path);
    times.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
  }
  std::sort(times.begin(), times.end());
  std::printf("%.0f\n", times[times.size() / 2]);
  return 0;
}
