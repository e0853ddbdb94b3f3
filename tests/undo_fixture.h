// The fixture of tagnix-undo's end-to-end tests: tagnix and tagnix-undo run
// in a fresh folder.
#pragma once

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "e2e.h"
#include "undo_texts.h"

namespace tagnix::undo_e2e {

using names = std::pair<std::string, std::string>; // old, new

class Undo : public Folder {
protected:
  outcome tagnix(const std::vector<std::string>& args, const std::string& input) {
    return run(args, input, {.binary = TAGNIX_BINARY});
  }
  // tagnix with its standard error in the same stream, as 2>&1 keeps it.
  outcome tagnix_2_to_1(const std::vector<std::string>& args, const std::string& input) {
    return run_shell("exec \"$0\" \"$@\" 2>&1", TAGNIX_BINARY, args, input);
  }
  outcome undo(const std::vector<std::string>& args, const std::string& input, int status = 0) {
    const char* other = std::getenv("TAGNIX_UNDO_E2E_BINARY");
    return run(args, input, {.status = status, .binary = other && *other ? other : TAGNIX_UNDO_BINARY});
  }
  // NEW -> OLD, asked and renamed back.
  static std::string taken_back(const names& n) { return renamed(n.second, n.first); }
};

} // namespace tagnix::undo_e2e
