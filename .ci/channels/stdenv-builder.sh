#!/usr/bin/env bash
# The builder of the stand-in's stdenv.mkDerivation, run by nix-build: the
# phases of a CMake package in nixpkgs, with the machine's tools.
# shellcheck disable=SC2154 # nix-build sets src, out, cmakeFlags and the phases
set -euo pipefail
runHook() { :; }
tar -xzf "$src"
cd tagnix-*/
# shellcheck disable=SC2086 # the flags come space-separated, as in nixpkgs
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$out" $cmakeFlags
cmake --build build -j"${NIX_BUILD_CORES:-4}"
cmake --install build
if [ -n "${doInstallCheck:-}" ]; then
  eval "$installCheckPhase"
fi
