#include "resolve.h"

namespace tagnix::undo {

verdict resolve(const reading& names, const folder_view& folder) {
  const bool old_there = folder.exists(names.old_name);
  if (!folder.exists(names.new_name)) return old_there ? verdict::already_back : verdict::missing;
  if (!old_there) return verdict::ready;
  if (!folder.same_file(names.new_name, names.old_name)) return verdict::taken;
  return folder.stored_as(names.old_name) && !folder.stored_as(names.new_name) ? verdict::already_back : verdict::ready;
}

} // namespace tagnix::undo
