#include "dialogue/usage.h"

#ifndef TAGNIX_GET_IT
#error "TAGNIX_GET_IT and TAGNIX_DISCUSS_IT come from cmake/identity.cmake"
#endif

namespace tagnix {

std::string tagnix_usage(std::string_view version) {
  std::string text = "TAGNIX.EXE - filename stripper VERSION:  ";
  text.append(version);
  text.append(
      "\n"
      "usage:  <filename or \"*.[avi/mkv/mp4]\"> [verbose] [multiple]\n"
      "\n"
      "TAGNIX is a filename 'stripper' that will attempt to identify and remove\n"
      "unnecessary 'tags' from the filename.  It will identify most hexadecimal\n"
      "checksums and format identifiers.  If a tag cannot be identified, it will\n"
      "ignore it.  When a group tags is used to prefix a file description, it will\n"
      "attempt to move the group tag into the postfix position.  TAGNIX will always\n"
      "ask for confirmation before renaming a file, requiring an affirmative\n"
      "response before renaming.  This program is and will probably forever remain\n"
      "to be a work-in-progress as file naming is constantly changing.\n"
      "\n"
      "Creates or overwrites two temp files:  tagnix.tmp, tagnix2.tmp\n" TAGNIX_GET_IT TAGNIX_DISCUSS_IT);
  return text;
}

} // namespace tagnix
