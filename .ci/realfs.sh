#!/usr/bin/env bash
# tagnix end to end on the real file systems users keep videos on: loop
# images mounted by the kernel (xfs, btrfs) and by FUSE (exfat-fuse, fusefat,
# ntfs-3g, lowntfs-3g -o ignore_case, fuse2fs), and sshfs over an sshd of the
# script's own on 127.0.0.1. One table of checks runs on each; every mount,
# loop device and process is gone afterwards. Run as root.
#
#   .ci/realfs.sh [FS...]   (default: all; TAGNIX, TAGNIX_UNDO: the binaries,
#                            TAGNIX_CORPUS: the names; REALFS_EACH=CMD runs
#                            `CMD FOLDER FS` on each mount instead of the
#                            checks, for measurements)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
tagnix=$(realpath "${TAGNIX:-build/dev/tagnix}")
undo=$(realpath "${TAGNIX_UNDO:-build/dev/tagnix-undo}")
all=(exfat fusefat ntfs-3g lowntfs-3g fuse2fs xfs btrfs sshfs)
[ $# -gt 0 ] && all=("$@")
[ "$(id -u)" -eq 0 ] || { echo "realfs.sh needs root (loop devices, mounts)" >&2; exit 1; }
[ -w /dev/fuse ] || { echo "realfs.sh needs /dev/fuse" >&2; exit 1; }

work=$(mktemp -d /tmp/tagnix-realfs.XXXXXX)
mounts=() pids=() made_run_sshd=
failures=0

cleanup() {
  set +e
  local m l p i
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do
    m=${mounts[i]}
    mountpoint -q "$m" || continue
    fusermount -u "$m" 2>/dev/null || umount "$m" 2>/dev/null || umount -l "$m"
  done
  for img in "$work"/*.img; do
    for l in $(losetup -j "$img" -O NAME -n 2>/dev/null); do losetup -d "$l"; done
  done
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null && wait "$p" 2>/dev/null; done
  # A FUSE server ends once its mount is gone: wait for any that still runs
  # with a path of this script's own, and stop it by its pid.
  for _ in $(seq 200); do
    # (The pattern does not match its own grep's command line.)
    left=$(grep -lsE "${work//./[.]}" /proc/[0-9]*/cmdline | cut -d/ -f3 | grep -vx "$$" || true)
    [ -z "$left" ] && break
    sleep 0.1
  done
  [ -n "$left" ] && { echo "still running, stopped: $left" >&2; kill $left 2>/dev/null; }
  [ -n "$made_run_sshd" ] && rmdir /run/sshd 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# --- the file systems --------------------------------------------------------

image() { truncate -s "$2" "$work/$1.img" && echo "$work/$1.img"; }
loop() { losetup -f --show "$1"; }

start_sshd() {
  local s=$work/ssh
  mkdir -p "$s" "$work/sshfs-back"
  [ -d /run/sshd ] || { mkdir -p /run/sshd && made_run_sshd=1; }
  ssh-keygen -q -t ed25519 -N '' -f "$s/host"
  ssh-keygen -q -t ed25519 -N '' -f "$s/user"
  cp "$s/user.pub" "$s/authorized"
  port=$((20000 + RANDOM % 20000))
  cat >"$s/config" <<EOF
Port $port
ListenAddress 127.0.0.1
HostKey $s/host
AuthorizedKeysFile $s/authorized
PidFile none
StrictModes no
UsePAM no
PermitRootLogin prohibit-password
PasswordAuthentication no
Subsystem sftp /usr/lib/openssh/sftp-server
EOF
  /usr/sbin/sshd -D -f "$s/config" -E "$s/log" &
  pids+=($!)
  for _ in $(seq 50); do
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && return
    sleep 0.1
  done
  echo "sshd did not start: $(cat "$s/log")" >&2
  return 1
}

# mount_fs NAME MOUNTPOINT: makes and mounts the file system.
mount_fs() {
  local fs=$1 at=$2 img
  mkdir -p "$at"
  case $fs in
  exfat) img=$(image "$fs" 64M) && mkfs.exfat "$img" >/dev/null && mount.exfat-fuse "$(loop "$img")" "$at" ;;
  fusefat) img=$(image "$fs" 64M) && mkfs.vfat "$img" >/dev/null && fusefat -o rw+ "$img" "$at" ;;
  ntfs-3g) img=$(image "$fs" 64M) && mkntfs -F -Q "$img" >/dev/null 2>&1 && ntfs-3g "$(loop "$img")" "$at" ;;
  lowntfs-3g)
    img=$(image "$fs" 64M) && mkntfs -F -Q "$img" >/dev/null 2>&1 &&
      lowntfs-3g -o ignore_case "$(loop "$img")" "$at"
    ;;
  fuse2fs) img=$(image "$fs" 64M) && mke2fs -q -F -t ext4 "$img" && fuse2fs "$img" "$at" ;;
  xfs) img=$(image "$fs" 320M) && mkfs.xfs -q "$img" && mount "$(loop "$img")" "$at" ;;
  btrfs) img=$(image "$fs" 160M) && mkfs.btrfs -q "$img" >/dev/null && mount "$(loop "$img")" "$at" ;;
  sshfs)
    [ -n "${port:-}" ] || start_sshd
    sshfs -p "$port" -o "IdentityFile=$work/ssh/user,StrictHostKeyChecking=no,UserKnownHostsFile=/dev/null" \
      -o BatchMode=yes "root@127.0.0.1:$work/sshfs-back" "$at"
    ;;
  *) echo "no such file system: $fs" >&2 && return 1 ;;
  esac
  mounts+=("$at")
}

