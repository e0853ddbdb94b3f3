#include "platform/posix/sort_names.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <queue>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/dir_match.h"

namespace tagnix::platform {

namespace {

constexpr std::size_t RUN_BLOCK = 4096;
// The merge's blocks share this budget, down to MIN_BLOCK a run: a folder of
// a million names makes hundreds of runs, and a block each of RUN_BLOCK would
// grow the peak memory with the folder.
constexpr std::size_t MERGE_BYTES = 256 * 1024, MIN_BLOCK = 512;

// Adds names to `batch`, each ended by a NUL (which no name holds), until it
// holds `budget` bytes: true then, false at the end of the source.
bool gather(const name_source& source, std::size_t budget, std::string& batch) {
  std::string_view name;
  while (source.next(name)) {
    batch.append(name).push_back('\0');
    if (batch.size() >= budget) return true;
  }
  return false;
}

// A name and its bytes with ASCII letters folded, made once for the name
// rather than at each comparison of the sort. Ordered as listing_before.
struct keyed {
  std::string_view key, name;
};

bool keyed_before(const keyed& a, const keyed& b) {
  if (const int c = std::memcmp(a.key.data(), b.key.data(), std::min(a.key.size(), b.key.size()))) return c < 0;
  if (a.key.size() != b.key.size()) return a.key.size() < b.key.size();
  return a.name < b.name;
}

// `keys` holds the batch folded, each name's key at the name's own offset.
void sort_batch(const std::string& batch, std::string& keys, std::vector<keyed>& sorted) {
  keys.resize(batch.size());
  std::transform(batch.begin(), batch.end(), keys.begin(), fold);
  sorted.clear();
  for (std::size_t at = 0; at < batch.size();) {
    const std::size_t end = batch.find('\0', at);
    sorted.push_back({std::string_view(keys).substr(at, end - at), std::string_view(batch).substr(at, end - at)});
    at = end + 1;
  }
  std::sort(sorted.begin(), sorted.end(), keyed_before);
}

// One sorted run of the spill file, read a block at a time.
struct run {
  off_t next, end;
  std::string block;
  std::size_t at = 0;
  std::string_view name;
};

// Moves to the run's next name; false when the run is used up, or when its
// spill cannot be read back (`error` then holds why).
bool advance(run& r, std::size_t block_bytes, int fd, int& error) {
  for (;;) {
    const std::size_t nul = r.block.find('\0', r.at);
    if (nul != std::string::npos) {
      r.name = std::string_view(r.block).substr(r.at, nul - r.at);
      r.at = nul + 1;
      return true;
    }
    r.block.erase(0, r.at);
    r.at = 0;
    if (r.next >= r.end) return false;
    const std::size_t kept = r.block.size();
    const auto want = static_cast<std::size_t>(std::min<off_t>(static_cast<off_t>(block_bytes), r.end - r.next));
    r.block.resize(kept + want);
    const ssize_t got = pread(fd, r.block.data() + kept, want, r.next);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      error = got < 0 ? errno : EIO;
      return false;
    }
    r.block.resize(kept + static_cast<std::size_t>(got));
    r.next += got;
  }
}

// Spills `batch` and the rest of the source as sorted runs and merges them
// into `put`. False, with nothing put, when there is no spill file to be had;
// `error` is set when a run could not be read back whole.
bool sort_spilled(int& error, const name_source& source, const std::function<void(std::string_view)>& put,
                  std::size_t batch_bytes, std::string& batch, std::string& keys, std::vector<keyed>& sorted) {
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> spill(std::tmpfile(), &std::fclose);
  if (!spill) return false;
  std::vector<run> runs;
  off_t at = 0;
  for (bool more = true; !batch.empty();) {
    sort_batch(batch, keys, sorted);
    const off_t begin = at;
    for (const auto& [key, name] : sorted) {
      std::fwrite(name.data(), 1, name.size() + 1, spill.get()); // with its NUL
      at += static_cast<off_t>(name.size() + 1);
    }
    runs.push_back({begin, at, {}, 0, {}});
    batch.clear();
    if (more) more = gather(source, batch_bytes, batch);
  }
  if (std::fflush(spill.get()) != 0 || std::ferror(spill.get())) return false;
  std::string().swap(batch);
  std::string().swap(keys);
  std::vector<keyed>().swap(sorted);

  const int fd = fileno(spill.get());
  const auto later = [&runs](std::size_t a, std::size_t b) { return listing_before(runs[b].name, runs[a].name); };
  std::priority_queue<std::size_t, std::vector<std::size_t>, decltype(later)> next(later);
  const std::size_t block_bytes = std::clamp(MERGE_BYTES / runs.size(), MIN_BLOCK, RUN_BLOCK);
  for (std::size_t i = 0; i < runs.size(); ++i) {
    runs[i].block.reserve(block_bytes + NAME_MAX + 1);
    if (advance(runs[i], block_bytes, fd, error)) next.push(i);
  }
  while (!next.empty()) {
    const std::size_t i = next.top();
    next.pop();
    put(runs[i].name);
    if (advance(runs[i], block_bytes, fd, error)) next.push(i);
  }
  return true;
}

} // namespace

int sort_names(const name_source& source, const std::function<void(std::string_view)>& put, std::size_t batch_bytes) {
  int error = 0;
  std::string batch;
  batch.reserve(batch_bytes + NAME_MAX + 1);
  std::string keys;
  std::vector<keyed> sorted;
  if (gather(source, batch_bytes, batch)) {
    if (sort_spilled(error, source, put, batch_bytes, batch, keys, sorted)) return error;
    // No spill file: the whole source is sorted in memory instead.
    source.rewind();
    batch.clear();
    gather(source, SIZE_MAX, batch);
  }
  sort_batch(batch, keys, sorted);
  for (const auto& [key, name] : sorted) put(name);
  return 0;
}

} // namespace tagnix::platform
