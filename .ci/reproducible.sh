#!/usr/bin/env bash
# CI: one commit gives the same packages bit for bit. Two fresh clones of
# HEAD, in folders whose paths differ in name and length, are packaged by
# scripts/package.sh side by side, the second started a few seconds later;
# each artefact is compared with cmp, and where one differs diffoscope (when
# it is there) shows how. Also: no clone's path in the built programs, a
# .sha256 beside every artefact that sha256sum -c accepts, the tarballs'
# entries dated with the commit, and the glibc the README names for the rpm.
# Then, as the README says, a tree without .git (git archive) given the
# commit's time as SOURCE_DATE_EPOCH makes the same packages. The first
# clone's packages are kept in KEEP_FOLDER where one is given.
#
#   .ci/reproducible.sh [KEEP_FOLDER]
set -euo pipefail
cd "$(dirname "$0")/.."

source .ci/lib.sh
make_scratch

clones=("$scratch/a" "$scratch/second-clone")
jobs=$(($(nproc) / 2))
[ "$jobs" -ge 1 ] || jobs=1
pids=()
for clone in "${clones[@]}"; do
  git clone -q --no-local --no-hardlinks . "$clone"
  (cd "$clone" && JOBS=$jobs scripts/package.sh "$clone/out" >"$clone.log" 2>&1) &
  pids+=($!)
  # Whatever takes the time of day now differs between the two.
  sleep 3
done
for i in "${!pids[@]}"; do
  wait "${pids[i]}" || fail "package.sh failed in ${clones[i]}: $(tail -n 20 "${clones[i]}.log")"
done

one=${clones[0]}/out two=${clones[1]}/out
diff -u <(ls "$one") <(ls "$two") || fail "the two clones made different sets of files"
differ=0
for file in "$one"/*; do
  name=${file##*/}
  if ! cmp "$file" "$two/$name"; then
    differ=$((differ + 1))
    if command -v diffoscope >/dev/null; then
      diffoscope --text - "$file" "$two/$name" | head -n 200 || true
    fi
  fi
done
[ "$differ" = 0 ] || fail "$differ files differ between two builds of one commit"

exported=$scratch/exported
mkdir "$exported" && git archive HEAD | tar -x -C "$exported"
(cd "$exported" && SOURCE_DATE_EPOCH=$(git -C "$OLDPWD" log -1 --format=%ct) JOBS=$jobs \
  scripts/package.sh "$exported/out" >"$exported.log" 2>&1) || fail "package.sh failed without git: $(tail -n 20 "$exported.log")"
for file in "$one"/*; do
  # The source tarball is made from the commit: a tree without git makes none.
  case ${file##*/} in tagnix-"$version".tar.gz*) continue ;; esac
  cmp "$file" "$exported/out/${file##*/}" || fail "${file##*/} differs when built without git at the commit's time"
done

for clone in "${clones[@]}"; do
  for program in "$clone"/build/package/*/tagnix "$clone"/build/package/*/tagnix-undo \
    "$clone"/build/package/*/tagnix.exe "$clone"/build/package/*/tagnix-undo.exe; do
    [ -f "$program" ] || continue
    ! strings -a "$program" | grep -qF "$clone" || fail "$program holds the path of its clone"
  done
done

artefacts=0
for package in "$one"/*; do
  case $package in *.sha256) continue ;; esac
  [ -f "$package.sha256" ] || fail "no ${package##*/}.sha256"
  (cd "$one" && sha256sum --strict -c "${package##*/}.sha256") || fail "${package##*/}.sha256 does not check"
  artefacts=$((artefacts + 1))
done
[ "$artefacts" = 7 ] || fail "$artefacts artefacts, not 7: $(ls "$one")"

epoch=$(git log -1 --format=%ct)
for tarball in "$one"/*.tar.gz; do
  dates=$(TZ=UTC tar -tvzf "$tarball" --full-time | awk '{ print $4 " " $5 }' | sort -u)
  [ "$dates" = "$(TZ=UTC date -d "@$epoch" '+%F %T')" ] || fail "${tarball##*/}'s entries are dated $dates"
done
# The README states the glibc that the rpm's programs need.
mkdir "$scratch/rpm" && (cd "$scratch/rpm" && rpm2cpio "$one"/*.rpm | cpio -id --quiet)
needs=$(objdump -T "$scratch"/rpm/usr/bin/* | grep -o 'GLIBC_[0-9.]*' | sed 's/GLIBC_//' | sort -uV | tail -n 1)
tr '\n' ' ' <README.md | grep -qF "need glibc $needs or newer" ||
  fail "README.md does not say that the rpm needs glibc $needs or newer"

echo "the $artefacts packages of two clones are the same, with their checksums"
if [ -n "${1:-}" ]; then
  cp "$one"/* "$1"/
fi
