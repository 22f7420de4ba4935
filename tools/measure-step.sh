#!/bin/sh
# Runs one compile or link of a build (the compiler and linker launcher of
# tools/measure-build.sh) and appends its processor time, wall time and
# output to $LW_MEASURE_LOG: "user system elapsed output", in seconds.
out=-
prev=
for arg; do
    [ "$prev" = -o ] && out=$arg
    prev=$arg
done
exec /usr/bin/time -a -o "$LW_MEASURE_LOG" -f "%U %S %e $out" "$@"
