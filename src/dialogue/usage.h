// The usage texts: what each program prints when it is started without the
// words it needs.
#pragma once

#include <string>
#include <string_view>

namespace tagnix {

// tagnix's, with its version.
std::string tagnix_usage(std::string_view version);

} // namespace tagnix
