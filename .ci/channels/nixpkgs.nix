# A stand-in for the few parts of nixpkgs that package.nix uses, so that
# nix-build runs its build and install check offline: fetchurl takes the file
# of the URL's name from SOURCES and checks its hash as nixpkgs' would;
# stdenv.mkDerivation runs the CMake build, the install and the install
# check with the machine's own tools (nix-build runs without a sandbox).
{ sources }:
let
  lib = {
    licenses.mit = { spdxId = "MIT"; };
    platforms.unix = [ "x86_64-linux" "aarch64-linux" "x86_64-darwin" "aarch64-darwin" ];
  };
  fetchurl = { url, hash }:
    builtins.path {
      path = sources + "/${baseNameOf url}";
      name = baseNameOf url;
      recursive = false;
      sha256 = hash;
    };
  mkDerivation = arg:
    let
      attrs = if builtins.isFunction arg then arg attrs else arg;
      meta = attrs.meta;
    in
    assert meta.description != "" && meta.homepage != "" && meta.mainProgram == "tagnix";
    assert meta.license == lib.licenses.mit;
    derivation {
      name = "${attrs.pname}-${attrs.version}";
      system = builtins.currentSystem;
      builder = "/bin/bash";
      args = [ ./stdenv-builder.sh ];
      PATH = "/usr/bin:/bin";
      inherit (attrs) src cmakeFlags doInstallCheck installCheckPhase;
    };
  callPackage = file: extra: import file ({ inherit lib fetchurl; stdenv = { inherit mkDerivation; }; cmake = "cmake"; } // extra);
in
{
  inherit callPackage;
}
