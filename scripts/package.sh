#!/usr/bin/env bash
# Builds the packages into one folder (default build/packages): the .deb from
# a release build, and the Windows .zip from a cross build when the mingw-w64
# compiler is there. Each is built in a folder of its own under build/package/
# without the tests, so GoogleTest is not needed. JOBS sets the parallel jobs.
#
#   scripts/package.sh [FOLDER]
#
# Needs (Debian packages): cmake g++ make dpkg-dev file; for the .zip also
# g++-mingw-w64-x86-64.
set -euo pipefail
cd "$(dirname "$0")/.."

out=${1:-build/packages}
jobs=${JOBS:-$(nproc)}

# command, the Debian package that brings it
needed=(cmake:cmake g++:g++ make:make dpkg-shlibdeps:dpkg-dev file:file)
missing=()
for need in "${needed[@]}"; do
  command -v "${need%%:*}" >/dev/null || missing+=("${need#*:}")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "package.sh: needs the Debian packages ${missing[*]}: apt-get install -y ${missing[*]} (as root)" >&2
  exit 1
fi

mkdir -p "$out"
out=$(cd "$out" && pwd)

# Configures and builds one preset into build/package/PRESET, and packs it;
# cpack -B leaves its staging folder beside the packages.
package() { # preset
  local build=build/package/$1
  cmake --preset "$1" -B "$build" -DTAGNIX_TESTS=OFF -DTAGNIX_BENCH=OFF
  cmake --build "$build" -j"$jobs"
  (cd "$build" && cpack -B "$out")
  rm -rf "$out/_CPack_Packages"
}

echo "== .deb (release build)"
package release

echo "== .zip (Windows cross build)"
mingw=$(command -v x86_64-w64-mingw32-g++ || true)
if [ -n "$mingw" ] && [ -x "$mingw" ]; then
  package windows
else
  echo "package.sh: skipped the .zip: no x86_64-w64-mingw32-g++ (Debian package g++-mingw-w64-x86-64)"
fi

echo "== packages in $out"
ls -l "$out"
