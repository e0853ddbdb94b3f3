#!/usr/bin/env bash
# Installs those of the named Debian packages that are not installed yet
# (apt-get, so as root); with all of them there, it does nothing.
#
#   .ci/apt-install.sh PACKAGE...
set -euo pipefail
missing=()
for p in "$@"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}"
fi
