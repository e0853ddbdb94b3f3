#!/usr/bin/env bash
# Builds the packages into one folder (default build/packages): the .deb from
# the release build, and the Windows .zip from the windows build when the
# project has a windows preset. JOBS sets the build's parallel jobs.
#
#   scripts/package.sh [FOLDER]
set -euo pipefail
cd "$(dirname "$0")/.."

out=${1:-build/packages}
jobs=${JOBS:-6}
mkdir -p "$out"
out=$(cd "$out" && pwd)

# cpack -B leaves its staging folder beside the packages.
package() { # build folder
  (cd "$1" && cpack -B "$out")
  rm -rf "$out/_CPack_Packages"
}

echo "== .deb (release build)"
cmake --preset release
cmake --build --preset release -j"$jobs"
package build/release

echo "== .zip (windows build)"
if cmake --list-presets=configure 2>/dev/null | grep -q '"windows"'; then
  cmake --preset windows
  cmake --build --preset windows -j"$jobs"
  if [ ! -f build/windows/CPackConfig.cmake ]; then
    echo "package.sh: the windows preset does not build into build/windows" >&2
    exit 1
  fi
  package build/windows
else
  echo "package.sh: skipped: CMakePresets.json has no \"windows\" configure preset yet"
fi

echo "== packages in $out"
ls -l "$out"
