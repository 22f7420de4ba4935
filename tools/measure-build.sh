#!/usr/bin/env bash
# Measures what CI's `./build.sh test` costs on a small machine: a clean
# clone of a commit, built and tested on two processors with ccache off, and
# where the time goes (configure, build, tests; the slowest compile units,
# links and tests).
#   tools/measure-build.sh [COMMIT] [WORKDIR]
# COMMIT defaults to HEAD, WORKDIR to a new folder under /tmp (kept, so the
# logs can be read again). LW_CPUS picks the processors (default 0,1).
# The machine's packages are taken as installed (build.sh installs what is
# missing; that time is not part of the measurement). Wall times are only
# worth as much as the machine is quiet: the processor times of the steps
# (compiles, links) and of the tests are the figures to compare.
set -euo pipefail
repo=$(git -C "$(dirname "$0")/.." rev-parse --show-toplevel)
commit=$(git -C "$repo" rev-parse "${1:-HEAD}")
work=${2:-$(mktemp -d /tmp/lw-measure.XXXXXX)}
cpus=${LW_CPUS:-0,1}

git clone -q --no-hardlinks "$repo" "$work/src"
git -C "$work/src" checkout -q --detach "$commit"
cd "$work/src"
echo "commit $commit, processors $cpus, folder $work"

# Every compile and link goes through tools/measure-step.sh, which writes its
# processor time to steps.txt: on a busy machine the wall times say little,
# the processor times much more. The folder is configured first with that
# launcher in ccache's place (ccache is off: every file is compiled), then
# CI's whole command runs, timed. That first configure is CI's own (LW_CI):
# the settings that follow from it (the unity test units) are fixed when the
# folder is first configured, and build.sh's later -DLW_CI=ON would not
# change them.
export CCACHE_DISABLE=1
export LW_MEASURE_LOG=$work/steps.txt
: >"$LW_MEASURE_LOG"
step=$repo/tools/measure-step.sh
cp "$step" "$work/measure-step.sh"
start=$(date +%s)
taskset -c "$cpus" cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLW_CI=ON \
  -DLW_CCACHE="$work/measure-step.sh" -DCMAKE_CXX_LINKER_LAUNCHER="$work/measure-step.sh" >"$work/configure.txt" 2>&1
set +e
/usr/bin/time -v -o "$work/time.txt" taskset -c "$cpus" ./build.sh test >"$work/log.txt" 2>&1
status=$?
set -e
end=$(date +%s)
# The report below cuts long lists with head: sort, killed by the closed
# pipe, must not end the script there.
set +o pipefail

wall=$((end - start))
ninja_ms=$(awk '!/^#/ && $2 > m { m = $2 } END { print m + 0 }' build/.ninja_log)
test_s=$(sed -n 's/^Total Test time (real) = *\([0-9.]*\) sec.*/\1/p' "$work/log.txt" | tail -1)
cpu_user=$(sed -n 's/.*User time (seconds): //p' "$work/time.txt")
cpu_sys=$(sed -n 's/.*System time (seconds): //p' "$work/time.txt")

echo
echo "== ./build.sh test exit status $status"
printf 'wall time           %6.1f min\n' "$(echo "$wall/60" | bc -l)"
printf '  build (ninja)     %6.1f min\n' "$(echo "$ninja_ms/60000" | bc -l)"
printf '  tests (ctest)     %6.1f min\n' "$(echo "${test_s:-0}/60" | bc -l)"
printf '  configure, npm    %6.1f min\n' "$(echo "($wall - $ninja_ms/1000 - ${test_s:-0})/60" | bc -l)"
printf 'processor time      %6.1f min (user %.0f s, system %.0f s)\n' \
  "$(echo "($cpu_user + $cpu_sys)/60" | bc -l)" "$cpu_user" "$cpu_sys"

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
awk '{ printf "%.1f %s\n", $1 + $2, $4 }' "$work/steps.txt" >"$work/cpu.txt"
echo
echo "== processor time of the steps: compiles $(grep -E '\.(o|gch|pch)$' "$work/cpu.txt" | awk '{ s += $1 } END { printf "%.1f", s / 60 }') min, links $(grep -vE '\.(o|gch|pch)$' "$work/cpu.txt" | awk '{ s += $1 } END { printf "%.1f", s / 60 }') min"
echo "-- slowest 20 compile units, processor time (s)"
grep -E '\.(o|gch|pch)$' "$work/cpu.txt" | sort -rn | head -20
echo "-- slowest 20 links, processor time (s)"
grep -vE '\.(o|gch|pch)$' "$work/cpu.txt" | sort -rn | head -20

# ctest's own record of each test's time.
cost=build/Testing/Temporary/CTestCostData.txt
if [ -f "$cost" ]; then
  echo
  echo "== tests: $(awk '/^---/ { exit } { n++ } END { print n }' "$cost") run, sum of test times $(awk '/^---/ { exit } { s += $3 } END { printf "%.1f", s / 60 }' "$cost") min"
  echo "-- slowest 20 tests (s)"
  awk '/^---/ { exit } { printf "%.1f %s\n", $3, $1 }' "$cost" | sort -rn | head -20
fi
grep -E 'tests passed|tests failed' "$work/log.txt" || true
exit $status
