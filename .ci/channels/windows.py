#!/usr/bin/python3
"""Checks the filled winget manifests and the Scoop manifest against their
published JSON schemas and against the zip they install: folder and file
names, the three winget files agreeing, the hash equal to the zip's, every
nested file and bin in the zip, and autoupdate giving back the same URL.
Prints each fault and ends with status 1 on any.

  windows.py SCHEMAS VERSION ZIP WINGET_ROOT SCOOP_JSON
"""
import copy
import hashlib
import json
import re
import sys
import zipfile
from pathlib import Path

import jsonschema
import yaml

faults = []


def fault(text):
    faults.append(text)


def closed(schema):
    """The schema with every object closed to the keys it names: the winget
    schemas allow any key, so that a misspelt one would pass them."""
    schema = copy.deepcopy(schema)

    def close(node):
        if isinstance(node, dict):
            if "properties" in node and "additionalProperties" not in node:
                node["additionalProperties"] = False
            for value in node.values():
                close(value)
        elif isinstance(node, list):
            for value in node:
                close(value)

    close(schema)
    return schema


def validate(what, document, schema):
    validator = jsonschema.validators.validator_for(schema)(
        schema, format_checker=jsonschema.FormatChecker())
    for error in sorted(validator.iter_errors(document), key=str):
        path = "/".join(str(p) for p in error.absolute_path)
        fault(f"{what}: {path or '(top)'}: {error.message}")


def check_winget(schemas, version, zip_name, zip_hash, zip_names, root):
    ident = "tagnix.tagnix"
    folder = root / "manifests" / ident[0] / Path(*ident.split(".")) / version
    kinds = {"version": f"{ident}.yaml", "installer": f"{ident}.installer.yaml",
             "defaultLocale": f"{ident}.locale.en-US.yaml"}
    found = sorted(p.relative_to(root).as_posix() for p in root.rglob("*") if p.is_file())
    wanted = sorted((folder / name).relative_to(root).as_posix() for name in kinds.values())
    if found != wanted:
        fault(f"winget: files {found}, not {wanted}")
        return
    docs = {}
    for kind, name in kinds.items():
        path = folder / name
        text = path.read_text(encoding="utf-8")
        schema = json.loads((schemas / f"manifest.{kind}.1.28.0.json").read_text(encoding="utf-8"))
        if f"# yaml-language-server: $schema={schema['$id']}" not in text.splitlines()[0]:
            fault(f"winget {name}: its first line does not name the schema {schema['$id']}")
        doc = yaml.safe_load(text)
        validate(f"winget {name}", doc, closed(schema))
        if doc.get("ManifestType") != kind:
            fault(f"winget {name}: ManifestType {doc.get('ManifestType')}, not {kind}")
        docs[kind] = doc
    for key, value in (("PackageIdentifier", ident), ("PackageVersion", version),
                       ("ManifestVersion", "1.28.0")):
        for kind, doc in docs.items():
            if doc.get(key) != value:
                fault(f"winget {kinds[kind]}: {key} {doc.get(key)!r}, not {value!r}")
    locale = docs["version"].get("DefaultLocale")
    if docs["defaultLocale"].get("PackageLocale") != locale or kinds["defaultLocale"] != f"{ident}.locale.{locale}.yaml":
        fault(f"winget: the default locale {locale} is not the locale file's")
    installer = docs["installer"]
    if installer.get("InstallerType") != "zip" or installer.get("NestedInstallerType") != "portable":
        fault("winget: the installer is not a zip of portable programs")
    nested = installer.get("NestedInstallerFiles", [])
    aliases = sorted(entry.get("PortableCommandAlias", "") for entry in nested)
    if aliases != ["tagnix", "tagnix-undo"]:
        fault(f"winget: the command aliases are {aliases}")
    for entry in nested:
        path = entry.get("RelativeFilePath", "").replace("\\", "/")
        if path not in zip_names:
            fault(f"winget: the nested file {path} is not in {zip_name}")
        elif Path(path).stem != entry.get("PortableCommandAlias"):
            fault(f"winget: {path} is aliased {entry.get('PortableCommandAlias')}")
    for entry in installer.get("Installers", []):
        url = entry.get("InstallerUrl", "")
        if not url.endswith("/" + zip_name):
            fault(f"winget: the InstallerUrl {url} does not end in /{zip_name}")
        if str(entry.get("InstallerSha256", "")).lower() != zip_hash:
            fault(f"winget: the InstallerSha256 is not the hash of {zip_name}")


def check_scoop(schemas, version, zip_name, zip_hash, zip_names, path):
    doc = json.loads(path.read_text(encoding="utf-8"))
    validate("scoop", doc, json.loads((schemas / "schema.json").read_text(encoding="utf-8")))
    if doc.get("version") != version:
        fault(f"scoop: version {doc.get('version')!r}, not {version!r}")
    arch = doc.get("architecture", {}).get("64bit", {})
    url, extract = arch.get("url", ""), arch.get("extract_dir", "")
    if not url.endswith("/" + zip_name):
        fault(f"scoop: the url {url} does not end in /{zip_name}")
    if arch.get("hash") != zip_hash:
        fault(f"scoop: the hash is not the hash of {zip_name}")
    for program in doc.get("bin", []) or ["(no bin)"]:
        if f"{extract}/{program}" not in zip_names:
            fault(f"scoop: the bin {extract}/{program} is not in {zip_name}")
    if "checkver" not in doc:
        fault("scoop: no checkver")
    update = doc.get("autoupdate", {}).get("architecture", {}).get("64bit", {})
    for key, value in (("url", url), ("extract_dir", extract)):
        if update.get(key, "").replace("$version", version) != value:
            fault(f"scoop: autoupdate's {key} {update.get(key)!r} does not give back {value!r}")
    if update.get("hash", {}).get("url") != "$url.sha256":
        fault("scoop: autoupdate's hash is not read from $url.sha256")


def main():
    schemas, version, zip_path, winget, scoop = sys.argv[1:]
    schemas, zip_path = Path(schemas), Path(zip_path)
    zip_hash = hashlib.sha256(zip_path.read_bytes()).hexdigest()
    with zipfile.ZipFile(zip_path) as archive:
        zip_names = set(archive.namelist())
    if not re.fullmatch(r"[0-9]+(\.[0-9]+)*", version):
        fault(f"no version: {version!r}")
    check_winget(schemas / "winget", version, zip_path.name, zip_hash, zip_names, Path(winget))
    check_scoop(schemas / "scoop", version, zip_path.name, zip_hash, zip_names, Path(scoop))
    for text in faults:
        print(f"windows.py: {text}", file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
