// The tag engine on the corpus of real release names: strip with the trace
// off, and beside it the floor of any such work, copying each name and
// scanning it for brackets.
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "tags/tags.h"

namespace {

const std::vector<std::string>& corpus() {
  static const std::vector<std::string> names = [] {
    const char* env = std::getenv("TAGNIX_CORPUS");
    std::ifstream in(env && *env ? env : TAGNIX_CORPUS);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
      if (!line.empty()) lines.push_back(line);
    return lines;
  }();
  return names;
}

// Reports the time per name beside the time per pass over the corpus.
void per_name(benchmark::State& state, std::size_t names) {
  state.counters["per_name"] = benchmark::Counter(
      static_cast<double>(names), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void strip_corpus(benchmark::State& state) {
  const auto& names = corpus();
  if (names.empty()) {
    state.SkipWithError("no corpus: set TAGNIX_CORPUS to names.txt");
    return;
  }
  std::string proposed;
  for (auto _ : state) {
    for (const std::string& name : names) {
      benchmark::DoNotOptimize(tagnix::strip(name, proposed));
      benchmark::DoNotOptimize(proposed.data());
    }
  }
  per_name(state, names.size());
}
BENCHMARK(strip_corpus);

// Copies the name, as strip writes its proposal, and finds every opener and
// closer, as its scanner does: what strip cannot go below.
void scan_floor(benchmark::State& state) {
  const auto& names = corpus();
  if (names.empty()) {
    state.SkipWithError("no corpus: set TAGNIX_CORPUS to names.txt");
    return;
  }
  std::string copy;
  for (auto _ : state) {
    for (const std::string& name : names) {
      copy.assign(name);
      int brackets = 0;
      for (char c : copy)
        brackets += c == '[' || c == ']' || c == '(' || c == ')' || c == '{' || c == '}' || c == '<' || c == '>';
      benchmark::DoNotOptimize(brackets);
      benchmark::DoNotOptimize(copy.data());
    }
  }
  per_name(state, names.size());
}
BENCHMARK(scan_floor);

} // namespace

BENCHMARK_MAIN();
