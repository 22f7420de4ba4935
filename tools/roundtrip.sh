#!/bin/sh
# Round trip of every .tex document of a folder (and its subfolders) as the
# editor makes it: opened through the document's import, saved through the
# latex filter, the saved file opened and saved again. One line per
# document says what held (every word of the body kept, the same
# paragraphs, the same bytes on the second write) and, when pdflatex and
# pdftotext are installed, whether the saved file typesets to the same text
# as the original (typeset=yes|no|skip); the exit status is not zero when
# any document fails. A fragment (no \begin{document} and no parent named:
# a fragment another document inputs) holds when the program refuses it as it
# refuses it for the user, with its message, and leaves the file unchanged.
#
#   tools/roundtrip.sh FOLDER|FILE.tex [--edited] [--keep OUTFOLDER]
#
# --edited (or LW_ROUNDTRIP_EDITED=1) saves every paragraph as one the user
# edited: written from the editor's model of it rather than from the text
# read (an unedited paragraph is saved from the text read, so without it a
# writing fault of the model shows only once a user edits the paragraph).
#
# The driver is build/bin/docroundtrip, which opens and saves through the
# editor's own document class and services (LW_BUILD_DIR names another build
# folder); build it with: cmake --build build --target docroundtrip
# (the macro package wyrlatex.tex is copied beside it by the build).
# LW_TYPESET=0 leaves out the typesetting; LW_TYPESET_PASSES (default 2)
# is the number of pdflatex runs of each file, LW_TYPESET_JOBS (default
# the number of processors) how many run at once. LW_ROUNDTRIP_EXCLUDE
# names documents (file names, blank-separated) to leave out;
# LW_TYPESET_CACHE names a folder through which the checks of one test run
# share the originals' first pdflatex runs (tools/typeset-common.sh
# lw_first_run). LW_ROUNDTRIP_SHOW=1 prints the first paragraph that changed, as read from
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
. "$(dirname "$0")/typeset-common.sh"

# One document's typesetting check: ORIGINAL SAVED WORK; prints
# "yes", "no: first difference" or "skip: why".
if [ "${1:-}" = "--typeset-one" ]; then
    original=$2
    work=$4
    build=$5
    lw_prepare_pair "$original" "$3" "$work" s
    # Both files are typeset at one instant (the first run's): a document
    # that prints the date or the time of day must not differ because its
    # two runs were minutes apart. FOLDER FIRST: the passes from the FIRST-th on.
    typeset() {
        i=$(($2 - 1))
        while [ $i -lt "$passes" ]; do
            i=$((i + 1))
            lw_pdflatex "$1" || true
        done
    }
    # The original's first run is shared with the other checks of the run.
    if [ "$passes" -gt 0 ]; then
        lw_first_run "$original" "$work/o"
    else
        instant=$(date +%s)
    fi
    typeset "$work/o" 2
    if [ ! -s "$work/o/$base.pdf" ]; then
        echo "skip: pdflatex does not typeset the original"
        exit 0
    fi
    typeset "$work/s" 1
    if [ ! -s "$work/s/$base.pdf" ]; then
        echo "no: the saved file does not typeset ($(grep -m1 -A2 '^!' "$work/s/$base.log" 2>/dev/null | tr '\n' ' ' | cut -c1-160))"
        exit 0
    fi
    lw_words "$work/o/$base.pdf" "" > "$work/o.words"
    lw_words "$work/s/$base.pdf" "" > "$work/s.words"
    if cmp -s "$work/o.words" "$work/s.words"; then
        echo "yes"
    elif lw_words "$work/o/$base.pdf" -raw > "$work/o.raw" && lw_words "$work/s/$base.pdf" -raw > "$work/s.raw" &&
        cmp -s "$work/o.raw" "$work/s.raw"; then
        echo "yes"
    else
        echo "no: $(diff "$work/o.words" "$work/s.words" | grep '^[<>]' | head -4 | tr '\n' ' ' | cut -c1-200)"
    fi
    exit 0
fi

if [ $# -lt 1 ] || [ ! -e "$1" ]; then
    echo "usage: $0 FOLDER|FILE.tex [--edited] [--keep OUTFOLDER]" >&2
    exit 2
fi
folder=$1
shift
keep=
edited=
[ "${LW_ROUNDTRIP_EDITED:-0}" = 0 ] || edited=--edited
while [ $# -gt 0 ]; do
    case $1 in
        --keep) [ $# -ge 2 ] || { echo "$0: --keep names a folder" >&2; exit 2; }
                keep=$2; shift ;;
        --edited) edited=--edited ;;
        *) echo "$0: unknown option $1" >&2; exit 2 ;;
    esac
    shift
done
here=$(cd "$(dirname "$0")/.." && pwd)
self=$here/tools/$(basename "$0")
lw_find_driver "$here"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
folder=$(lw_private_documents "$folder" "$work")
lw_documents_key "$folder"
list=$work/list
# Documents left out by name (a file made to be refused, whose refusal the
# C++ tests check).
lw_list_documents "$folder" "$list" "${LW_ROUNDTRIP_EXCLUDE:-}"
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
lw_private_styles "$work"
tr '\n' '\0' < "$list" | XDG_CONFIG_HOME="$work/config" xargs -0 "$driver" $edited --styles "$work/styles" --keep "$keep" \
    > "$work/driver.out"
status=$?
set -e
if [ "$typeset" = 0 ]; then
    cat "$work/driver.out"
    [ $status -eq 0 ] && exit 0
    exit 1
fi

# Typeset every original and its saved file, several at once; the
# driver's line of each document with the typesetting check after it.
lw_typeset_all "$self" "$list" "$keep" saved.tex "$work" "$build" \
    "${LW_TYPESET_JOBS:-$(nproc 2>/dev/null || echo 2)}" "not saved"
# A fragment (a piece of a document input by another) is refused as the
# program refuses it: there is no saved file to typeset.
n=0
grep -E '^(OK|FAIL)' "$work/driver.out" | while IFS= read -r line; do
    n=$((n + 1))
    case $line in
        OK*" - a fragment (no "*) echo "skip: a fragment, refused: nothing saved" > "$work/$n.result" ;;
    esac
done
lw_report "$list" "$work/driver.out" "$work"
echo "$((total - failures)) of $total documents held all four"
[ $failures -eq 0 ] && exit 0
exit 1
