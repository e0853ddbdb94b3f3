#!/usr/bin/env bash
# Runs `wine "$@"` with a console: a pseudo-terminal is its standard error,
# while standard input and output stay those of the caller, so that they can
# be scripted and compared; with TAGNIX_CONSOLE_OUTPUT=1 standard output is
# the console too. What the console shows goes to our standard error.
set -u
exec 3<&0 4>&1
printf -v run '%q ' "${TAGNIX_WINE:-wine}" "$@"
if [ "${TAGNIX_CONSOLE_OUTPUT:-}" = 1 ]; then
  exec script -qefc "$run <&3 3<&- 4>&-" /dev/null </dev/null >&2
fi
exec script -qefc "$run <&3 >&4 3<&- 4>&-" /dev/null </dev/null >&2
