#!/bin/sh
# Round trip of every .tex document of a folder (and its subfolders) as the
# editor makes it: opened through the document's import, saved through the
# latex filter, the saved file opened and saved again. One line per
# document says what held (every word of the body kept, the same
# paragraphs, the same bytes on the second write); the exit status is not
# zero when any document fails.
#
#   tools/roundtrip.sh FOLDER [--keep OUTFOLDER]
#
# The driver is build/bin/docroundtrip, which opens and saves through the
# editor's own document class and services (LW_BUILD_DIR names another build
# folder); build it with: cmake --build build --target docroundtrip
set -eu
if [ $# -lt 1 ] || [ ! -d "$1" ]; then
    echo "usage: $0 FOLDER [--keep OUTFOLDER]" >&2
    exit 2
fi
folder=$1
shift
here=$(cd "$(dirname "$0")/.." && pwd)
build=${LW_BUILD_DIR:-$here/build}
driver=$build/bin/docroundtrip
if [ ! -x "$driver" ]; then
    echo "$0: $driver not found; build the target docroundtrip first" >&2
    exit 2
fi
# File names may hold blanks: hand them over through find -exec.
list=$(mktemp)
trap 'rm -f "$list"' EXIT
find "$folder" -type f -name '*.tex' | LC_ALL=C sort > "$list"
if [ ! -s "$list" ]; then
    echo "$0: no .tex documents in $folder" >&2
    exit 2
fi
set +e
tr '\n' '\0' < "$list" | xargs -0 "$driver" "$@"
status=$?
set -e
# xargs answers 123 when the driver failed for any document.
[ $status -eq 0 ] && exit 0
exit 1
