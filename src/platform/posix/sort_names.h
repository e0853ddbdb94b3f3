// Names in listing order in bounded memory: they are added in batches of
// about `batch_bytes`; each full batch is sorted and spilled as a run into an
// unnamed temporary file, the last is kept in memory, and the runs are merged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tagnix::platform {

inline constexpr std::size_t BATCH_BYTES = 128 * 1024;

// Added names, then taken back in listing order. Without a spill file, or once
// a spill cannot be written, the names are held in memory instead.
class name_sorter {
public:
  explicit name_sorter(std::size_t batch_bytes = BATCH_BYTES);
  ~name_sorter();
  name_sorter(const name_sorter&) = delete;
  name_sorter& operator=(const name_sorter&) = delete;

  // A name holds no NUL and is shorter than 64 KiB, as every file system's
  // names are. Inline, as it is called for every name of a folder.
  void add(std::string_view name) {
    if (bytes_.size() >= batch_bytes_ && spilling_) spill();
    entries_.push_back({0, bytes_.size(), static_cast<std::uint32_t>(name.size())});
    bytes_.append(name);
  }

  // Once every name is added: the next one in listing order, false at the
  // end. A run whose spill cannot be read back is left out from there on;
  // error() then says why, and the names taken are only a part of them.
  // `name` stays good until the next call.
  bool next(std::string_view& name);
  int error() const { return error_; }

  // A name of the batch and its order key; with the merge's state, known to
  // the helpers of the source file.
  struct entry {
    std::uint64_t key;
    std::size_t at;
    std::uint32_t size;
  };
  struct merge;

private:
  void spill();
  void start();

  std::size_t batch_bytes_;
  bool spilling_ = true;
  std::string bytes_; // the batch's names one after the other
  std::vector<entry> entries_;
  std::unique_ptr<merge> merge_; // the spill file and the runs, made at the first spill
  bool merging_ = false;
  int error_ = 0;
};

} // namespace tagnix::platform
