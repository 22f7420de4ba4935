#!/bin/sh
# Round trip of every .tex document of a folder (and its subfolders) as the
# editor makes it: opened through the document's import, saved through the
# latex filter, the saved file opened and saved again. One line per
# document says what held (every word of the body kept, the same
# paragraphs, the same bytes on the second write) and, when pdflatex and
# pdftotext are installed, whether the saved file typesets to the same text
# as the original (typeset=yes|no|skip); the exit status is not zero when
# any document fails.
#
#   tools/roundtrip.sh FOLDER|FILE.tex [--keep OUTFOLDER]
#
# The driver is build/bin/docroundtrip, which opens and saves through the
# editor's own document class and services (LW_BUILD_DIR names another build
# folder); build it with: cmake --build build --target docroundtrip
# (the macro package wyrlatex.tex is copied beside it by the build).
# LW_TYPESET=0 leaves out the typesetting; LW_TYPESET_PASSES (default 2)
# is the number of pdflatex runs of each file, LW_TYPESET_JOBS (default
# the number of processors) how many run at once. LW_ROUNDTRIP_EXCLUDE
# names documents (file names, blank-separated) to leave out;
# LW_ROUNDTRIP_SHOW=1 prints the first paragraph that changed, as read from
# the document and from the saved file (on the error output).
#
# Comparing what TeX prints: pdftotext's text of both PDFs (UTF-8, no page
# breaks); a hyphen at a line's end joined to the next line and every "-"
# dropped (a line broken elsewhere hyphenates another word); ligatures
# spelt out (the saved file may load a font encoding that forms them
# where the original did not); the text split at white space; words made
# only of digits dropped (page numbers, and the numbers TeX counts itself,
# which depend on the passes), and the date TeX prints for \today dropped
# where the two files were typeset on different days. Every other word must
# be the same, in the same order: the order pdftotext reads the page in, or
# else the order TeX wrote the words in (-raw; the reading order can change
# with a coordinate a thousandth of a point apart, as the page size the
# macro package's graphicx sets gives).
set -eu

# One document's typesetting check: ORIGINAL SAVED WORK; prints
# "yes", "no: first difference" or "skip: why".
if [ "${1:-}" = "--typeset-one" ]; then
    original=$2
    saved=$3
    work=$4
    build=$5
    passes=${LW_TYPESET_PASSES:-2}
    limit=${LW_TYPESET_LIMIT:-300}
    base=$(basename "$original" .tex)
    docfolder=$(cd "$(dirname "$original")" && pwd)
    mkdir -p "$work/o" "$work/s"
    cp "$original" "$work/o/$base.tex"
    cp "$saved" "$work/s/$base.tex"
    typeset() {
        ( cd "$1" && i=0 && while [ $i -lt "$passes" ]; do
            i=$((i + 1))
            TEXINPUTS=".:$docfolder:$build/bin:" timeout "$limit" \
                pdflatex -interaction=nonstopmode "$base.tex" >/dev/null 2>&1 || true
        done )
    }
    words() {
        pdftotext $2 -enc UTF-8 -nopgbrk "$1" - 2>/dev/null |
            sed -e ':a' -e '/-$/{N;s/-\n//;ba' -e '}' |
            sed -e 's/ﬁ/fi/g; s/ﬂ/fl/g; s/ﬀ/ff/g; s/ﬃ/ffi/g; s/ﬄ/ffl/g' |
            tr -d -- '-' | tr -s '[:space:]' '\n' | grep -v -E '^[0-9]*$' || true
    }
    typeset "$work/o"
    if [ ! -s "$work/o/$base.pdf" ]; then
        echo "skip: pdflatex does not typeset the original"
        exit 0
    fi
    typeset "$work/s"
    if [ ! -s "$work/s/$base.pdf" ]; then
        echo "no: the saved file does not typeset ($(grep -m1 -A2 '^!' "$work/s/$base.log" 2>/dev/null | tr '\n' ' ' | cut -c1-160))"
        exit 0
    fi
    words "$work/o/$base.pdf" "" > "$work/o.words"
    words "$work/s/$base.pdf" "" > "$work/s.words"
    if cmp -s "$work/o.words" "$work/s.words"; then
        echo "yes"
    elif words "$work/o/$base.pdf" -raw > "$work/o.raw" && words "$work/s/$base.pdf" -raw > "$work/s.raw" &&
        cmp -s "$work/o.raw" "$work/s.raw"; then
        echo "yes"
    else
        echo "no: $(diff "$work/o.words" "$work/s.words" | grep '^[<>]' | head -4 | tr '\n' ' ' | cut -c1-200)"
    fi
    exit 0
