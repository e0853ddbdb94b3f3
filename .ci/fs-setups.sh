# shellcheck shell=bash
# What .ci/realfs.sh and .ci/netfs.sh share besides their checks: the table
# of setups (.ci/filesystems.txt), the scratch folder, and the starting and
# stopping of servers and mounts. Sourced by .ci/fs-checks.sh, never run.

source .ci/lib.sh
[ "$(id -u)" -eq 0 ] || fail "needs root (mounts, loop devices, servers)"
[ -w /dev/fuse ] || fail "needs /dev/fuse"

# --- the table ------------------------------------------------------------------

table() { grep -v -e '^#' -e '^$' .ci/filesystems.txt | tail -n +2; }
# setups SCRIPT: the setups that SCRIPT starts when none is named.
setups() { table | awk -F' *[|] *' -v s="$1" '$2 == s { print $1 }'; }
# field SETUP COLUMN: one cell, the column named as in the table's head.
field() {
  local column
  column=$(grep -v -e '^#' -e '^$' .ci/filesystems.txt | head -n 1 | tr '|' '\n' | sed 's/ //g' | grep -nx "$2" | cut -d: -f1)
  table | awk -F' *[|] *' -v s="$1" -v c="$column" '$1 == s { sub(/ *$/, "", $c); print $c }'
}
known() { [ -n "$(field "$1" setup)" ]; }
# quirk SETUP WORD: the setup's quirks hold WORD.
quirk() { [[ ,$(field "$1" quirks), == *,$2,* ]]; }

# --- servers and mounts ------------------------------------------------------------

make_scratch
work=$scratch
mounts=() pids=()
# Ended by a signal, the script still stops what it started.
trap 'exit 1' INT TERM HUP

# stop_all: every mount gone, every server stopped (the scripts run it at exit).
stop_all() {
  local m p i left=
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do
    m=${mounts[i]}
    mountpoint -q "$m" || continue
    fusermount -u "$m" 2>/dev/null || fusermount3 -u "$m" 2>/dev/null || umount "$m" 2>/dev/null || umount -l "$m"
  done
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null && wait "$p" 2>/dev/null; done
  # A FUSE server ends once its mount is gone: wait for any that still runs
  # with a path of the scratch folder, and stop it by its pid.
  for _ in $(seq 200); do
    # (The pattern does not match its own grep's command line.)
    left=$(grep -lsE "${work//./[.]}" /proc/[0-9]*/cmdline | cut -d/ -f3 | grep -vx "$$" || true)
    [ -z "$left" ] && break
    sleep 0.1
  done
  # shellcheck disable=SC2086 # one pid a word
  [ -n "$left" ] && { echo "still running, stopped: $left" >&2; kill $left 2>/dev/null; }
}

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
port_open() { (exec 3<>"/dev/tcp/$1/$2") 2>/dev/null; }

# start NAME CMD...: CMD in the background, kept by its pid, its output in
# $work/NAME.log.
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

# unmount AT: the mount gone, and waited for.
unmount() {
  fusermount -u "$1" 2>/dev/null || umount "$1"
  for _ in $(seq 50); do mountpoint -q "$1" || break; sleep 0.1; done
}

