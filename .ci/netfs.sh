#!/usr/bin/env bash
# tagnix end to end where video libraries sit on other machines: a Samba share
# reached through two smbnetfs clients, rclone mounts of a WebDAV server,
# mergerfs pools and bindfs. Every server runs here on a loopback address,
# with configuration and state of the script's own. One table of checks runs
# on each setup; every mount and process is gone afterwards. Run as root.
#
#   .ci/netfs.sh [SETUP...]  (default: all; TAGNIX, TAGNIX_UNDO: the binaries,
#                             TAGNIX_CORPUS: the names; NETFS_EACH=CMD runs
#                             `CMD FOLDER SETUP [FOLDER2]` on each setup instead
#                             of the checks, FOLDER2 being the same folder
#                             through the second client where there is one)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
tagnix=$(realpath "${TAGNIX:-build/dev/tagnix}")
undo=$(realpath "${TAGNIX_UNDO:-build/dev/tagnix-undo}")

# The setups and their quirks, one a line. clients: 2 where a second client
# reaches the same files (the two-runs check then runs one run through each,
# as two machines would); case: whether the setup ignores letter case;
# unlisted: characters of names that the setup lists otherwise than they
# were made (smbnetfs lists `a@b` as `a%40b`), left out of the corpus there;
# way: how tagnix can rename there without replacing a file (no FUSE client
# here passes an exclusive rename on, smbnetfs has no hard links, rclone
# answers a link with EIO, mergerfs gives a hard link's two names different
# inode numbers: only bindfs can be trusted with a link); and what that
# guarantees while two runs rename at once.
setups='
smb           | 2 | ignored | @ | smbd of its own; two smbnetfs mounts of its share     | check, then rename, under a lock | the lock folder is made on the server: runs through both clients take turns
rclone-off    | 1 | kept    | - | rclone serve webdav; rclone mount --vfs-cache-mode off | check, then rename, under a lock | runs through one mount take turns
rclone-writes | 1 | kept    | - | the same server; rclone mount --vfs-cache-mode writes  | check, then rename, under a lock | runs through one mount take turns
mergerfs      | 2 | kept    | - | two mergerfs mounts over the same two folders          | check, then rename, under a lock | the lock folder is made in the branches: runs through both mounts take turns
bindfs        | 2 | kept    | - | two bindfs mounts of one folder                        | hard link, then the old name removed | the link is made in the folder: a name is taken once
'
names() { sed -n 's/^\([a-z-]*\) *|.*/\1/p' <<<"$setups"; }
field() { awk -F' *[|] *' -v s="$1" -v f="$2" '$1 == s { print $f }' <<<"$setups"; }

