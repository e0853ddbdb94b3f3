// A command as a value, and its text by two quoting policies: as the user is
// shown it, and as the Windows command interpreter is given it. Pure, and
// built on every platform.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tagnix::platform {

enum class verb {
  dir_name,     // dir /b "NAME" > LISTING: one name, shown in double quotes
  dir_patterns, // dir /b P1 P2 ... > LISTING: pattern pieces, shown bare
  ren,          // ren "FROM" "TO"
};

// A command as a value: every word is data and is never parsed again.
struct command {
  verb what;
  std::span<const std::string_view> words;
  std::string_view listing; // the file that receives a dir's output
};

// The command as the user is shown it, e.g. dir /b "x.mkv" > tagnix.tmp
std::string shown_text(const command& c);

// The Windows command interpreter's text for the command, run as
// `cmd /d /e:on /v:off /c TEXT`: each name or pattern piece in double quotes
// and every % in it escaped, so that the interpreter runs exactly the dir or
// ren. Nothing when a word holds what no Windows name can (", a control
// character, broken UTF-8, U+FFFD), is empty, or would be a switch of dir:
// such a command is never run.
std::optional<std::string> interpreter_text(const command& c);

} // namespace tagnix::platform
