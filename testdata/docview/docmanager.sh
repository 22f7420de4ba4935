#!/bin/sh
# A stand-in for the document manager in tests: "... /o TARGET /w FILE"
# wraps FILE by copying it into TARGET; every argument is logged beside
# the target as TARGET.args, one a line.
target=""
for argument in "$@"; do last="$argument"; done
prev=""
for argument in "$@"; do
    [ "$prev" = "/o" ] && target="$argument"
    prev="$argument"
done
[ -n "$target" ] || exit 2
printf '%s\n' "$@" > "$target.args"
cp "$last" "$target"