mapfile -t all < <(names)
[ $# -gt 0 ] && all=("$@")
[ "$(id -u)" -eq 0 ] || { echo "netfs.sh needs root (mounts, smbd)" >&2; exit 1; }
[ -w /dev/fuse ] || { echo "netfs.sh needs /dev/fuse" >&2; exit 1; }

work=$(mktemp -d /tmp/tagnix-netfs.XXXXXX)
mounts=() pids=()
failures=0
# smbnetfs reaches a server on port 445 only, and smbd listens only on an
# address that an interface holds.
addr=127.0.0.1
pw=tagnix-$RANDOM$RANDOM

cleanup() {
  set +e
  local m p i
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do
    m=${mounts[i]}
    mountpoint -q "$m" || continue
    fusermount -u "$m" 2>/dev/null || fusermount3 -u "$m" 2>/dev/null || umount -l "$m"
  done
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null && wait "$p" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
# Ended by a signal, the script still stops what it started.
trap 'exit 1' INT TERM HUP

# --- starting the servers and clients -----------------------------------------

# until_ready WHAT CMD...: CMD answers within 10 s.
until_ready() {
  local what=$1
  shift
  for _ in $(seq 100); do
    "$@" 2>/dev/null && return
    sleep 0.1
  done
  echo "$what did not come up" >&2
  return 1
}
mounted() { mountpoint -q "$1"; }

# start NAME ARGS...: starts a process in the background, kept by its pid.
start() {
  local log=$work/$1.log
  shift
  "$@" >"$log" 2>&1 &
  pids+=($!)
}

# mount_fuse MOUNTPOINT NAME CMD...: a FUSE client in the foreground of a
# background process, so that it can be stopped by its pid.
mount_fuse() {
  local at=$1 name=$2
  shift 2
  mkdir -p "$at"
  start "$name" "$@"
  mounts+=("$at")
  until_ready "$name" mounted "$at" || { cat "$work/$name.log" >&2; return 1; }
}

start_smbd() {
  local s=$work/smb
  if (exec 3<>"/dev/tcp/$addr/445") 2>/dev/null; then
    echo "port 445 of $addr is taken: another SMB server runs" >&2
    return 1
  fi
  mkdir -p "$s"/{private,lock,state,cache,pid,ncalrpc,binddns,share}
  cat >"$s/smb.conf" <<EOF
[global]
  server role = standalone server
  smb ports = 445
  interfaces = $addr
  bind interfaces only = yes
  disable netbios = yes
  private dir = $s/private
  lock directory = $s/lock
  state directory = $s/state
  cache directory = $s/cache
  pid directory = $s/pid
  ncalrpc dir = $s/ncalrpc
  binddns dir = $s/binddns
  passdb backend = tdbsam:$s/private/passdb.tdb
  log file = $s/log
  load printers = no
  printcap name = /dev/null
  disable spoolss = yes
[share]
  path = $s/share
  read only = no
  force user = root
EOF
  printf '%s\n%s\n' "$pw" "$pw" | smbpasswd -c "$s/smb.conf" -a -s root >/dev/null
  # smbd signals its process group when it stops: a session of its own.
  start smbd setsid smbd -s "$s/smb.conf" --foreground --no-process-group
  until_ready smbd bash -c "exec 3<>/dev/tcp/$addr/445"
}

# smbnetfs_client N: the share through client N, each with a home of its own.
smbnetfs_client() {
  local h=$work/smbnetfs-home$1
  mkdir -p "$h/.smb"
  printf 'auth "%s" "root" "%s"\nsmb_query_browsers false\n' "$addr" "$pw" >"$h/.smb/smbnetfs.conf"
  # smbnetfs ignores the credentials of a file others may read.
  chmod 600 "$h/.smb/smbnetfs.conf"
  HOME=$h mount_fuse "$work/smb$1" "smbnetfs$1" smbnetfs -f "$work/smb$1" -o "config=$h/.smb/smbnetfs.conf"
  until_ready "the share through smbnetfs $1" test -d "$work/smb$1/$addr/share"
}

start_webdav() {
  mkdir -p "$work/dav"/{off,writes}
  local port=$((20000 + RANDOM % 20000))
  start webdav rclone serve webdav "$work/dav" --addr "127.0.0.1:$port"
  until_ready "rclone serve webdav" bash -c "exec 3<>/dev/tcp/127.0.0.1/$port"
  printf '[dav]\ntype = webdav\nurl = http://127.0.0.1:%s/\nvendor = other\n' "$port" >"$work/rclone.conf"
}

# up SETUP: mounts it and sets at (and at2, for a second client).
up() {
  at2=
  case $1 in
  smb)
    { [ -d "$work/smb" ] || start_smbd; } && smbnetfs_client 1 && smbnetfs_client 2 || return 1
    at=$work/smb1/$addr/share at2=$work/smb2/$addr/share
    ;;
  rclone-off | rclone-writes)
    { [ -d "$work/dav" ] || start_webdav; } || return 1
    local mode=${1#rclone-}
    mount_fuse "$work/$1" "$1" rclone --config "$work/rclone.conf" mount "dav:$mode" "$work/$1" \
      --vfs-cache-mode "$mode" --cache-dir "$work/rclone-cache-$mode"
    at=$work/$1
    ;;
  mergerfs)
    mkdir -p "$work/branch1" "$work/branch2"
    mount_fuse "$work/pool1" mergerfs1 mergerfs -f -o allow_other "$work/branch1:$work/branch2" "$work/pool1"
    mount_fuse "$work/pool2" mergerfs2 mergerfs -f -o allow_other "$work/branch1:$work/branch2" "$work/pool2"
    at=$work/pool1 at2=$work/pool2
    ;;
  bindfs)
    mkdir -p "$work/bind-source"
    mount_fuse "$work/bind1" bindfs1 bindfs -f "$work/bind-source" "$work/bind1"
    mount_fuse "$work/bind2" bindfs2 bindfs -f "$work/bind-source" "$work/bind2"
    at=$work/bind1 at2=$work/bind2
    ;;
  # A plain folder, to compare with.
  local) mkdir -p "$work/local" && at=$work/local ;;
  *) echo "no such setup: $1" >&2 && return 1 ;;
  esac
}

# --- the checks, each in a fresh folder $d of the setup ($d2: the same folder
# through the second client, or $d) ---------------------------------------------

