#!/usr/bin/env bash
# The house's rules for who may include whom under src/: each folder lists
# the folders its files may include from (besides the standard library and
# the system's headers, which are in angle brackets). Nothing points back up,
# shared code includes no platform header, and the undo never includes the
# command line's front end.
set -euo pipefail
src=${1:?usage: include_rules.sh SRC_DIR}

# folder: the folders it may include from
rules=(
  "tags: tags"
  "platform: platform"
  "platform/posix: platform platform/posix"
  "platform/win32: platform platform/win32"
  "dialogue: dialogue platform"
  "journal: journal dialogue platform"
  "cli: cli tags dialogue journal platform"
  "undo: undo dialogue journal platform"
)

allowed_for() {
  local rule
  for rule in "${rules[@]}"; do
    if [[ ${rule%%:*} == "$1" ]]; then
      echo "${rule#*: }"
      return
    fi
  done
}

broken=0
# The rules themselves point one way: no two folders may include each other.
for rule in "${rules[@]}"; do
  for other in ${rule#*: }; do
    if [[ $other != "${rule%%:*}" ]] && [[ " $(allowed_for "$other") " == *" ${rule%%:*} "* ]]; then
      echo "the rules let ${rule%%:*} and $other include each other"
      broken=1
    fi
  done
done
while IFS= read -r -d '' file; do
  folder=${file#"$src"/}
  folder=${folder%/*}
  allowed=$(allowed_for "$folder")
  if [[ -z $allowed ]]; then
    echo "$file: its folder $folder has no rule"
    broken=1
    continue
  fi
  while IFS= read -r included; do
    # A name without a folder is one beside the file.
    [[ $included == */* ]] || included="$folder/$included"
    from=${included%/*}
    ok=0
    for f in $allowed; do [[ $from == "$f" ]] && ok=1; done
    if ((!ok)); then
      echo "$file includes \"$included\": $folder may include only from: $allowed"
      broken=1
    elif [[ ! -f $src/$included ]]; then
      echo "$file includes \"$included\", which is not under $src"
      broken=1
    fi
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
  # Outside posix/ and win32/ only the C++ library: a system's own header
  # (<unistd.h>, <windows.h>) ends in .h.
  if [[ $folder != platform/posix && $folder != platform/win32 ]]; then
    while IFS= read -r system; do
      echo "$file includes <$system>, a system header, outside posix/ and win32/"
      broken=1
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*<\([^>]*\.h\)>.*/\1/p' "$file")
  fi
done < <(find "$src" -type f \( -name '*.h' -o -name '*.cpp' \) -print0)
((broken == 0)) && echo "every include under $src keeps the rules"
exit "$broken"
