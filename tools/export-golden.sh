#!/bin/sh
# The golden outputs of an export filter: every NAME.tex of the folder is
# exported as the editor's Export command exports it (build/bin/docroundtrip
# --export FILTER) and compared with NAME.expected beside it. One line per
# document; the exit status is not zero when any output differs or is
# missing.
#
#   tools/export-golden.sh FILTER FOLDER [--regenerate]
#
# --regenerate writes the exports as the expected files instead; read the
# changes (git diff) before committing them. LW_BUILD_DIR names another
# build folder.
set -eu
. "$(dirname "$0")/typeset-common.sh"

if [ $# -lt 2 ] || [ ! -d "$2" ]; then
    echo "usage: $0 FILTER FOLDER [--regenerate]" >&2
    exit 2
fi
filter=$1
folder=$2
regenerate=0
[ "${3:-}" = "--regenerate" ] && regenerate=1
here=$(cd "$(dirname "$0")/.." && pwd)
lw_find_driver "$here"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The documents are read from a copy (the editor keeps a working store
# beside each document it opens); the expected outputs stay in $folder.
lw_list_documents "$(lw_private_documents "$folder" "$work")" "$work/list" ""
# The web page's formulas as MathML: the driver writes that setting into a
# scratch configuration, not the user's.
mathml=
[ "$filter" = webemit ] && mathml=--mathml
# The HTML validator build.sh installs beside MathJax (tools/export-check.sh).
validator=$build/bin/htmlcheck/node_modules/.bin/html-validate
set +e
lw_private_styles "$work"
tr '\n' '\0' < "$work/list" | XDG_CONFIG_HOME="$work/config" xargs -0 "$driver" --export "$filter" $mathml \
    --styles "$work/styles" --keep "$work/out" > "$work/driver.out"
set -e
failures=0
while IFS= read -r document; do
    base=$(basename "$document" .tex)
    expected=$folder/$base.expected
    produced=$work/out/$base.$filter.tex
    if [ ! -f "$produced" ]; then
        echo "FAIL $base: not exported ($(grep -m1 " $base.tex:" "$work/driver.out" || true))"
        failures=$((failures + 1))
    elif [ $regenerate = 1 ]; then
        cp "$produced" "$expected"
        echo "WROTE $expected"
    elif [ ! -f "$expected" ]; then
        echo "FAIL $base: no $base.expected (run with --regenerate and read it)"
        failures=$((failures + 1))
    elif ! cmp -s "$produced" "$expected"; then
        echo "FAIL $base: differs from $base.expected"
        diff "$expected" "$produced" | head -20
        failures=$((failures + 1))
    elif [ "$filter" = webemit ] && ! "$validator" --config "$here/tools/htmlcheck/htmlvalidate.json" \
            --formatter text "$produced" > "$work/report" 2>&1; then
        # A golden page is a valid page too: its elements nest as HTML allows.
        echo "FAIL $base: the validator reports"
        head -20 "$work/report"
        failures=$((failures + 1))
    else
        echo "OK   $base"
    fi
done < "$work/list"
[ $failures -eq 0 ] && exit 0
exit 1
