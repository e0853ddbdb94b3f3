// The fixture of the tests that run tagnix.exe under Wine: each test's runs
// see Wine's own cmd.exe as COMSPEC and no DIRCMD, and run_in_console gives
// the program a console. Without .ci/wine.sh's TAGNIX_E2E_RUNNER and
// TAGNIX_E2E_BINARY every test skips.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "e2e.h"

namespace tagnix::e2e {

inline const char* const WINE_CMD = "C:\\windows\\system32\\cmd.exe";

// The share of its full size that each of the three long tests takes:
// TAGNIX_WINE_SIZE in percent (1 to 100), for a quicker local run; unset, as
// in CI, the full size.
inline std::size_t sized(std::size_t full) {
  const char* size = std::getenv("TAGNIX_WINE_SIZE");
  const long percent = size && *size ? std::clamp(std::strtol(size, nullptr, 10), 1L, 100L) : 100L;
  return std::max<std::size_t>(1, full * static_cast<std::size_t>(percent) / 100);
}

// Sets an environment variable for the programs a test starts, and puts the
// old value back afterwards.
class scoped_env {
public:
  scoped_env(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~scoped_env() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }
  scoped_env(const scoped_env&) = delete;
  scoped_env& operator=(const scoped_env&) = delete;

private:
  const char* name_;
  std::optional<std::string> old_;
};

// A listing as the interpreter writes it without a console (cmd /u): the
// UTF-8 text in UTF-16, little-endian.
inline std::string utf16(std::string_view text) {
  std::string out;
  const auto unit = [&](unsigned u) {
    out += static_cast<char>(u & 0xff);
    out += static_cast<char>(u >> 8);
  };
  for (std::size_t at = 0; at < text.size();) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[at + k]) & 0x3fU; };
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    const std::size_t n = lead < 0x80 ? 1 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
    unsigned c = n == 1   ? lead
                 : n == 2 ? (lead & 0x1fU) << 6 | byte(1)
                 : n == 3 ? (lead & 0x0fU) << 12 | byte(1) << 6 | byte(2)
                          : (lead & 0x07U) << 18 | byte(1) << 12 | byte(2) << 6 | byte(3);
    if (c >= 0x10000) {
      c -= 0x10000;
      unit(0xd800 + (c >> 10));
      c = 0xdc00 + (c & 0x3ff);
    }
    unit(c);
    at += n;
  }
  return out;
}

class Wine : public Folder {
protected:
  void SetUp() override {
    Folder::SetUp();
    const char* binary = std::getenv("TAGNIX_E2E_BINARY");
    if (runner_.empty() || !binary || !*binary)
      GTEST_SKIP() << "the Windows build runs under .ci/wine.sh (TAGNIX_E2E_RUNNER, TAGNIX_E2E_BINARY)";
  }

  // With a console: standard error is a pseudo-terminal, so the program can
  // set the console's output code page, which the interpreter's listings
  // follow. The console's text goes to the captured stderr.
  outcome run_in_console(const std::vector<std::string>& args, const std::string& input = "",
                         run_options options = {}) {
    options.runner = TAGNIX_CONSOLE_RUNNER;
    return run(args, input, options);
  }

  // A listing left by an earlier run would be read again if a command did not
  // run at all; tests that run the program in a loop start each run without.
  void remove_listings() {
    fs::remove(work_ / "tagnix.tmp");
    fs::remove(work_ / "tagnix2.tmp");
  }

  scoped_env comspec_{"COMSPEC", WINE_CMD};
  scoped_env dircmd_{"DIRCMD", nullptr};
};

} // namespace tagnix::e2e
