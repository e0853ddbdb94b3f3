#!/usr/bin/env bash
# CI: the Windows .zip that scripts/package.sh made: its file list, its
# LICENSE.txt, its two programs run under Wine with nothing but what it holds;
# then the README's common-mistakes box (.ci/common-mistakes.sh), in bash with
# the installed programs and in Wine's cmd with the .zip's.
#
#   .ci/package-windows.sh PACKAGES PREFIX
set -euo pipefail
cd "$(dirname "$0")/.."
source .ci/package-common.sh
packages=$(realpath "${1:?usage: .ci/package-windows.sh PACKAGES PREFIX}")
prefix=$(realpath "${2:?usage: .ci/package-windows.sh PACKAGES PREFIX}")
make_scratch

echo "== .zip"
zip=$packages/tagnix-$version-win64.zip
[ -f "$zip" ] || fail "no $zip"
command -v wine >/dev/null || fail "wine is needed to run the .zip's programs"
(cd "$scratch" && cmake -E tar tf "$zip" | sort) >"$scratch/zip-files"
printf "tagnix-$version-win64/%s\n" LICENSE.txt README.txt tagnix-undo.exe tagnix.exe |
  diff -u - "$scratch/zip-files" || fail "the .zip holds other files than expected"
mkdir "$scratch/zip" && (cd "$scratch/zip" && cmake -E tar xf "$zip")
unpacked=$scratch/zip/tagnix-$version-win64
tr -d '\r' <"$unpacked/LICENSE.txt" | cmp - LICENSE || fail "the zip's LICENSE.txt is not LICENSE"
# Only what the zip holds: no library path that could hide a missing DLL.
wine=(env -u WINEPATH WINEDEBUG=-all wine)
first=$(cd "$scratch/zip" && first_line "${wine[@]}" "$unpacked/tagnix.exe")
[ "$first" = "$usage_line" ] || fail "the zip's tagnix.exe says \"$first\" (does it need a DLL that the zip lacks?)"
first=$(cd "$scratch/zip" && first_line "${wine[@]}" "$unpacked/tagnix-undo.exe" --help)
[ "$first" = "$undo_line" ] || fail "the zip's tagnix-undo.exe says \"$first\""
try_rename "$scratch/wine-run" "$unpacked/tagnix.exe" "$unpacked/tagnix-undo.exe" "${wine[@]}"
echo "the zip's tagnix.exe and tagnix-undo.exe run under Wine"

echo "== the README's common-mistakes box, run in bash and in Wine's cmd"
bash .ci/common-mistakes.sh "$prefix" "$unpacked"
