#!/usr/bin/env bash
# The sanitizer run: builds the tree with AddressSanitizer and
# UndefinedBehaviorSanitizer in a folder of its own and runs the whole suite
# with leak checking. The tests carry their sanitizer options and the leak
# suppressions (lsan.supp, beside this script) themselves, so ctest in that
# folder repeats the run. Any memory error, undefined behaviour or leak of
# our code fails it.
#   tools/sanitize/run.sh                                   g++, build-asan
#   CC=clang CXX=clang++ tools/sanitize/run.sh build-clang-asan
# LW_JOBS sets the parallel jobs (default 4).
set -euo pipefail
cd "$(dirname "$0")/../.."
dir=${1:-build-asan}
jobs=${LW_JOBS:-4}

cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLW_SANITIZE=ON -DLW_BUILD_BENCH=OFF >/dev/null
cmake --build "$dir" -j"$jobs"
# mathprep's converter runs MathJax, installed beside it as build.sh does;
# without it those tests skip.
if command -v npm >/dev/null 2>&1; then
  (cd "$dir/bin/mlbridge-js" && npm ci --no-audit --no-fund --loglevel=error >/dev/null) ||
    echo "warning: MathJax could not be installed; mathprep's converter tests skip" >&2
fi
cd "$dir" && ctest --output-on-failure -j"$jobs"
