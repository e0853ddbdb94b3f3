#include "platform/posix/sort_names.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <unistd.h>

#include "platform/dir_match.h"
#include "platform/posix/posix.h"

namespace tagnix::platform {

namespace {

constexpr std::size_t RUN_BLOCK = 4096;
// The merge's blocks share this budget, down to MIN_BLOCK a run: a folder of
// a million names makes hundreds of runs, and a block each of RUN_BLOCK would
// grow the peak memory with the folder.
constexpr std::size_t MERGE_BYTES = 256 * 1024, MIN_BLOCK = 512;

// A run is a row of records, each a name's size in two bytes and then the
// name: the merge finds where a name ends without searching for it.
using record_size = std::uint16_t;
constexpr std::size_t HEAD = sizeof(record_size);

std::string_view name_of(const std::string& bytes, const name_sorter::entry& e) {
  return {bytes.data() + e.at, e.size};
}

// Whether `name` begins with the `n` bytes at `start`: eight at a time, the
// last eight overlapping those before. Most names of a batch do, once `n` is
// what they all begin with, and the test is then a word or two.
bool begins_with(std::string_view name, const char* start, std::size_t n) {
  if (name.size() < n) return false;
  if (n < 8) return std::memcmp(name.data(), start, n) == 0;
  std::uint64_t x, y;
  for (std::size_t at = 0; at + 8 < n; at += 8) {
    std::memcpy(&x, name.data() + at, 8);
    std::memcpy(&y, start + at, 8);
    if (x != y) return false;
  }
  std::memcpy(&x, name.data() + n - 8, 8);
  std::memcpy(&y, start + n - 8, 8);
  return x == y;
}

// Sorts the batch and gives the number of bytes all its names begin with.
// The keys are taken from there on, where the names first differ, so that
// most comparisons are of two numbers.
std::size_t sort_batch(const std::string& bytes, std::vector<name_sorter::entry>& entries) {
  const std::string_view first = name_of(bytes, entries.front());
  std::size_t shared = first.size();
  for (const auto& e : entries)
    if (!begins_with(name_of(bytes, e), first.data(), shared))
      shared = same_prefix(first.substr(0, shared), name_of(bytes, e));
  for (auto& e : entries) e.key = order_key(name_of(bytes, e), shared);
  std::sort(entries.begin(), entries.end(), [&bytes](const name_sorter::entry& a, const name_sorter::entry& b) {
    return a.key != b.key ? a.key < b.key : listing_before(name_of(bytes, a), name_of(bytes, b));
  });
  return shared;
}

// The sorted batch as a run's records.
void put_records(const std::string& bytes, const std::vector<name_sorter::entry>& entries, std::string& records) {
  records.resize(bytes.size() + HEAD * entries.size());
  char* to = records.data();
  for (const auto& e : entries) {
    const auto size = static_cast<record_size>(e.size);
    std::memcpy(to, &size, HEAD);
    std::memcpy(to + HEAD, bytes.data() + e.at, e.size);
    to += HEAD + e.size;
  }
}

// One sorted run, read a block at a time from the spill file, or held whole.
struct run {
  off_t next, end; // what is still to be read of it
  std::string block;
  std::size_t at = 0;
  std::string_view name; // its first name not yet taken, and its key
  std::uint64_t key = 0;
};

bool before(const run& a, const run& b) { return a.key != b.key ? a.key < b.key : listing_before(a.name, b.name); }

// Moves to the run's next name; false when the run is used up, or when its
// spill cannot be read back (`error` then holds why).
bool advance(run& r, std::size_t shared, std::size_t block_bytes, int fd, int& error) {
  for (;;) {
    const std::size_t left = r.block.size() - r.at;
    record_size size = 0;
    if (left >= HEAD) std::memcpy(&size, r.block.data() + r.at, HEAD);
    if (left >= HEAD && left - HEAD >= size) {
      r.name = std::string_view(r.block.data() + r.at + HEAD, size);
      r.at += HEAD + size;
      r.key = order_key(r.name, shared);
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

} // namespace

struct name_sorter::merge {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> spill{nullptr, &std::fclose};
  int fd = -1;
  off_t size = 0; // of the spill file
  std::vector<run> runs;
  std::string records;
  // The first name of the first batch, and how many bytes every name sorted
  // so far begins with that are its: the merge's keys are taken from there.
  std::string first;
  std::size_t shared = SIZE_MAX;
  std::size_t block_bytes = RUN_BLOCK;
  // The runs by their first names, the earliest on top; `taken` is the top's
  // name handed out last, whose run moves on at the next call.
  std::vector<std::size_t> heap;
  bool taken = false;
};

namespace {

void note_shared(name_sorter::merge& m, std::string_view first, std::size_t shared) {
  if (m.shared == SIZE_MAX) {
    m.first = first.substr(0, shared);
    m.shared = shared;
  } else {
    m.shared = std::min(shared, same_prefix(std::string_view(m.first).substr(0, m.shared), first));
  }
}

// The top moved down to its place, the heap's other runs in order already.
void sift_down(std::vector<std::size_t>& heap, const std::vector<run>& runs) {
  const std::size_t moving = heap.front();
  std::size_t at = 0;
  for (std::size_t child; (child = 2 * at + 1) < heap.size(); at = child) {
    if (child + 1 < heap.size() && before(runs[heap[child + 1]], runs[heap[child]])) ++child;
    if (!before(runs[heap[child]], runs[moving])) break;
    heap[at] = heap[child];
  }
  heap[at] = moving;
}

} // namespace

name_sorter::name_sorter(std::size_t batch_bytes) : batch_bytes_(batch_bytes) {
  bytes_.reserve(batch_bytes + NAME_MAX + 1);
}

name_sorter::~name_sorter() = default;

void name_sorter::spill() {
  if (!merge_) merge_ = std::make_unique<merge>();
  merge& m = *merge_;
  if (!m.spill) {
    m.spill.reset(std::tmpfile());
    if (!m.spill) {
      spilling_ = false;
      return;
    }
    m.fd = fileno(m.spill.get());
  }
  note_shared(m, name_of(bytes_, entries_.front()), sort_batch(bytes_, entries_));
  put_records(bytes_, entries_, m.records);
  // A batch that cannot be written stays, and with it all that follows.
  if (write_at(m.fd, m.records, static_cast<unsigned long long>(m.size)) != 0) {
    spilling_ = false;
    return;
  }
  const off_t end = m.size + static_cast<off_t>(m.records.size());
  m.runs.push_back({m.size, end, {}, 0, {}, 0});
  m.size = end;
  bytes_.clear();
  entries_.clear();
}

// The last batch is merged from memory, written to no file.
void name_sorter::start() {
  if (!merge_) merge_ = std::make_unique<merge>();
  merge& m = *merge_;
  merging_ = true;
  if (!entries_.empty()) {
    note_shared(m, name_of(bytes_, entries_.front()), sort_batch(bytes_, entries_));
    put_records(bytes_, entries_, m.records);
    m.runs.push_back({0, 0, std::move(m.records), 0, {}, 0});
  }
  std::string().swap(bytes_);
  std::vector<entry>().swap(entries_);
  std::string().swap(m.records);
  m.block_bytes = std::clamp(MERGE_BYTES / std::max<std::size_t>(m.runs.size(), 1), MIN_BLOCK, RUN_BLOCK);
  for (std::size_t i = 0; i < m.runs.size(); ++i) {
    if (m.runs[i].next < m.runs[i].end) m.runs[i].block.reserve(m.block_bytes + NAME_MAX + HEAD);
    if (advance(m.runs[i], m.shared, m.block_bytes, m.fd, error_)) m.heap.push_back(i);
  }
  std::make_heap(m.heap.begin(), m.heap.end(),
                 [&m](std::size_t a, std::size_t b) { return before(m.runs[b], m.runs[a]); });
}

bool name_sorter::next(std::string_view& name) {
  if (!merging_) {
    start();
  } else if (merge_->taken) {
    merge& m = *merge_;
    if (!advance(m.runs[m.heap.front()], m.shared, m.block_bytes, m.fd, error_)) {
      m.heap.front() = m.heap.back();
      m.heap.pop_back();
    }
    if (!m.heap.empty()) sift_down(m.heap, m.runs);
  }
  merge& m = *merge_;
  m.taken = !m.heap.empty();
  if (!m.taken) return false;
  name = m.runs[m.heap.front()].name;
  return true;
}

} // namespace tagnix::platform
