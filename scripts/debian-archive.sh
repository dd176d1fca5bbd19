#!/usr/bin/env bash
# Prints the URI and keyring of this machine's own package source for Debian's main archive of one
# release: the first entry of type deb (one-line or deb822 form) whose suites hold the release's
# name and whose components hold main. Scripts take the archive from here, so none names a server
# and each works with whatever mirror the machine is set up for. Fails when no entry matches.
# usage: debian-archive.sh CODENAME
set -euo pipefail
python3 - "$1" <<'PY'
import glob, os, re, sys
codename = sys.argv[1]
found = []
def take(types, uris, suites, comps, keyring):
    if "deb" in types and codename in suites and "main" in comps:
        for u in uris:
            found.append((u, keyring))
etc = os.environ.get("ZFX_APT_ETC", "/etc/apt")
for path in [etc + "/sources.list"] + sorted(glob.glob(etc + "/sources.list.d/*.list")):
    try:
        lines = open(path).read().splitlines()
    except OSError:
        continue
    for line in lines:
        line = line.split("#", 1)[0].strip()
        m = re.match(r"^(deb)\s+(?:\[([^\]]*)\]\s+)?(\S+)\s+(\S+)\s+(.*)$", line)
        if not m:
            continue
        opts = dict(o.split("=", 1) for o in (m.group(2) or "").split() if "=" in o)
        take([m.group(1)], [m.group(3)], [m.group(4)], m.group(5).split(), opts.get("signed-by", ""))
for path in sorted(glob.glob(etc + "/sources.list.d/*.sources")):
    try:
        text = open(path).read()
    except OSError:
        continue
    for stanza in re.split(r"\n\s*\n", text):
        fields = {}
        for line in stanza.splitlines():
            if line.startswith("#") or ":" not in line or line[0].isspace():
                continue
            k, v = line.split(":", 1)
            fields[k.strip().lower()] = v.split()
        if fields.get("enabled", ["yes"])[0].lower() == "no":
            continue
        take(fields.get("types", []), fields.get("uris", []), fields.get("suites", []),
             fields.get("components", []), " ".join(fields.get("signed-by", [])))
if not found:
    sys.exit(1)
uri, keyring = found[0]
print(uri.rstrip("/"), keyring or "/usr/share/keyrings/debian-archive-keyring.gpg")
PY