fi

if [ $# -lt 1 ] || [ ! -e "$1" ]; then
    echo "usage: $0 FOLDER|FILE.tex [--keep OUTFOLDER]" >&2
    exit 2
fi
folder=$1
shift
keep=
if [ "${1:-}" = "--keep" ] && [ $# -ge 2 ]; then
    keep=$2
fi
here=$(cd "$(dirname "$0")/.." && pwd)
self=$here/tools/$(basename "$0")
build=${LW_BUILD_DIR:-$here/build}
build=$(cd "$build" && pwd)
driver=$build/bin/docroundtrip
if [ ! -x "$driver" ]; then
    echo "$0: $driver not found; build the target docroundtrip first" >&2
    exit 2
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
list=$work/list
find "$folder" -type f -name '*.tex' | LC_ALL=C sort > "$list"
# Documents left out by name (a file made to be refused, whose refusal the
# C++ tests check).
for name in ${LW_ROUNDTRIP_EXCLUDE:-}; do
    awk -v n="$name" '{ k = $0; sub(/.*\//, "", k); if (k != n) print }' "$list" > "$list.keep"
    mv "$list.keep" "$list"
done
if [ ! -s "$list" ]; then
    echo "$0: no .tex documents in $folder" >&2
    exit 2
fi
typeset=${LW_TYPESET:-1}
if [ "$typeset" != 0 ]; then
    for program in pdflatex pdftotext; do
        command -v "$program" >/dev/null 2>&1 || typeset=0
    done
fi
[ -n "$keep" ] || keep=$work/saved
mkdir -p "$keep"
set +e
tr '\n' '\0' < "$list" | xargs -0 "$driver" --keep "$keep" > "$work/driver.out"
status=$?
set -e
if [ "$typeset" = 0 ]; then
    cat "$work/driver.out"
    [ $status -eq 0 ] && exit 0
    exit 1
fi

# Typeset every original and its saved file, several at once.
jobs=${LW_TYPESET_JOBS:-$(nproc 2>/dev/null || echo 2)}
n=0
while IFS= read -r document; do
    n=$((n + 1))
    base=$(basename "$document" .tex)
    printf '%s\0%s\0%s\0' "$document" "$keep/$base.saved.tex" "$work/$n"
done < "$list" > "$work/jobs"
xargs -0 -n 3 -P "$jobs" sh -c '
    if [ -s "$2" ]; then
        sh "$0" --typeset-one "$1" "$2" "$3" "'"$build"'" > "$3.result" 2>&1
    else
        mkdir -p "$3"; echo "no: not saved" > "$3.result"
    fi' "$self" < "$work/jobs"

# The driver's line of each document (in the list's order) with the
# typesetting check after it.
failures=0
n=0
grep -E '^(OK|FAIL)' "$work/driver.out" > "$work/lines" || true
exec 3< "$work/lines"
while IFS= read -r document; do
    n=$((n + 1))
    IFS= read -r line <&3 || line="FAIL $(basename "$document"): no report"
    result=$(cat "$work/$n.result" 2>/dev/null || echo "no: not checked")
    verdict=${result%%:*}
    why=
    [ "$verdict" = "$result" ] || why=" (${result#*: })"
    case $verdict in
        yes) ;;
        skip) ;;
        *) verdict=no ;;
    esac
    case $line in
        OK*)
            if [ "$verdict" = no ]; then
                line="FAIL${line#OK  }"
            fi
            ;;
    esac
    case $line in FAIL*) failures=$((failures + 1)) ;; esac
    echo "$line typeset=$verdict$why"
done < "$list"
exec 3<&-
total=$n
echo "$((total - failures)) of $total documents held all four"
[ $failures -eq 0 ] && exit 0
exit 1
