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
# The quick stage of CI, the filters and metafiles alone, is quick.sh.
set -euo pipefail
cd "$(dirname "$0")/../.."
. tools/sanitize/options.sh
dir=${1:-build-asan}
jobs=${LW_JOBS:-4}

# The test files are compiled a few to a unit, as in CI's build: the same
# tests, in about half the compile time.
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLW_SANITIZE=ON -DLW_BUILD_BENCH=OFF \
  -DLW_UNITY_TESTS=ON >/dev/null
cmake --build "$dir" -j"$jobs"
# mathprep's converter and the HTML export run MathJax and the HTML export
# check runs html-validate, each installed beside it as build.sh does:
# without them the converter's tests skip and the export checks fail.
if command -v npm >/dev/null 2>&1; then
  for package in mlbridge-js htmlcheck; do
    (cd "$dir/bin/$package" && npm ci --no-audit --no-fund --loglevel=error >/dev/null) ||
      echo "warning: npm could not install $dir/bin/$package; the tests that use it skip or fail" >&2
  done
  # The converter's start-up snapshot is made from the package just
  # installed.
  cmake --build "$dir" --target mlbridge_snapshot >/dev/null
else
  echo "warning: npm is missing: MathJax and html-validate cannot be installed; the tests that use them skip or fail" >&2
fi
cd "$dir"
status=0
ctest --output-on-failure -j"$jobs" || status=$?
# A test that skipped itself (a program it needs is missing, permission bits
# that do not hold for root, ...) is named here with the reason it gave, so
# that a run that passed says what it did not check.
awk '/^[0-9]+\/[0-9]+ Testing: / { name = $3 }
     /: Skipped$/ { reason = ""; if ((getline line) > 0) reason = line; print "skipped: " name ": " reason }' \
  Testing/Temporary/LastTest.log
exit "$status"
