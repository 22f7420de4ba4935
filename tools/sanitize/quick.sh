#!/usr/bin/env bash
# The quick sanitizer stage that ./build.sh test runs after the main tests:
# the filters (readers, writers, the other exporters) and the metafile
# library with their tests, built alone with AddressSanitizer and
# UndefinedBehaviorSanitizer in a folder of their own and run with leak
# checking, so that a memory error, undefined behaviour or leak in them
# fails CI. The whole tree under the sanitizers is tools/sanitize/run.sh.
#   tools/sanitize/quick.sh [folder]     (default build-sanitize)
# LW_JOBS sets the parallel jobs (default: every processor).
#
# Each test executable runs once with all its tests (the list is
# sanitize-quick-tests.txt, written by CMake): one process per test, as
# ctest runs them, pays the sanitizers' start and leak scan every time.
#
# Left to the main tests and tools/sanitize/run.sh, and why: the export
# checks, golden outputs and word-order checks of filters/ (scripts that
# export through the editor program, which this stage does not build, or
# that run no code of ours), latexdump_runs (one document through latex.so,
# which latex_reader_tests reads under the sanitizers here), and
# inputfilter_chain_tests, which opens the imports as documents through the
# editor's libraries (most of the stage's build time if it were here).
set -euo pipefail
cd "$(dirname "$0")/../.."
. tools/sanitize/options.sh
dir=${1:-build-sanitize}
jobs=${LW_JOBS:-$(nproc)}

cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLW_CI=ON -DLW_SANITIZE=ON \
  -DLW_BUILD_BENCH=OFF >/dev/null
cmake --build "$dir" -j"$jobs" --target lw_sanitize_quick
# The HTML export's formulas go through MathJax, installed beside the
# converter as build.sh does (without it those tests would skip).
(cd "$dir/bin/mlbridge-js" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
# The converter's start-up snapshot is made from the package just installed.
cmake --build "$dir" --target mlbridge_snapshot >/dev/null

export QT_QPA_PLATFORM=offscreen
LW_RESOURCE_DIR=$(cd "$dir/bin" && pwd)
export LW_RESOURCE_DIR
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

# One test executable in its folder, with its own sanitizer options; its
# output is kept and shown only when it fails.
run_one() {
  local folder=$1 asan=$2 program=$3 name
  name=$(basename "$program")
  if (cd "$folder" && ASAN_OPTIONS=$asan "$program" --gtest_brief=1 </dev/null >"$logs/$name.log" 2>&1); then
    echo "passed: $name"
  else
    echo "FAILED: $name"
    cat "$logs/$name.log"
    return 1
  fi
}

status=0
running=0
while IFS=$'\t' read -r folder asan program; do
  [ -n "$program" ] || continue
  if ((running >= jobs)); then
    wait -n || status=1
    running=$((running - 1))
  fi
  run_one "$folder" "$asan" "$program" &
  running=$((running + 1))
done <"$dir/sanitize-quick-tests.txt"
while ((running > 0)); do
  wait -n || status=1
  running=$((running - 1))
done
if ((status)); then
  echo "The quick sanitizer stage failed." >&2
else
  echo "The quick sanitizer stage passed."
fi
exit $status