# Every entry with its content, one per line, sorted; the listing files left
# out, and the FUSE library's names of files removed while still open.
# (No pattern is left to be looked up as a name: smbnetfs has answered EIO
# for the whole folder after a lookup of `.[!.]*` there.)
state() {
  (cd "$1" && shopt -s nullglob dotglob && for f in *; do
    case $f in tagnix.tmp | tagnix2.tmp | .fuse_hidden*) continue ;; esac
    printf '%s\t%s\n' "$f" "$(cat -- "$f")"
  done | LC_ALL=C sort)
}
contents() { state "$1" | cut -f2 | LC_ALL=C sort; }
yeses() { yes y | head -n "$1"; }
# The folder's listing (not a lookup of the name) holds NAME.
listed() (
  shopt -s nullglob dotglob
  for f in "$1"/*; do [ "${f##*/}" = "$2" ] && return 0; done
  return 1
)
G=G
SYNTAX="The filename, directory name, or volume label syntax is incorrect."

# Names of the corpus that a Windows share can hold, and whose proposals it can.
corpus_names() { LC_ALL=C grep -v '[^ -~]' "${TAGNIX_CORPUS:-$root/../shared/corpus/names.txt}"; }

# The corpus renamed as in a folder of the local disk, then taken back.
check_corpus() {
  local d=$1 ref=$work/ref
  rm -rf "$ref" && mkdir -p "$ref"
  corpus_names | LC_ALL=C grep -v "[\"*:<>?\\|/$(field "$s" 4 | tr -d -)]" | grep -v '[. ]$' | awk 'length($0) < 200' | head -n 150 >"$work/names"
  for at in "$d" "$ref"; do
    local i=0
    while IFS= read -r n; do
      i=$((i + 1))
      [ -e "$at/$n" ] || printf '%s' "$i" >"$at/$n"
    done <"$work/names"
  done
  local before
  before=$(state "$d")
  for at in "$d" "$ref"; do (cd "$at" && yeses 400 | "$tagnix" "*" >"$work/${at##*/}.log" 2>&1); done
  [ "$(contents "$d")" = "$(contents "$ref")" ] || { echo "contents differ"; return 1; }
  [ "$(state "$d")" = "$(state "$ref")" ] || {
    echo "$(comm -23 <(state "$ref") <(state "$d") | wc -l) of $(state "$ref" | wc -l) names not as on a local disk, as:"
    diff <(state "$ref") <(state "$d") | head -4
    return 1
  }
  (cd "$d" && yeses 400 | "$undo" "$work/${d##*/}.log" >"$work/undo.out" 2>&1) || true
  [ "$(state "$d")" = "$before" ] || {
    echo "not taken back:" && diff <(echo "$before") <(state "$d") | head -5
    echo "what the run and the undo said:"
    grep -h -o -i -e 'left alone.*' -e '[^:]*error.*' -e '[^:]*denied.*' -e 'could not.*' "$work/${d##*/}.log" "$work/undo.out" |
      sort | uniq -c | head -4
    return 1
  }
}

check_collision() {
  local d=$1 said
  printf A >"$d/[$G] a [x264].mkv" && printf T >"$d/a [$G].mkv"
  said=$(cd "$d" && echo y | "$tagnix" "[$G] a [x264].mkv" 2>&1 >/dev/null)
  [ "$said" = "A duplicate file name exists, or the file cannot be found." ] || { echo "said: $said"; return 1; }
  [ "$(state "$d")" = "$(printf '[%s] a [x264].mkv\tA\na [%s].mkv\tT' $G $G)" ]
}

# A 256-byte proposal is refused before the server sees it, and the mount
# goes on answering: the next rename there works at once.
check_long_name() {
  local d=$1 name said
  name="[$G]$(printf 'a%.0s' $(seq 252))"
  printf L >"$d/$name"
  said=$(cd "$d" && echo y | "$tagnix" "$name" 2>&1 >/dev/null)
  [ "$said" = "The filename or extension is too long." ] || { echo "said: $said"; return 1; }
  printf B >"$d/[$G] b [x264].mkv" || { echo "the mount no longer answers"; return 1; }
  said=$(cd "$d" && echo y | "$tagnix" "[$G] b [x264].mkv" 2>&1 >/dev/null)
  [ -z "$said" ] || { echo "the next rename said: $said"; return 1; }
  [ "$(state "$d")" = "$(printf '%s\tL\nb [%s].mkv\tB' "$name" $G)" ] || { state "$d" | cut -c1-40; return 1; }
}

