#!/bin/sh
# Checks that programs start without the libraries only some of their
# commands use: libcurl (URL fetches), poppler (PDF pictures) and Magick++
# (the general picture library) are loaded through modules of their own the
# first time they are needed, and each of them brings a crowd of libraries
# whose loading and binding would cost every start (a command-line export
# of one page pays it several times over its own work).
#
#   tools/startup-libraries-check.sh PROGRAM...
#
# Prints the number of libraries each program loads at its start and each
# library it should not; exits 1 when there is one.
set -eu
[ $# -gt 0 ] || { echo "usage: $0 PROGRAM..." >&2; exit 2; }
status=0
for program in "$@"; do
    # The dynamic loader's own listing of what the program needs at start.
    loaded=$(LD_TRACE_LOADED_OBJECTS=1 "$program" </dev/null) || { echo "$program: cannot list its libraries" >&2; exit 2; }
    echo "$(basename "$program"): $(echo "$loaded" | grep -c .) libraries at start"
    unwanted=$(echo "$loaded" | awk '{ print $1 }' | grep -E '^lib(curl|poppler|Magick)' || true)
    if [ -n "$unwanted" ]; then
        echo "$(basename "$program") loads at its start what a module should load when used:"
        echo "$unwanted" | sed 's/^/  /'
        status=1
    fi
done
exit $status
