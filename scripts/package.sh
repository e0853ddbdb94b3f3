#!/usr/bin/env bash
# Builds the packages into one folder (default build/packages): the .deb and
# the .rpm from a release build; the arm64 .deb from a cross build; the
# static tarballs tagnix-VERSION-linux-x86_64.tar.gz and -linux-aarch64.tar.gz
# (both programs statically linked, their manual pages, the completions, the
# licence and a read-me); the Windows .zip from a cross build; and the source
# tarball tagnix-VERSION.tar.gz of the commit (scripts/source-tarball.sh). Each is
# built in a folder of its own under build/package/ without the tests, so
# GoogleTest is not needed. What needs a cross compiler or rpmbuild is
# skipped, with a line that says so, where that is missing. JOBS sets the
# parallel jobs. Every package is made the same bit for bit from the same
# commit: SOURCE_DATE_EPOCH (unless set, the commit's time, or without git the
# day of CHANGELOG.md's newest release) dates every entry
# and the build, entries are sorted and their owners and modes fixed. Beside
# each package lies PACKAGE.sha256, which sha256sum -c reads.
#
#   scripts/package.sh [FOLDER]
#
# Needs (Debian packages): cmake g++ make dpkg-dev file; for the .rpm also
# rpm; for the arm64 builds g++-aarch64-linux-gnu; for the .zip
# g++-mingw-w64-x86-64, zip and unzip.
set -euo pipefail
cd "$(dirname "$0")/.."
umask 022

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

source .ci/lib.sh # the version

# Without git, or outside a clone, the day of the newest release in
# CHANGELOG.md: a file's time would be the time it was unpacked.
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null ||
    date -u -d "$(sed -n 's/^## [0-9.]* (\([0-9-]*\))$/\1/p' CHANGELOG.md | head -n 1)" +%s)
fi
export SOURCE_DATE_EPOCH

# Configures and builds one preset into build/package/NAME with the further
# cache settings given; the tests and benchmarks stay out.
build() { # name preset [cmake settings...]
  local name=$1 preset=$2
  shift 2
  cmake --preset "$preset" -B "build/package/$name" -DTAGNIX_TESTS=OFF -DTAGNIX_BENCH=OFF "$@"
  cmake --build "build/package/$name" -j"$jobs"
}

# Packs a build with CPack's generators; cpack -B leaves its staging folder
# beside the packages.
pack() { # name generators
  (cd "build/package/$1" && cpack -G "$2" -B "$out")
  rm -rf "$out/_CPack_Packages"
}

# The static programs of a build with the rest of an install, as
# tagnix-VERSION-linux-ARCH.tar.gz: its folder holds bin/, share/ (manual
# pages, completions), LICENSE and README.
tarball() { # name arch objcopy
  local name=tagnix-$version-linux-$2 stage program
  stage=$(mktemp -d)
  DESTDIR=$stage/$name cmake --install "build/package/$1" --prefix / --strip
  for program in tagnix tagnix-undo; do
    "$3" --remove-section=.comment "$stage/$name/bin/$program"
  done
  mv "$stage/$name/share/doc/tagnix/README" "$stage/$name/README"
  rm -r "$stage/$name/share/doc"
  cp LICENSE "$stage/$name/LICENSE"
  tar -C "$stage" --sort=name --owner=0 --group=0 --numeric-owner --mode=u+rw,go=rX,a-s \
    --mtime="@$SOURCE_DATE_EPOCH" -cf - "$name" | gzip -9n >"$out/$name.tar.gz"
  rm -rf "$stage"
}

# CPack's .zip lists the files in the order the folder gives them, and
# stores each file's access and change times: packed again by zip, sorted by
# name, modes fixed, every entry dated SOURCE_DATE_EPOCH and no time besides.
sort_zip() { # zip
  local stage
  stage=$(mktemp -d)
  (cd "$stage" && unzip -q "$1")
  find "$stage" -type d -exec chmod 755 {} + -o -name '*.exe' -exec chmod 755 {} + -o -exec chmod 644 {} +
  find "$stage" -exec touch -d "@$SOURCE_DATE_EPOCH" {} +
  rm "$1"
  (cd "$stage" && find . -type f | sed 's|^\./||' | LC_ALL=C sort | TZ=UTC zip -q -X -D -9 "$1" -@)
  rm -rf "$stage"
}

# Whether a program is there and runs.
runs() { "$1" --version >/dev/null 2>&1; }

echo "== .deb (release build)"
build release release
pack release DEB
deps=$(dpkg-deb -f "$out/tagnix_${version}_$(dpkg --print-architecture).deb" Depends)

echo "== .rpm (the same release build)"
if runs rpmbuild; then
  pack release RPM
else
  echo "package.sh: skipped the .rpm: no rpmbuild (Debian package rpm)"
fi

echo "== static tarball for x86-64"
build static-x86_64 release -DTAGNIX_STATIC=ON
tarball static-x86_64 x86_64 objcopy

echo "== arm64 .deb and static tarball (cross builds)"
if runs aarch64-linux-gnu-g++; then
  build arm64 linux-aarch64 "-DTAGNIX_DEB_DEPENDS=$deps"
  pack arm64 DEB
  build static-aarch64 linux-aarch64 -DTAGNIX_STATIC=ON
  tarball static-aarch64 aarch64 aarch64-linux-gnu-objcopy
else
  echo "package.sh: skipped the arm64 .deb and tarball: no aarch64-linux-gnu-g++ (Debian package g++-aarch64-linux-gnu)"
fi

echo "== .zip (Windows cross build)"
if ! runs x86_64-w64-mingw32-g++; then
  echo "package.sh: skipped the .zip: no x86_64-w64-mingw32-g++ (Debian package g++-mingw-w64-x86-64)"
elif ! command -v zip >/dev/null || ! command -v unzip >/dev/null; then
  echo "package.sh: skipped the .zip: no zip or unzip (Debian packages zip unzip)"
else
  build windows windows
  pack windows ZIP
  sort_zip "$out/tagnix-$version-win64.zip"
fi

echo "== source tarball"
if [ "$(git rev-parse --show-toplevel 2>/dev/null)" = "$PWD" ]; then
  scripts/source-tarball.sh "$out"
else
  echo "package.sh: skipped the source tarball: not a git clone"
fi

echo "== checksums"
rm -f "$out"/*.sha256
for package in "$out"/*.deb "$out"/*.rpm "$out"/*.tar.gz "$out"/*.zip; do
  [ -f "$package" ] || continue
  (cd "$out" && sha256sum "${package##*/}" >"${package##*/}.sha256")
done

echo "== packages in $out"
ls -l "$out"