# A proposal that ends in a blank or a dot: the file stays where a listing
# finds it, under its new name, or under its old one with the syntax message.
check_blank_dot() {
  local d=$1 f new said n=0
  for f in "a. [x264]" "b.[x264]"; do
    n=$((n + 1))
    printf '%s' "$n" >"$d/$f"
    listed "$d" "$f" || { echo "'$f' is not listed even before the run"; return 1; }
    said=$(cd "$d" && echo y | "$tagnix" "$f" 2>&1 >"$work/out")
    new=$(sed -n 's/.* -> //p' "$work/out")
    case $new in *" " | *.) ;; *) echo "'$f' proposed '$new'"; return 1 ;; esac
    if [ -z "$said" ]; then
      listed "$d" "$new" || { echo "'$f' renamed to '$new', which is not listed: $(cd "$d" && shopt -s nullglob dotglob && printf '%s/' *)"; return 1; }
    else
      [ "$said" = "$SYNTAX" ] || { echo "'$f': $said"; return 1; }
      listed "$d" "$f" || { echo "'$f' refused, but no longer listed"; return 1; }
    fi
  done
  [ "$(contents "$d")" = "$(printf '1\n2')" ] || { echo "contents: $(contents "$d" | tr '\n' ' ')"; return 1; }
}

# A name typed in other letter case is not located; a rename of the letter
# case alone (the undo of one) works.
check_other_case() {
  local d=$1 out
  printf S >"$d/Show [x264].mkv"
  out=$(cd "$d" && echo y | "$tagnix" "SHOW [X264].MKV" 2>/dev/null)
  [[ $out == "Could not locate file with:"* ]] || { echo "out: $out"; return 1; }
  [ "$(state "$d")" = "$(printf 'Show [x264].mkv\tS')" ] || { echo "after the lookup: $(state "$d")"; return 1; }
  printf '\nShow [x264].mkv -> show [X264].MKV\nrename (y, default = n):  ren "Show [x264].mkv" "show [X264].MKV"\n' >"$work/case.log"
  mv "$d/Show [x264].mkv" "$d/show [X264].MKV"
  out=$(cd "$d" && echo y | "$undo" "$work/case.log" 2>&1)
  [ "$(state "$d")" = "$(printf 'Show [x264].mkv\tS')" ] ||
    { echo "after the case-only rename: $(state "$d"); the undo said: $(grep -v -e '^$' -e ' -> ' <<<"$out")"; return 1; }
}

# Two runs at once over 60 contested pairs (each pair proposes one name),
# through the two clients where there are two: no file lost or doubled.
check_two_runs() {
  local d=$1 d2=$2 i before
  for i in $(seq -w 0 59); do printf "x$i" >"$d/p$i [x264].mkv" && printf "a$i" >"$d/p$i [AAC].mkv"; done
  before=$(contents "$d")
  [ "$(contents "$d2")" = "$before" ] || { echo "the second client does not see the files"; return 1; }
  (cd "$d" && yeses 100 | "$tagnix" "*x264].mkv" >"$work/a.out" 2>&1) &
  (cd "$d2" && yeses 100 | "$tagnix" "*AAC].mkv" >"$work/b.out" 2>&1) &
  wait
  local now
  now=$(contents "$d")
  [ "$now" = "$before" ] || {
    echo "$(comm -23 <(echo "$before") <(echo "$now") | wc -l) of 120 files lost, $(comm -13 <(echo "$before") <(echo "$now") | wc -l) more"
    return 1
  }
  [ "$(cd "$d" && shopt -s nullglob && set -- p[0-9][0-9].mkv && echo $#)" -eq 60 ] ||
    { echo "not every new name taken once:" && grep -v -e '^rename' -e '^ren ' -e '^$' -e ' -> ' "$work"/[ab].out | sort | uniq -c | head -5; return 1; }
}

checks=(corpus collision long_name blank_dot other_case two_runs)

for s in "${all[@]}"; do
  started=$(date +%s%N)
  if ! up "$s"; then
    echo "FAIL $s: could not be mounted"
    failures=$((failures + 1))
    continue
  fi
  if [ -n "${NETFS_EACH:-}" ]; then
    mkdir "$at/each"
    # shellcheck disable=SC2086 # the command's words
    $NETFS_EACH "$at/each" "$s" ${at2:+"$at2/each"} || failures=$((failures + 1))
    checks_here=()
  else
    checks_here=("${checks[@]}")
  fi
  for c in "${checks_here[@]}"; do
    d=$at/$c
    # A mount that a failed check left answering EIO for a while is waited for.
    until_ready "a folder of $s" mkdir -p "$d" || { echo "FAIL $s: $c: no folder could be made" && failures=$((failures + 1)) && continue; }
    if why=$("check_$c" "$d" "${at2:-$at}/$c" 2>&1); then
      echo "ok   $s: $c ($((($(date +%s%N) - started) / 1000000)) ms from the mount)"
    else
      echo "FAIL $s: $c: $why"
      failures=$((failures + 1))
    fi
  done
  echo "     $s ($(field "$s" 6); $(field "$s" 7)): $((($(date +%s%N) - started) / 1000000)) ms"
done

[ "$failures" -eq 0 ] || { echo "$failures checks failed" >&2; exit 1; }
