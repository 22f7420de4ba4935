#!/bin/sh
# Makes the converter's start-up snapshot, mlbridge.blob, beside mlbridge.js
# in FOLDER, from the MathJax package installed there (npm ci), with the
# Node.js on PATH: a converter started from it skips loading and setting up
# MathJax. Run by every build; it does nothing while the snapshot is newer
# than the script, the installed package list and Node itself.
#
#   make-snapshot.sh FOLDER
#
# Without the package, or with a Node.js that cannot make snapshots, there
# is no snapshot and the converter starts the plain way: the build goes on.
set -u
folder=$(cd "$1" && pwd) || exit 0
script=$folder/mlbridge.js
installed=$folder/node_modules/.package-lock.json
blob=$folder/mlbridge.blob
if [ ! -f "$installed" ] || ! node=$(command -v node); then
    rm -f "$blob"
    exit 0
fi
node=$(readlink -f "$node")
if [ -f "$blob" ] && [ "$blob" -nt "$script" ] && [ "$blob" -nt "$installed" ] && [ "$blob" -nt "$node" ]; then
    exit 0
fi
rm -f "$blob"
# Written under another name and renamed: a snapshot cut short is never used.
part=$folder/mlbridge.blob.part
if "$node" --snapshot-blob "$part" --build-snapshot "$script" >/dev/null 2>"$folder/mlbridge-snapshot.log" &&
    [ -s "$part" ]; then
    mv -f "$part" "$blob"
    rm -f "$folder/mlbridge-snapshot.log"
else
    rm -f "$part"
    echo "note: no start-up snapshot for the MathML converter ($("$node" --version 2>/dev/null); see $folder/mlbridge-snapshot.log): it starts the plain way" >&2
fi
exit 0