# The image is sound after the run, where a checker is at hand.
check_image() {
  local img=$work/$1.img
  case $1 in
  fuse2fs) e2fsck -fn "$img" >/dev/null 2>&1 ;;
  # fusefat leaves the clusters of a file that a rename replaces allocated
  # (so does mv): only that is let through.
  fusefat)
    fsck.vfat -n "$img" >"$work/fsck" 2>&1 ||
      ! grep -v -e '^fsck.fat' -e 'Reclaimed [0-9]* unused cluster' -e '^Leaving filesystem unchanged' -e 'files, .*clusters' \
        -e '^$' "$work/fsck"
    ;;
  exfat) fsck.exfat -n "$img" >/dev/null 2>&1 ;;
  *) true ;;
  esac
}

# --- the checks, each in a fresh folder $d of the mount ------------------------

# Every entry with its content, one per line, sorted; the listing files left
# out. So is .fuse_hiddenNNN: the FUSE library's name for a file removed or
# replaced while still open (a listing that another run was reading), until
# the last close reaches the file system, once seconds after both runs ended.
state() {
  (cd "$1" && for f in * .[!.]*; do
    [ -e "$f" ] || continue
    case $f in tagnix.tmp | tagnix2.tmp | .fuse_hidden*) continue ;; esac
    printf '%s\t%s\n' "$f" "$(cat -- "$f")"
  done | LC_ALL=C sort)
}
contents() { state "$1" | cut -f2 | LC_ALL=C sort; }
yeses() { yes y | head -n "$1"; }
# lowntfs-3g -o ignore_case lists every name in lower case, and tagnix finds a
# file by its listed name only: there the names of the checks are in lower case.
spell() { if [ "$fs" = lowntfs-3g ]; then tr 'A-Z' 'a-z'; else cat; fi; }
G=G

# Names of the corpus that every one of these file systems can hold.
corpus_names() { LC_ALL=C grep -v '[^ -~]' "${TAGNIX_CORPUS:-$root/../shared/corpus/names.txt}"; }

check_corpus() {
  local d=$1 ref=$work/ref
  rm -rf "$ref" && mkdir -p "$ref"
  corpus_names | spell | LC_ALL=C grep -v '["*:<>?\\|/]' | grep -v '[. ]$' | awk 'length($0) < 200' | head -n 150 >"$work/names"
  for at in "$d" "$ref"; do
    local i=0
    while IFS= read -r n; do
      i=$((i + 1))
      [ -e "$at/$n" ] || printf '%s' "$i" >"$at/$n"
    done <"$work/names"
    (cd "$at" && yeses 400 | "$tagnix" "*" >/dev/null 2>&1)
  done
  [ "$(contents "$d")" = "$(contents "$ref")" ] || { echo "contents differ"; return 1; }
  # Where the file system ignores case, two new names may differ in case only.
  [ "$(state "$d" | tr 'A-Z' 'a-z')" = "$(state "$ref" | tr 'A-Z' 'a-z')" ] ||
    { diff <(state "$ref") <(state "$d") | head -5; return 1; }
}

check_collision() {
  local d=$1
  printf A >"$d/[$G] a [x264].mkv" && printf T >"$d/a [$G].mkv"
  local said
  said=$(cd "$d" && echo y | "$tagnix" "[$G] a [x264].mkv" 2>&1 >/dev/null)
  [ "$said" = "A duplicate file name exists, or the file cannot be found." ] || { echo "said: $said"; return 1; }
  [ "$(state "$d")" = "$(printf '[%s] a [x264].mkv\tA\na [%s].mkv\tT' $G $G)" ]
}

check_other_case() {
  local d=$1 out
  local name
  name=$(echo "Show [x264].mkv" | spell)
  printf S >"$d/$name"
  out=$(cd "$d" && echo y | "$tagnix" "SHOW [X264].MKV" 2>/dev/null)
  [[ $out == "Could not locate file with:"* ]] || { echo "out: $out"; return 1; }
  [ "$(state "$d")" = "$(printf '%s\tS' "$name")" ]
}

check_long_name() {
  local d=$1 name said
  name="[$G]$(printf 'a%.0s' $(seq 252))"
  printf L >"$d/$name"
  said=$(cd "$d" && echo y | "$tagnix" "$name" 2>&1 >/dev/null)
  [ "$said" = "The filename or extension is too long." ] || { echo "said: $said"; return 1; }
  [ "$(state "$d")" = "$(printf '%s\tL' "$name")" ]
}

