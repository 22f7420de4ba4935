#!/bin/sh
# The first pdflatex run of an original shared through LW_TYPESET_CACHE
# (tools/typeset-common.sh lw_first_run): two checks of the same original
# in the same folder run pdflatex once between them and get the same PDF
# and instant; a changed neighbour, another place in the folder or another
# original each get a run of their own, and without a cache folder every
# check makes its own run. Prints one line per case; the exit status is not
# zero when one fails.
set -eu
. "$(dirname "$0")/typeset-common.sh"
real=$(command -v pdflatex) || { echo "$0: pdflatex is not installed" >&2; exit 2; }
top=$(mktemp -d)
trap 'rm -rf "$top"' EXIT
# pdflatex on the path counts its runs.
mkdir "$top/path"
printf '#!/bin/sh\necho run >> "%s/runs"\nexec "%s" "$@"\n' "$top" "$real" > "$top/path/pdflatex"
chmod +x "$top/path/pdflatex"
PATH=$top/path:$PATH
build=$top/build
mkdir -p "$build/bin"
limit=60
failures=0

# A check's copy of FOLDER (as lw_private_documents makes it) and the first
# run of its document NAME there; prints the runs so far, the instant and
# the words of the PDF. Arguments: FOLDER NAME CHECK.
check() {
    mkdir -p "$top/$3"
    rm -rf "$top/$3/documents"
    cp -R "$1" "$top/$3/documents"
    lw_documents_key "$top/$3/documents"
    original=$top/$3/documents/$2
    base=$(basename "$2" .tex)
    docfolder=$(dirname "$original")
    mkdir -p "$top/$3/o"
    rm -f "$top/$3/o/"*
    cp "$original" "$top/$3/o/$base.tex"
    lw_first_run "$original" "$top/$3/o"
    echo "$(wc -l < "$top/runs") $instant $(lw_words "$top/$3/o/$base.pdf" "" | tr '\n' ' ')"
}

# Case: WHAT EXPECTED_RUNS FIRST SECOND (the lines of two checks): the
# second check's runs are as expected, and its PDF and instant are the
# first's when no run of its own was expected.
expect() {
    runs1=${3%% *}
    runs2=${4%% *}
    if [ $((runs2 - runs1)) -ne "$2" ]; then
        echo "FAIL $1: $((runs2 - runs1)) runs for the second check, $2 expected"
        failures=$((failures + 1))
    elif [ "$2" -eq 0 ] && [ "${3#* }" != "${4#* }" ]; then
        echo "FAIL $1: the second check got \"${4#* }\", the first \"${3#* }\""
        failures=$((failures + 1))
    elif [ -z "$(echo "${4#* }" | cut -d' ' -f2-)" ]; then
        echo "FAIL $1: no words typeset"
        failures=$((failures + 1))
    else
        echo "OK   $1"
    fi
}

docs=$top/docs
mkdir -p "$docs/sub"
printf '\\documentclass{article}\\begin{document}\\input{part}Closing words.\\end{document}\n' > "$docs/doc.tex"
printf 'Opening words of the part.\n' > "$docs/part.tex"
cp "$docs/doc.tex" "$docs/part.tex" "$docs/sub/"
: > "$top/runs"

export LW_TYPESET_CACHE="$top/cache"
a=$(check "$docs" doc.tex one)
expect "the same original, a second check" 0 "$a" "$(check "$docs" doc.tex two)"
sleep 1
b=$(check "$docs" doc.tex three)
expect "the same original, a third check a second later keeps the first instant" 0 "$a" "$b"
c=$(check "$docs" sub/doc.tex one)
expect "the same original in another folder of the tree" 1 "$b" "$c"
printf 'Other words of the part.\n' > "$docs/part.tex"
d=$(check "$docs" doc.tex two)
expect "a neighbour changed" 1 "$c" "$d"
case $d in *Other*) ;; *) echo "FAIL a neighbour changed: the old part was typeset"; failures=$((failures + 1)) ;; esac
printf '\\documentclass{article}\\begin{document}\\input{part}Last words.\\end{document}\n' > "$docs/doc.tex"
e=$(check "$docs" doc.tex three)
expect "the original changed" 1 "$d" "$e"
unset LW_TYPESET_CACHE
f=$(check "$docs" doc.tex one)
expect "no cache folder" 1 "$f" "$(check "$docs" doc.tex two)"

[ $failures -eq 0 ]
