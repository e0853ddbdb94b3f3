#!/usr/bin/env bash
# tagnix end to end where video libraries sit on other machines: a Samba share
# reached through two smbnetfs clients, rclone mounts of a WebDAV server,
# mergerfs pools and bindfs: the netfs rows of .ci/filesystems.txt. Every
# server runs here on a loopback address, with configuration and state of the
# script's own. The checks of .ci/fs-checks.sh run on each setup; every mount
# and process is gone afterwards. Run as root.
#
#   .ci/netfs.sh [SETUP...]  (default: all; TAGNIX, TAGNIX_UNDO: the binaries,
#                             TAGNIX_CORPUS: the names; NETFS_EACH=CMD runs
#                             `CMD FOLDER SETUP [FOLDER2]` on each setup instead
#                             of the checks, FOLDER2 being the same folder
#                             through the second client where there is one)
set -euo pipefail
cd "$(dirname "$0")/.."
source .ci/fs-checks.sh
mapfile -t all < <(setups netfs)
[ $# -gt 0 ] && all=("$@")
at_exit stop_all

# smbnetfs reaches a server on port 445 only, and smbd listens only on an
# address that an interface holds.
addr=127.0.0.1
pw=tagnix-$RANDOM$RANDOM

start_smbd() {
  local s=$work/smb
  if port_open "$addr" 445; then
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
  until_ready smbd port_open "$addr" 445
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
  until_ready "rclone serve webdav" port_open 127.0.0.1 "$port"
  printf '[dav]\ntype = webdav\nurl = http://127.0.0.1:%s/\nvendor = other\n' "$port" >"$work/rclone.conf"
}

# The starters of the table's start column: each mounts SETUP and sets at
# (and at2, for a second client).
start_smb() {
  { [ -d "$work/smb" ] || start_smbd; } && smbnetfs_client 1 && smbnetfs_client 2 || return 1
  at=$work/smb1/$addr/share at2=$work/smb2/$addr/share
}
start_rclone() {
  { [ -d "$work/dav" ] || start_webdav; } || return 1
  local mode=${1#rclone-}
  mount_fuse "$work/$1" "$1" rclone --config "$work/rclone.conf" mount "dav:$mode" "$work/$1" \
    --vfs-cache-mode "$mode" --cache-dir "$work/rclone-cache-$mode"
  at=$work/$1
}
# Two mounts of one pool: over two folders with mergerfs's own create policy
# (epmfs, which keeps to the branches that hold the folder), or over three
# with one that does not: rand on both mounts, or mfs on one and epmfs on the
# other.
start_mergerfs() {
  local policy1=epmfs policy2=epmfs branches=$work/$1-branch1:$work/$1-branch2
  case $1 in
  mergerfs-rand) policy1=rand policy2=rand branches+=:$work/$1-branch3 ;;
  mergerfs-mix) policy1=mfs branches+=:$work/$1-branch3 ;;
  esac
  # shellcheck disable=SC2086 # one folder a word
  mkdir -p ${branches//:/ }
  mount_fuse "$work/$1-pool1" "$1-1" mergerfs -f -o "allow_other,category.create=$policy1" "$branches" "$work/$1-pool1"
  mount_fuse "$work/$1-pool2" "$1-2" mergerfs -f -o "allow_other,category.create=$policy2" "$branches" "$work/$1-pool2"
  at=$work/$1-pool1 at2=$work/$1-pool2
}
start_bindfs() {
  mkdir -p "$work/bind-source"
  mount_fuse "$work/bind1" bindfs1 bindfs -f "$work/bind-source" "$work/bind1"
  mount_fuse "$work/bind2" bindfs2 bindfs -f "$work/bind-source" "$work/bind2"
  at=$work/bind1 at2=$work/bind2
}
start_local() { mkdir -p "$work/local" && at=$work/local; }

checks=(corpus collision long_name blank_dot other_case two_runs lock_note)
# A mergerfs mount's rename takes the new name off the branches where the
# other mount's went, and a name that the other mount removed is still known
# to the first for a while: two runs that answer one at a time keep both at
# it.
more_checks() { [[ $1 != mergerfs* ]] || echo listing_gone answered_runs; }

for s in "${all[@]}"; do
  started=$(date +%s%N)
  at2=
  if ! known "$s" || [[ $(field "$s" script) != netfs* ]]; then
    echo "FAIL $s: no such setup of netfs.sh"
    failures=$((failures + 1))
    continue
  fi
  how=$(field "$s" start)
  if ! "start_${how%%:*}" "$s"; then
    echo "FAIL $s: could not be mounted"
    failures=$((failures + 1))
    continue
  fi
  # shellcheck disable=SC2046 # one check a word
  run_checks "$s" "$at" "$at2" "${NETFS_EACH:-}" "${checks[@]}" $(more_checks "$s")
  echo "     $s ($(field "$s" way); $(field "$s" guarantee)): $((($(date +%s%N) - started) / 1000000)) ms"
done

[ "$failures" -eq 0 ] || { echo "$failures checks failed" >&2; exit 1; }
