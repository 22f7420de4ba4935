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
# Left out, and why: the export checks and golden outputs of filters/
# (rtfemit_export_check_latex, ltxport_/webemit_golden_outputs,
# ltxport_/webemit_export_check_words, ltxport_/webemit_export_check_latex)
# export through the editor program, which this stage does not build; they
# run in the main tests and in tools/sanitize/run.sh. So does
# inputfilter_chain_tests, which opens the imports as documents through the
# editor's libraries (most of the stage's build time if it were here).
set -euo pipefail
cd "$(dirname "$0")/../.."
# The test executables carry their sanitizer options (lw_add_tests); tests
# that start our programs through a script (the export checks, the golden
# outputs) get the same ones from here: without the suppressions the leaks
# the system libraries keep would fail them.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tools/sanitize/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
dir=${1:-build-sanitize}
jobs=${LW_JOBS:-$(nproc)}

cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLW_CI=ON -DLW_SANITIZE=ON \
  -DLW_BUILD_BENCH=OFF >/dev/null
cmake --build "$dir" -j"$jobs" --target lw_sanitize_quick
# The HTML export's formulas go through MathJax, installed beside the
# converter as build.sh does (without it those tests would skip).
(cd "$dir/bin/mlbridge-js" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
status=0
for tests in filters platform/metafile; do
  ctest --test-dir "$dir/$tests" --output-on-failure -j"$jobs" \
    -E '_golden_outputs$|_export_check_words$|_export_check_latex$|^inputfilter_chain_tests_NOT_BUILT$' || status=1
done
exit $status
