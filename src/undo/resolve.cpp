#include "resolve.h"

namespace tagnix::undo {

choice resolve(const ren_line& line, const std::function<bool(std::string_view)>& exists) {
  const reading& first = line.readings.front();
  if (line.readings.size() == 1) {
    if (!exists(first.new_name)) return {verdict::missing, first};
    if (exists(first.old_name)) return {verdict::taken, first};
    return {verdict::ready, first};
  }
  const reading* fits = nullptr;
  for (const reading& r : line.readings) {
    if (!exists(r.new_name) || exists(r.old_name)) continue;
    if (fits) return {verdict::unclear, first};
    fits = &r;
  }
  return fits ? choice{verdict::ready, *fits} : choice{verdict::unclear, first};
}

} // namespace tagnix::undo
