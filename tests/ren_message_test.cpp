// What a failed rename says, for each answer a file system gives, FUSE file
// systems' odd ones among them.
#include <cerrno>
#include <string>

#include <gtest/gtest.h>

#include "platform/posix/posix.h"

namespace tagnix::platform {
namespace {

TEST(RenMessage, SaysWhatTheInterpreterWould) {
  const struct {
    int error;
    const char* said;
  } cases[] = {
      {EEXIST, DUPLICATE},
      {ENOENT, DUPLICATE},
      {ENOTEMPTY, DUPLICATE},
      {EACCES, DENIED},
      {EPERM, DENIED},
      {EROFS, DENIED},
      {ENAMETOOLONG, TOO_LONG},
      {EBADMSG, BAD_NAME},
      {EILSEQ, BAD_NAME}, // sshfs: EBADMSG for a long name
      {ENOSPC, NO_SPACE},
      {EDQUOT, NO_SPACE},
      {EIO, DEVICE_ERROR},
      {ENOSYS, NOT_SUPPORTED},
      {EOPNOTSUPP, NOT_SUPPORTED},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("errno " + std::to_string(c.error));
    EXPECT_STREQ(ren_message(c.error), c.said) << c.error;
  }
}

// The listings share the table and have their own word for an error it does
// not know.
TEST(RenMessage, AListingSaysTheSameButForTheErrorsItDoesNotKnow) {
  const struct {
    int error;
    const char* said;
  } cases[] = {
      {ENOENT, DENIED},    {EFBIG, NO_SPACE},   {EMFILE, CANNOT_OPEN},
      {ENOMEM, NO_MEMORY}, {EIO, DEVICE_ERROR}, {ENAMETOOLONG, TOO_LONG},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("errno " + std::to_string(c.error));
    EXPECT_STREQ(listing_message(c.error), c.said) << c.error;
  }
}

} // namespace
} // namespace tagnix::platform
