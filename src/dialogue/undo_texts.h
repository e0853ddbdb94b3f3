// What tagnix-undo says of the renames it takes back, besides the proposal,
// the prompt and the ren line it shares with tagnix: each line whole, with
// its line break.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tagnix::undo {

inline constexpr std::string_view NO_CURRENT_FOLDER = "tagnix-undo: cannot tell the current folder.\n";
inline constexpr std::string_view OUT_OF_MEMORY = "tagnix-undo: not enough memory.\n";

// "Left alone (line N): WHY"
std::string left_alone_line(std::size_t number, std::string_view why);

// "Already taken back (line N): "OLD" is there and "NEW" is not."
std::string already_back_line(std::size_t number, std::string_view old_name, std::string_view new_name);

// "NAME", quoted as the undo's lines quote a name.
std::string quoted(std::string_view name);

// The summary on standard error at the end.
std::string summary(std::size_t taken_back, std::size_t declined, std::size_t left_alone, std::size_t already_back,
                    std::size_t not_found);

std::string cannot_read(std::string_view log, std::string_view why);
std::string no_ren_lines(std::string_view log);

} // namespace tagnix::undo
