// The interpreter's message for each way a call can fail, FUSE file systems'
// own answers among them: one table for the listings and the renames.
#include <cerrno>

#include "platform/posix/posix.h"

namespace tagnix::platform {

const char* error_message(int error, const char* otherwise) {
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
  case EFBIG:
    return NO_SPACE;
  case ENOMEM:
    return NO_MEMORY;
  case EMFILE:
  case ENFILE:
    return CANNOT_OPEN;
  case EIO:
    return DEVICE_ERROR;
  // smbnetfs, where another client holds the file or folder.
  case EBUSY:
  case ETXTBSY:
    return IN_USE;
  case ENOSYS:
  case ENOTSUP:
#if EOPNOTSUPP != ENOTSUP
  case EOPNOTSUPP:
#endif
    return NOT_SUPPORTED;
  default:
    return otherwise;
  }
}

} // namespace tagnix::platform
