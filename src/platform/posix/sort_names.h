// Names in listing order in bounded memory: they are read in batches of about
// `batch_bytes`; when there is more than one batch, each is sorted and spilled
// as a run into an unnamed temporary file, and the runs are merged.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

namespace tagnix::platform {

// Where the names come from: `next` gives the next one, false at the end;
// `rewind` starts again from the first, for when no spill file can be had.
struct name_source {
  std::function<bool(std::string_view&)> next;
  std::function<void()> rewind;
};

inline constexpr std::size_t BATCH_BYTES = 128 * 1024;

// Hands every name of `source` to `put`, in listing order: 0, or the errno
// of a spill that could not be read back, after which the names put are only
// a part of them.
int sort_names(const name_source& source, const std::function<void(std::string_view)>& put,
               std::size_t batch_bytes = BATCH_BYTES);

} // namespace tagnix::platform
