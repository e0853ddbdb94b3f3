// The undo of one logged rename in the current folder: shows NEW -> OLD,
// asks as tagnix does, and on a lower-case y renames NEW back to OLD, never
// replacing a file. A rename that was refused, or that would be, is left
// alone without asking.
#pragma once

#include "dialogue/dialogue.h"
#include "platform/platform.h"
#include "ren_log.h"

namespace tagnix::undo {

enum class outcome {
  renamed,
  declined,     // any answer but a lower-case y, or the end of input
  left_alone,   // not offered, or the rename did not happen: a message says why
  already_back, // the file has its old name, the new one is free: said so
  not_found,    // neither name is in the folder: said so
};

// `here` is the current folder, owned by the caller for as long as it works
// there.
outcome take_back(const logged_rename& logged, answers& input, platform::folder& here);

// Shows NEW -> OLD and tells that the rename's folder cannot be entered.
outcome no_folder(const logged_rename& logged);

} // namespace tagnix::undo
