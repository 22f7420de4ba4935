#!/usr/bin/env bash
# Measures what CI's `./build.sh test` costs on a small machine: a clean
# clone of a commit, built and tested on two processors, and where the time
# goes (configure, build, tests, the quick sanitizer stage; the slowest
# compile units, links and tests).
#   tools/measure-build.sh [warm|cold|steps] [COMMIT] [WORKDIR]
#   tools/measure-build.sh report WORKDIR   (the breakdown of a run again)
# warm (the default): CI's command as CI meets it, ccache on with whatever
#   the machine's cache holds (CI runs on the machine of the session that
#   submitted, so the cache is that machine's); the hits and misses of the
#   run are counted.
# cold: the same with ccache off (CCACHE_DISABLE=1): every file is compiled.
# steps: cold, and every compile and link goes through tools/measure-step.sh,
#   which records its processor time: on a busy machine the wall times say
#   little, the processor times much more.
# COMMIT defaults to HEAD, WORKDIR to a new folder under /tmp (kept, so the
# logs can be read again). LW_CPUS picks the processors (default 0,1).
# The machine's packages are taken as installed (build.sh installs what is
# missing; that time is not part of the measurement). Wall times are only
# worth as much as the machine is quiet.
set -euo pipefail
mode=warm
case "${1:-}" in
  warm | cold | steps | report) mode=$1; shift ;;
esac
if [ "$mode" = report ]; then
  work=$(cd "${1:?usage: $0 report WORKDIR}" && pwd)
  mode=$(cat "$work/mode")
else
repo=$(git -C "$(dirname "$0")/.." rev-parse --show-toplevel)
commit=$(git -C "$repo" rev-parse "${1:-HEAD}")
work=${2:-$(mktemp -d /tmp/lw-measure.XXXXXX)}
cpus=${LW_CPUS:-0,1}

mkdir -p "$work"
echo "$mode" >"$work/mode"
git clone -q --no-hardlinks "$repo" "$work/src"
git -C "$work/src" checkout -q --detach "$commit"
cd "$work/src"
echo "commit $commit, $mode, processors $cpus, folder $work"

# Every line of the run with the time it was printed: the steps are told
# apart by their first lines (ninja's progress, ctest's header and summary,
# the sanitizer stage's first test).
stamp() {
  local line
  while IFS= read -r line; do
    printf '%s %s\n' "$EPOCHREALTIME" "$line"
  done
}

case $mode in
  cold) export CCACHE_DISABLE=1 ;;
  warm) export CCACHE_STATSLOG=$work/ccache-stats.log ;;
  steps)
    # The folder is configured first with the launcher in ccache's place,
    # as CI's (LW_CI): the settings that follow from it (the unity test
    # units) are fixed when the folder is first configured, and build.sh's
    # later -DLW_CI=ON would not change them.
    export CCACHE_DISABLE=1
    export LW_MEASURE_LOG=$work/steps.txt
    : >"$LW_MEASURE_LOG"
    cp "$repo/tools/measure-step.sh" "$work/measure-step.sh"
    ;;
esac
# What the measured processors did in all (every process's time, ours and
# any other's, and the time the host took them away): a wall time is only
# worth as much as these processors were ours.
cpu_ticks() {
  local list=() part
  for part in ${cpus//,/ }; do
    if [[ $part == *-* ]]; then list+=($(seq "${part%-*}" "${part#*-}")); else list+=("$part"); fi
  done
  awk -v want=" ${list[*]} " '$1 ~ /^cpu[0-9]+$/ && index(want, " " substr($1, 4) " ") {
      busy += $2 + $3 + $4 + $7 + $8; steal += $9 }
    END { print busy, steal }' /proc/stat
}
cpu_ticks >"$work/ticks.txt"
start=$EPOCHREALTIME
if [ "$mode" = steps ]; then
  taskset -c "$cpus" cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLW_CI=ON \
    -DLW_CCACHE="$work/measure-step.sh" -DCMAKE_CXX_LINKER_LAUNCHER="$work/measure-step.sh" >"$work/configure.txt" 2>&1
fi
set +e
{
  /usr/bin/time -v -o "$work/time.txt" taskset -c "$cpus" ./build.sh test 2>&1
  echo "exit status $?"
} | stamp >"$work/log.txt"
set -e
end=$EPOCHREALTIME
cpu_ticks >>"$work/ticks.txt"
echo "$start $end" >"$work/times.txt"
fi

cd "$work/src"
read -r start end <"$work/times.txt"
status=$(sed -n 's/^[0-9.]* exit status //p' "$work/log.txt")
# The report below cuts long lists with head: sort, killed by the closed
# pipe, must not end the script there.
set +o pipefail

