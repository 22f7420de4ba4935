#!/bin/sh
# The word comparison the export check makes, run over a table of cases
# (testdata/ltxport/order/cases.txt): each line gives the words of an
# original, the words of its export and the first word the comparison must
# report as missing or out of order ("-" for none), and may give a fourth
# column: the share of words held in order the check prints beside its
# verdict, "found/total" (tools/htmlcheck/in_order.py). Exits 1 on a wrong
# answer.
set -eu
. "$(dirname "$0")/typeset-common.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
cases=0
while IFS='|' read -r original export expected share; do
    case $original in '#'*) continue ;; esac
    [ -z "$original$export$expected" ] && continue
    cases=$((cases + 1))
    printf '%s\n' $original > "$work/o"
    printf '%s\n' $export > "$work/e"
    # printf of no words still writes an empty line: drop it.
    sed -i '/^$/d' "$work/o" "$work/e"
    expected=$(echo $expected)
    [ "$expected" = - ] && expected=
    got=$(lw_missing_words "$work/o" "$work/e")
    share=$(echo $share)
    if [ -n "$share" ]; then
        got="$got $("${LW_PYTHON:-python3}" "$(dirname "$0")/htmlcheck/in_order.py" "$work/o" "$work/e" | sed 's/.*(\(.*\))$/\1/')"
        expected="$expected $share"
    fi
    if [ "$got" != "$expected" ]; then
        echo "FAIL $original | $export: reported \"$got\", expected \"$expected\""
        failures=$((failures + 1))
    fi
done < "$1"
echo "$((cases - failures)) of $cases word-order cases hold"
[ $cases -gt 0 ] && [ $failures -eq 0 ]
