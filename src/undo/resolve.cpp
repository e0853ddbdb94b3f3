#include "resolve.h"

namespace tagnix::undo {

verdict resolve(const reading& names, const folder_view& folder) {
  if (!folder.exists(names.new_name)) return verdict::missing;
  if (folder.exists(names.old_name) && !folder.same_file(names.new_name, names.old_name)) return verdict::taken;
  return verdict::ready;
}

} // namespace tagnix::undo