# When each step began: the first line of ninja's progress, ctest's header,
# ctest's summary, the sanitizer stage's first test.
first() { awk -v re="$1" -v after="${2:-0}" '$1 >= after && substr($0, index($0, " ") + 1) ~ re { print $1; exit }' "$work/log.txt"; }
t_build=$(first '^\[[0-9]+/[0-9]+\] ')
t_tests=$(first '^Test project ' "${t_build:-0}")
t_san=$(first '^Total Test time' "${t_tests:-0}")
t_san_run=$(first '^(passed|FAILED): ' "${t_san:-0}")
minutes() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "" || b == "") print "     -"; else printf "%6.1f", (b - a) / 60 }'; }
cpu_user=$(sed -n 's/.*User time (seconds): //p' "$work/time.txt")
cpu_sys=$(sed -n 's/.*System time (seconds): //p' "$work/time.txt")

echo
echo "== ./build.sh test exit status $status"
echo "wall time           $(minutes "$start" "$end") min"
echo "  configure, npm    $(minutes "$start" "$t_build") min"
echo "  build             $(minutes "$t_build" "$t_tests") min"
echo "  tests (ctest)     $(minutes "$t_tests" "$t_san") min"
echo "  sanitizer build   $(minutes "$t_san" "$t_san_run") min"
echo "  sanitizer tests   $(minutes "$t_san_run" "$end") min"
printf 'processor time      %6.1f min (user %.0f s, system %.0f s)\n' \
  "$(echo "($cpu_user + $cpu_sys)/60" | bc -l)" "$cpu_user" "$cpu_sys"
if [ -f "$work/ticks.txt" ]; then
  # /proc/stat counts in clock ticks (getconf CLK_TCK a second).
  awk -v tck="$(getconf CLK_TCK)" -v ours="$(echo "$cpu_user + $cpu_sys" | bc -l)" 'NR == 1 { b = $1; s = $2 } NR == 2 {
      busy = ($1 - b) / tck; steal = ($2 - s) / tck; other = busy - ours
      printf "processors busy     %6.1f min: ours %.1f, other processes %.1f, taken by the host %.1f\n",
        busy / 60, ours / 60, (other > 0 ? other : 0) / 60, steal / 60 }' "$work/ticks.txt"
fi
if [ "$mode" = warm ] && [ -f "$work/ccache-stats.log" ]; then
  echo "ccache: $(grep -c '^direct_cache_hit\|^preprocessed_cache_hit' "$work/ccache-stats.log") hits," \
    "$(grep -c '^cache_miss' "$work/ccache-stats.log") misses"
fi

# .ninja_log: start end mtime output hash (milliseconds). Compile units are
# objects (and precompiled headers); everything else written is a link or a
# generated file.
awk '!/^#/ { printf "%.1f %s\n", ($2 - $1) / 1000, $4 }' build/.ninja_log >"$work/units.txt"
echo
echo "== build: $(wc -l <"$work/units.txt") steps, sum of step times $(awk '{ s += $1 } END { printf "%.1f", s / 60 }' "$work/units.txt") min"
echo "   compile units $(grep -E '\.(o|gch|pch)$' "$work/units.txt" | awk '{ s += $1 } END { printf "%.1f", s / 60 }') min, links $(grep -E '/bin/[^/.]+$|\.so[.0-9]*$|\.a$' "$work/units.txt" | awk '{ s += $1 } END { printf "%.1f", s / 60 }') min"
echo "-- slowest 20 compile units (s)"
grep -E '\.(o|gch|pch)$' "$work/units.txt" | sort -rn | head -20
echo "-- slowest 20 links (s)"
grep -E '/bin/[^/.]+$|\.so[.0-9]*$|\.a$' "$work/units.txt" | sort -rn | head -20

# Processor time of every compile and link (user + system), from the launcher.
if [ "$mode" = steps ]; then
  awk '{ printf "%.1f %s\n", $1 + $2, $4 }' "$work/steps.txt" >"$work/cpu.txt"
  echo
  echo "== processor time of the steps: compiles $(grep -E '\.(o|gch|pch)$' "$work/cpu.txt" | awk '{ s += $1 } END { printf "%.1f", s / 60 }') min, links $(grep -vE '\.(o|gch|pch)$' "$work/cpu.txt" | awk '{ s += $1 } END { printf "%.1f", s / 60 }') min"
  echo "-- slowest 20 compile units, processor time (s)"
  grep -E '\.(o|gch|pch)$' "$work/cpu.txt" | sort -rn | head -20
  echo "-- slowest 20 links, processor time (s)"
  grep -vE '\.(o|gch|pch)$' "$work/cpu.txt" | sort -rn | head -20
fi

# ctest's line for each test: "N/M Test #K: NAME ..... Passed  12.34 sec".
sed -n 's/^[0-9.]* *[0-9]*\/[0-9]* Test *#[0-9]*: \([^ ]*\) .* \([0-9.]*\) sec$/\2 \1/p' "$work/log.txt" >"$work/tests.txt"
echo
echo "== tests: $(wc -l <"$work/tests.txt") run, sum of test times $(awk '{ s += $1 } END { printf "%.1f", s / 60 }' "$work/tests.txt") min"
echo "-- slowest 20 tests (s)"
sort -rn "$work/tests.txt" | head -20
sed -n 's/^[0-9.]* //p' "$work/log.txt" | grep -E 'tests passed|tests failed|sanitizer stage (passed|failed)' || true
exit "${status:-1}"
