#!/usr/bin/env bash
# Writes the source tarball tagnix-VERSION.tar.gz of the commit checked out
# (HEAD) into FOLDER: git archive under the folder tagnix-VERSION/, every
# entry dated by the commit, compressed by gzip -n (no name or time in its
# header), so that one commit gives it bit for bit. It unpacks to a tree that
# builds with the README's release command. Changes not committed are not in
# it: it says so where the tree differs from HEAD.
#
#   scripts/source-tarball.sh FOLDER
set -euo pipefail
cd "$(dirname "$0")/.."

source .ci/lib.sh # the version
out=${1:?usage: scripts/source-tarball.sh FOLDER}
if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
  echo "source-tarball.sh: the tree has changes not committed; the tarball holds HEAD without them" >&2
fi
name=tagnix-$version
# tar.umask fixes the modes whatever the user's umask; git archive dates
# every entry with the commit's time.
git -c tar.umask=0022 archive --format=tar --prefix="$name/" HEAD | gzip -9n >"$out/$name.tar.gz"
