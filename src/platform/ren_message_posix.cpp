// The interpreter's message for each way a rename can fail, FUSE file
// systems' own answers among them.
#include <cerrno>

#include "posix.h"

namespace tagnix::platform {

const char* ren_message(int error) {
  switch (error) {
  case EACCES:
  case EPERM:
  case EROFS:
    return DENIED;
  case ENAMETOOLONG:
    return TOO_LONG;
  // sshfs answers EBADMSG where its server refuses a name.
  case EBADMSG:
  case EILSEQ:
    return BAD_NAME;
  case ENOSPC:
  case EDQUOT:
    return NO_SPACE;
  case EIO:
    return DEVICE_ERROR;
  case ENOSYS:
  case ENOTSUP:
#if EOPNOTSUPP != ENOTSUP
  case EOPNOTSUPP:
#endif
    return NOT_SUPPORTED;
  default:
    return DUPLICATE;
  }
}

} // namespace tagnix::platform