check_two_runs() {
  local d=$1 i
  for i in $(seq 60); do printf "x$i" >"$d/p$i [x264].mkv" && printf "a$i" >"$d/p$i [AAC].mkv"; done
  local before
  before=$(contents "$d")
  (cd "$d" && yeses 100 | "$tagnix" "*x264].mkv" >"$work/a.out" 2>&1) &
  (cd "$d" && yeses 100 | "$tagnix" "*AAC].mkv" >"$work/b.out" 2>&1) &
  wait
  [ "$(contents "$d")" = "$before" ] ||
    { echo "files lost or doubled:" && diff <(echo "$before") <(contents "$d") | head -5 && ls -A "$d" | grep -v '^p[0-9]'; return 1; }
  [ "$(ls "$d" | grep -c '^p[0-9]*\.mkv$')" -eq 60 ] ||
    { echo "not every new name taken once:" && grep -v -e '^rename' -e '^ren ' -e '^$' -e ' -> ' "$work"/[ab].out | sort | uniq -c | head -5; return 1; }
}

check_undo() {
  local d=$1 i
  for i in $(seq 20); do printf "$i" >"$d/[$G] $i [x264].mkv"; done
  local before
  before=$(state "$d")
  (cd "$d" && yeses 40 | "$tagnix" "*.mkv" >"$work/log" 2>&1)
  [ "$(ls "$d" | grep -c "^[0-9]* \\[$G\\]\\.mkv$")" -eq 20 ] || { echo "not renamed"; return 1; }
  (cd "$d" && yeses 40 | "$undo" "$work/log" >/dev/null 2>&1)
  [ "$(state "$d")" = "$before" ] || { echo "not taken back"; return 1; }
}

check_kills() {
  local d=$1 i k pid
  for i in $(seq 40); do printf "$i" >"$d/[$G] $i [x264].mkv"; done
  local before
  before=$(contents "$d")
  yeses 100 >"$work/yes"
  for k in $(seq 8); do
    (cd "$d" && exec "$tagnix" "*.mkv" <"$work/yes" >/dev/null 2>&1) &
    pid=$!
    sleep "0.0$((RANDOM % 40 + 5))"
    kill -s "$(shuf -n1 -e TERM INT HUP)" "$pid" 2>/dev/null || true
    wait "$pid" || true
    [ "$(contents "$d")" = "$before" ] || { echo "after kill $k: files lost or doubled"; return 1; }
    ! ls -A "$d" | grep -q '^\.tagnix' || { echo "after kill $k: a name of its own left"; return 1; }
    # Every file back to a name the next round renames.
    (cd "$d" && for f in *" [$G].mkv"; do [ ! -e "$f" ] || mv -n "$f" "[$G] ${f% \[$G\].mkv} [x264].mkv"; done)
  done
}

checks=(corpus collision other_case long_name two_runs undo kills)

for fs in "${all[@]}"; do
  at=$work/mnt-$fs
  started=$(date +%s%N)
  if ! mount_fs "$fs" "$at"; then
    echo "FAIL $fs: could not be mounted"
    failures=$((failures + 1))
    continue
  fi
  G=$(echo G | spell)
  if [ -n "${REALFS_EACH:-}" ]; then
    mkdir "$at/each" && $REALFS_EACH "$at/each" "$fs" || failures=$((failures + 1))
    checks_here=()
  else
    checks_here=("${checks[@]}")
  fi
  for c in "${checks_here[@]}"; do
    d=$at/$c
    mkdir "$d"
    # fusefat extends a folder onto a cluster that a file holds, which then
    # reads back the folder's bytes (mv -n shows it too): its folders are
    # grown before the checks' files are made.
    room=$(case $c in corpus) echo 60 ;; two_runs) echo 30 ;; kills) echo 15 ;; undo) echo 10 ;; *) echo 0 ;; esac)
    if [ "$fs" = fusefat ] && [ "$room" -gt 0 ]; then
      long=$(printf 'r%.0s' $(seq 250))
      (cd "$d" && for i in $(seq "$room"); do : >"$long$i"; done && rm -f r*)
    fi
    if why=$("check_$c" "$d" 2>&1); then
      echo "ok   $fs: $c ($((($(date +%s%N) - started) / 1000000)) ms from the mount)"
    else
      echo "FAIL $fs: $c: $why"
      failures=$((failures + 1))
    fi
  done
  fusermount -u "$at" 2>/dev/null || umount "$at"
  for _ in $(seq 50); do mountpoint -q "$at" || break; sleep 0.1; done
  if check_image "$fs"; then echo "ok   $fs: the image is sound"; else
    echo "FAIL $fs: the image checker found faults"
    failures=$((failures + 1))
  fi
  echo "     $fs: $((($(date +%s%N) - started) / 1000000)) ms"
done

[ "$failures" -eq 0 ] || { echo "$failures checks failed" >&2; exit 1; }
