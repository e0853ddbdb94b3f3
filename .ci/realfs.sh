#!/usr/bin/env bash
# tagnix end to end on the real file systems users keep videos on: loop
# images mounted by the kernel (xfs, btrfs) and by FUSE (exfat-fuse, fusefat,
# ntfs-3g, lowntfs-3g -o ignore_case, fuse2fs), and sshfs over an sshd of the
# script's own on 127.0.0.1: the realfs rows of .ci/filesystems.txt. The
# checks of .ci/fs-checks.sh run on each, then the image's checker; every
# mount, loop device and process is gone afterwards. Run as root.
#
#   .ci/realfs.sh [FS...]   (default: all; TAGNIX, TAGNIX_UNDO: the binaries,
#                            TAGNIX_CORPUS: the names; REALFS_EACH=CMD runs
#                            `CMD FOLDER FS` on each mount instead of the
#                            checks, for measurements)
set -euo pipefail
cd "$(dirname "$0")/.."
source .ci/fs-checks.sh
mapfile -t all < <(setups realfs)
[ $# -gt 0 ] && all=("$@")
made_run_sshd=

free_loops() {
  local img l
  for img in "$work"/*.img; do
    for l in $(losetup -j "$img" -O NAME -n 2>/dev/null); do losetup -d "$l"; done
  done
  [ -z "$made_run_sshd" ] || rmdir /run/sshd 2>/dev/null
}
# After the mounts are gone (at_exit runs the last added first).
at_exit free_loops
at_exit stop_all

# image FS SIZE MKFS... -- MOUNT...: an image file of SIZE made by MKFS and
# mounted by MOUNT, where IMG is the image, DEV its loop device and AT the
# mount point.
start_image() {
  local fs=$1 img=$work/$1.img dev='' word
  shift
  truncate -s "$1" "$img"
  shift
  local make=() mount=()
  while [ "$1" != -- ]; do make+=("${1/IMG/$img}") && shift; done
  shift
  "${make[@]}" >"$work/mkfs.log" 2>&1 || { cat "$work/mkfs.log" >&2; return 1; }
  for word in "$@"; do
    case $word in
    DEV) [ -n "$dev" ] || dev=$(losetup -f --show "$img") && mount+=("$dev") ;;
    IMG) mount+=("$img") ;;
    AT) mount+=("$at") ;;
    *) mount+=("$word") ;;
    esac
  done
  "${mount[@]}"
}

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
  start sshd /usr/sbin/sshd -D -f "$s/config" -E "$s/log"
  until_ready sshd port_open 127.0.0.1 "$port" || { cat "$s/log" >&2; return 1; }
}

start_sshfs() {
  [ -n "${port:-}" ] || start_sshd
  sshfs -p "$port" -o "IdentityFile=$work/ssh/user,StrictHostKeyChecking=no,UserKnownHostsFile=/dev/null" \
    -o BatchMode=yes "root@127.0.0.1:$work/sshfs-back" "$at"
}

# The image is sound after the run, where the table names a checker.
check_image() {
  local img=$work/$1.img
  case $(field "$1" fsck) in
  e2fsck) e2fsck -fn "$img" >/dev/null 2>&1 ;;
  fsck.exfat) fsck.exfat -n "$img" >/dev/null 2>&1 ;;
  # fusefat leaves the clusters of a file that a rename replaces allocated
  # (so does mv): only that is let through.
  fsck.vfat)
    fsck.vfat -n "$img" >"$work/fsck" 2>&1 ||
      ! grep -v -e '^fsck.fat' -e 'Reclaimed [0-9]* unused cluster' -e '^Leaving filesystem unchanged' -e 'files, .*clusters' \
        -e '^$' "$work/fsck"
    ;;
  *) true ;;
  esac
}

checks=(corpus collision other_case long_name two_runs undo kills lock_note)

for fs in "${all[@]}"; do
  at=$work/mnt-$fs
  started=$(date +%s%N)
  if ! known "$fs" || [ "$(field "$fs" script)" != realfs ]; then
    echo "FAIL $fs: no such file system of realfs.sh"
    failures=$((failures + 1))
    continue
  fi
  mkdir -p "$at"
  read -ra how <<<"$(field "$fs" start)"
  if ! "start_${how[0]%:}" "$fs" "${how[@]:1}"; then
    echo "FAIL $fs: could not be mounted"
    failures=$((failures + 1))
    continue
  fi
  mounts+=("$at")
  run_checks "$fs" "$at" "" "${REALFS_EACH:-}" "${checks[@]}"
  unmount "$at"
  if check_image "$fs"; then echo "ok   $fs: the image is sound"; else
    echo "FAIL $fs: the image checker found faults"
    failures=$((failures + 1))
  fi
  echo "     $fs ($(field "$fs" way); $(field "$fs" guarantee)): $((($(date +%s%N) - started) / 1000000)) ms"
done

[ "$failures" -eq 0 ] || { echo "$failures checks failed" >&2; exit 1; }
