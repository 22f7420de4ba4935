#!/bin/sh
# Typesets every .tex document of a folder (and its subfolders) as the
# editor does and compares the result with the original typeset by
# pdflatex: the document is opened and saved by the editor (docroundtrip),
# the saved file is typeset through the editor's typesetting command
# (lwtypeset: pass records, runner, macro package), and the words of both
# PDFs (pdftotext) must be the same words in the same order.
#
#   tools/typeset-check.sh [--direct] FOLDER
#
# With --direct the editor does not open and save the documents: each
# original itself goes through the typesetting command, which shows what
# the typesetting path alone changes.
#
# One line per document: "ok", "FAIL" with the first difference, or "skip"
# when pdflatex cannot typeset the original itself (a missing package or
# file: nothing the editor could be measured against). Exits with 1 when
# any document fails, 2 on bad use.
#
# The original is typeset with the program folder on TEXINPUTS too, so that
# an original holding the editor's markup reads the macro package as well.
#
# Comparing words: pdftotext's text of each PDF, a hyphen at a line's end
# joined to the next line, then every "-" dropped (a line broken at another
# place hyphenates another word), the text split at white space, and words
# made only of digits dropped (page numbers, and the numbers TeX counts
# itself, which a second pass may change). Everything else must match, in
# the order pdftotext reads the page in or else in the order TeX wrote the
# words in (-raw: the reading order can change with a coordinate a
# thousandth of a point apart).
#
# Needs the build targets docroundtrip and lwtypeset (LW_BUILD_DIR names
# another build folder), pdflatex and pdftotext.
set -u
# The original and the saved copy are typeset with one clock: a document
# that prints the time (memman's \currenttime) would otherwise differ by
# the minute between the two runs.
: "${SOURCE_DATE_EPOCH:=$(date +%s)}"
FORCE_SOURCE_DATE=1
export SOURCE_DATE_EPOCH FORCE_SOURCE_DATE
direct=0
if [ "${1:-}" = "--direct" ]; then
    direct=1
    shift
fi
if [ $# -ne 1 ] || [ ! -d "$1" ]; then
    echo "usage: $0 [--direct] FOLDER" >&2
    exit 2
fi
folder=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")/.." && pwd)
build=${LW_BUILD_DIR:-$here/build}
for program in "$build/bin/docroundtrip" "$build/bin/lwtypeset"; do
    if [ ! -x "$program" ]; then
        echo "$0: $program not found; build the targets docroundtrip and lwtypeset" >&2
        exit 2
    fi
done
for program in pdflatex pdftotext; do
    command -v "$program" >/dev/null 2>&1 || { echo "$0: $program is not installed" >&2; exit 2; }
done
limit=${LW_TYPESET_LIMIT:-300}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

words() {
    pdftotext ${2:-} -enc UTF-8 -nopgbrk "$1" - 2>/dev/null |
        sed -e ':a' -e '/-$/{N;s/-\n//;ba' -e '}' | tr -d -- '-' | tr -s '[:space:]' '\n' |
        grep -v -E '^[0-9]*$'
}

failed=0
list="$work/list"
find "$folder" -type f -name '*.tex' | LC_ALL=C sort > "$list"
n=0
while IFS= read -r document; do
    n=$((n + 1))
    name=${document#"$folder"/}
    case=$work/$n
    mkdir -p "$case/original" "$case/saved" "$case/tmp"
    docfolder=$(dirname "$document")
    base=$(basename "$document" .tex)
    # The original, by pdflatex by hand, three times (contents and references
    # settle, as the typesetting command runs it up to three times).
    cp "$document" "$case/original/$base.tex"
    ( cd "$case/original" && for pass in 1 2 3; do
        TEXINPUTS="$docfolder:$build/bin:" timeout "$limit" pdflatex -interaction=nonstopmode "$base.tex" >/dev/null 2>&1
      done )
    if [ ! -s "$case/original/$base.pdf" ]; then
        echo "skip $name: pdflatex does not typeset the original"
        continue
    fi
    # Opened and saved by the editor (or, with --direct, the original).
    saved=$case/saved/$base.saved.tex
    if [ $direct -eq 1 ]; then
        cp "$document" "$saved"
    else
        timeout "$limit" "$build/bin/docroundtrip" --keep "$case/saved" "$document" >/dev/null 2>&1
    fi
    if [ ! -s "$saved" ]; then
        echo "FAIL $name: the editor did not save it"
        failed=1
        continue
    fi
    # Typeset through the editor's command under the document's own name
    # (\jobname), its files beside it.
    mkdir -p "$case/typeset"
    cp "$saved" "$case/typeset/$base.tex"
    for f in "$docfolder"/*; do
        [ -f "$f" ] && [ ! -e "$case/typeset/$(basename "$f")" ] && ln -s "$f" "$case/typeset/" 2>/dev/null
    done
    TMPDIR=$case/tmp timeout "$limit" "$build/bin/lwtypeset" --time-limit "$limit" "$case/typeset/$base.tex" \
        > "$case/typeset.out" 2>&1
    status=$?
    pdf=$case/typeset/$base.pdf
    if [ ! -s "$pdf" ]; then
        echo "FAIL $name: no PDF ($(head -c 300 "$case/typeset.out" | tr '\n' ' '))"
        failed=1
        continue
    fi
    words "$case/original/$base.pdf" > "$case/original.words"
    words "$pdf" > "$case/saved.words"
    count=$(wc -l < "$case/original.words")
    if cmp -s "$case/original.words" "$case/saved.words" ||
        { words "$case/original/$base.pdf" -raw > "$case/original.raw" && words "$pdf" -raw > "$case/saved.raw" &&
            cmp -s "$case/original.raw" "$case/saved.raw"; }; then
        note=""
        [ $status -ne 0 ] && note=" (TeX reported: $(head -c 200 "$case/typeset.out" | tr '\n' ' '))"
        echo "ok $name: $count words$note"
    else
        first=$(diff "$case/original.words" "$case/saved.words" | head -4 | tr '\n' ' ')
        echo "FAIL $name: the words differ ($count in the original): $first"
        failed=1
    fi
done < "$list"
exit $failed
