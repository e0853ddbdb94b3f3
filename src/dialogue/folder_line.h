// The line that tells, in a log, in which folder the renames after it were
// made: `tagnix-undo: folder "PATH"`, the path with \ as \\, " as \", a line
// feed as \n and a carriage return as \r, so that any path stands on one
// line. tagnix-undo --folder prints it, and the undo prints it before the
// renames it takes back in a folder, each time after a line break, which
// ends a prompt left without an answer or a message without its own. Pure.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tagnix {

inline constexpr std::string_view FOLDER_OPENING = "tagnix-undo: folder \"";

// The line of `path`, without a line break.
std::string folder_line(std::string_view path);

// The path that `line` (without its line break) tells, or nothing when it is
// no such line.
std::optional<std::string> folder_of(std::string_view line);

} // namespace tagnix
