// The usage texts: what each program prints when it is started without the
// words it needs.
#pragma once

#include <string>
#include <string_view>

namespace tagnix {

// tagnix's, with its version.
std::string tagnix_usage(std::string_view version);

// tagnix-undo's first line, which tells the version, and its whole usage text.
std::string undo_version_line(std::string_view version);
std::string undo_usage(std::string_view version);

} // namespace tagnix
