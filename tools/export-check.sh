#!/bin/sh
# Export of every .tex document of a folder (and its subfolders) as the
# editor's Export command makes it, checked by TeX: the export typesets
# with pdflatex with no file of the editor's macro package on TeX's path,
# its text (pdftotext) holds the words of the original, typeset as it
# stands, in the same order, and the index, the labels and references and
# the citations survive (the index and the bibliography are typeset with
# makeindex and bibtex). One line per document; the exit status is not zero
# when any document fails. A document whose original pdflatex does not
# typeset is skipped with that reason, whether it exported or not (a part
# of another document, a broken one): nothing can be checked of its export.
#
#   tools/export-check.sh ltxport FOLDER|FILE.tex [--keep OUTFOLDER]
#   tools/export-check.sh rtfemit FOLDER|FILE.tex [--keep OUTFOLDER] [--min-share PERCENT]
#
# The RTF export is checked by unrtf and LibreOffice instead of TeX (see
# tools/rtf-export-check.py).
#
#   tools/export-check.sh webemit FOLDER|FILE.tex [--keep OUTFOLDER]
#
# webemit: each document is exported as a web page with formulas as MathML
# and checked by tools/htmlcheck/check_page.py: the HTML validator
# html-validate (installed by build.sh into build/bin/htmlcheck) finds no
# error, in the page or its notes pages, under the rules of tools/htmlcheck/htmlvalidate.json; every formula
# of the original is a math element (or a picture whose file exists); the
# page's text holds no raw TeX outside pre and math; every word of the
# original as pdflatex typesets it (each page cropped to its text area: no
# running heads, feet or page numbers) is in the page's text, in order (the
# words are not checked for a document whose original does not typeset).
#
# The driver is build/bin/docroundtrip --export, which opens each document
# through the editor's document class and exports it through the Export
# command's code and the filter library (LW_BUILD_DIR names another build
# folder); build it with: cmake --build build --target docroundtrip
# LW_TYPESET_PASSES (default 2) is the number of pdflatex runs after the
# bibliography and index are made, LW_TYPESET_JOBS (default 2) how many
# documents are typeset at once, LW_EXPORT_EXCLUDE names documents (file
# names, blank-separated) to leave out. LW_PYTHON names the Python to run
# the checks' scripts with (python3 on the path by default);
# LW_TYPESET_CACHE a folder through which the checks of one test run share
# the originals' first pdflatex runs (tools/typeset-common.sh lw_first_run).
# LW_EXPORT_KNOWN (webemit) names a file of documents (base names, one a line, each with its reason after a
# "#") whose pages are known to lack words of the original: their pages
# are checked as any other's, but a word they lack is reported as known,
# not as a failure, and such a page that has all its words fails (take
# its line away).
#
# Words are compared as tools/roundtrip.sh compares them (pdftotext's text,
# hyphens and ligatures undone, numbers dropped); every word of the original
# must appear in the export, in the same order; the export may hold more
# (text the editor's macros print differently). A formula's letters and
# signs are compared as characters near where the original has them, in any
# order (see lw_missing_words). Beside each verdict, and summed over the
# documents whose words were compared, the share of the original's words
# the export holds in order: "words in order 99.5 % (199/200)" (a longest
# common subsequence, tools/htmlcheck/in_order.py; it passes or fails
# nothing).
set -eu
if [ "${1:-}" = rtfemit ]; then
    shift
    exec "${LW_PYTHON:-python3}" "$(dirname "$0")/rtf-export-check.py" "$@"
fi
. "$(dirname "$0")/typeset-common.sh"
# The original and its export are typeset with one clock: a document that
# prints the time (\currenttime, \time) would otherwise differ by the
# minute between the two runs, which no export can match.
: "${SOURCE_DATE_EPOCH:=$(date +%s)}"
FORCE_SOURCE_DATE=1
export SOURCE_DATE_EPOCH FORCE_SOURCE_DATE

# One web page: ORIGINAL PAGE WORK BUILD; prints "yes" or "no: why".
if [ "${1:-}" = "--typeset-one" ] && [ "${3%.webemit.tex}" != "$3" ]; then
    original=$2
    page=$3
    work=$4
    build=$5
    here=$(cd "$(dirname "$0")/.." && pwd)
    lw_prepare_pair "$original" "$page" "$work" e
    # The original's running heads and feet are not its body's words: a
    # page has no pages to repeat them on (tools/text-area.tex); its floats
    # are marked as set apart (tools/floats-apart.tex); the large signs of
    # formulas read as the signs they draw (tools/math-extension-glyphs.tex). The original is
    # typeset as a writer typesets it: its contents, lists of figures and
    # tables, bibliography (bibtex) and index (makeindex) are filled in by
    # the passes after the first, which run only when the first asks for them
    # (or wrote to the .aux what the next run reads back: labels, a package's
    # data gathered through the document).
    ( cd "$work/o" && export TEXINPUTS=".:$docfolder:$build/bin:" BIBINPUTS=".:$docfolder:" &&
      run() { timeout "$limit" pdflatex -interaction=nonstopmode -jobname "$base" \
          "\\input{$here/tools/text-area.tex}\\input{$here/tools/floats-apart.tex}\\input{$here/tools/math-extension-glyphs.tex}\\input{$base.tex}" \
          >/dev/null 2>&1 || true; } &&
      run && more=0 &&
      if grep -q '\\bibdata' "$base.aux" 2>/dev/null; then bibtex "$base" >/dev/null 2>&1 || true; more=1; fi &&
      if [ -s "$base.idx" ]; then makeindex "$base" >/dev/null 2>&1 || true; more=1; fi &&
      for list in toc lof lot; do if [ -e "$base.$list" ]; then more=1; fi; done &&
      if [ -s "$base.aux" ] && "${LW_PYTHON:-python3}" "$here/tools/htmlcheck/check_page.py" --read-back "$base.aux"; then more=1; fi &&
      if [ $more -eq 1 ]; then
          i=0 && while [ $i -lt "$passes" ]; do i=$((i + 1)); run; done
      fi ) || true
    # A document the editor does not open, whose original TeX does not
    # typeset either (a broken one), has nothing to check, as above.
    if [ ! -s "$page" ]; then
        if [ -s "$work/o/$base.pdf" ]; then echo "no: not exported"; else echo "skip: pdflatex does not typeset the original"; fi
        exit 0
    fi
    words=
    if [ -s "$work/o/$base.pdf" ]; then
        crop=$(lw_text_area_crop "$work/o/$base.log")
        lw_words "$work/o/$base.pdf" "$crop" > "$work/o.words"
        lw_words "$work/o/$base.pdf" "-raw$crop" > "$work/o.raw"
        words="$work/o.words $work/o.raw"
    fi
    # The validator's exit status goes first in its report: 0 valid, 1
    # errors found, anything else: it did not run. The pages were validated
    # together beforehand (one validator process for the folder); a page
    # without its report there is validated alone.
    # PAGE REPORT: the validator's report of one page.
    report_of() {
        batch=$(dirname "$work")/validated/$(basename "$1").report
        if [ -s "$batch" ]; then
            cp "$batch" "$2"
        else
            status=0
            "$build/bin/htmlcheck/node_modules/.bin/html-validate" --config "$here/tools/htmlcheck/htmlvalidate.json" \
                --formatter text "$1" > "$2.text" 2>&1 || status=$?
            { echo "status $status"; cat "$2.text"; } > "$2"
        fi
    }
    report_of "$page" "$work/report"
    # The notes pages are pages too: their errors are the page's (the
    # first status that is not 0 heads the report).
    for notes in "${page%.tex}"__note*.tex; do
        [ -f "$notes" ] || continue
        report_of "$notes" "$work/notes.report"
        [ "$(head -n 1 "$work/notes.report")" = "status 0" ] && continue
        { head -n 1 "$work/notes.report"; tail -n +2 "$work/notes.report"; tail -n +2 "$work/report"; } > "$work/merged"
        mv "$work/merged" "$work/report"
    done
    known=
    if [ -n "${LW_EXPORT_KNOWN:-}" ] && awk -v b="$base" '{ sub(/#.*/, ""); gsub(/[ \t\r]/, "") } $0 == b { f = 1 } END { exit !f }' "$LW_EXPORT_KNOWN"; then
        known=--known-words
    fi
    "${LW_PYTHON:-python3}" "$here/tools/htmlcheck/check_page.py" $known "$original" "$page" "$work/report" $words
    exit 0
fi

# One document: ORIGINAL EXPORT WORK BUILD; prints "yes", "no: why" or
# "skip: why".
if [ "${1:-}" = "--typeset-one" ]; then
    original=$2
    work=$4
    build=$5
    lw_prepare_pair "$original" "$3" "$work" e
    # The export is typeset without the macro package: the document's own
    # folder is on TeX's path only when the package is not in it.
    exportpath=".:"
    if ! ls "$docfolder"/wyrlatex.* >/dev/null 2>&1; then
        exportpath=".:$docfolder:"
    fi
    # pdflatex (unless FIRST_DONE: the first run is made), then bibtex and
    # makeindex when the first run asks for them, then the passes; the
    # status of the last pass is the result. Arguments: FOLDER TEXINPUTS
    # [FIRST_DONE].
    typeset() {
        ( cd "$1" && export TEXINPUTS="$2" BIBINPUTS=".:$docfolder:" SOURCE_DATE_EPOCH="$instant" &&
          run() { timeout "$limit" pdflatex -recorder -interaction=nonstopmode "$base.tex" >/dev/null 2>&1; } &&
          if [ -z "${3:-}" ]; then run || true; fi &&
          if grep -q '\\bibdata' "$base.aux" 2>/dev/null; then bibtex "$base" >/dev/null 2>&1 || true; fi &&
          if [ -s "$base.idx" ]; then makeindex "$base" >/dev/null 2>&1 || true; fi &&
          i=0 && status=0 && while [ $i -lt "$passes" ]; do
              i=$((i + 1))
              if run; then status=0; else status=1; fi
          done && exit $status )
    }
    # The original's first run is shared with the other checks of the test
    # run (lw_first_run); the export is typeset at its instant.
    lw_first_run "$original" "$work/o"
    typeset "$work/o" ".:$docfolder:$build/bin:" first-done || true
    if [ ! -s "$work/o/$base.pdf" ]; then
        echo "skip: pdflatex does not typeset the original"
        exit 0
    fi
    if [ ! -s "$3" ]; then
        echo "no: not exported"
        exit 0
    fi
    ostatus=0
    grep -q '^!' "$work/o/$base.log" 2>/dev/null && ostatus=1
    estatus=0
    typeset "$work/e" "$exportpath" || estatus=1
    if grep -q 'wyrlatex' "$work/e/$base.fls" 2>/dev/null; then
        echo "no: the export reads the macro package"
        exit 0
    fi
    if [ ! -s "$work/e/$base.pdf" ]; then
        printf '%s\n' "no: the export does not typeset ($(grep -m1 -A2 '^!' "$work/e/$base.log" 2>/dev/null | tr '\n' ' ' | cut -c1-160))"
        exit 0
    fi
    if [ $estatus -ne 0 ] && [ $ostatus -eq 0 ]; then
        printf '%s\n' "no: the export typesets with errors ($(grep -m1 -A2 '^!' "$work/e/$base.log" 2>/dev/null | tr '\n' ' ' | cut -c1-160))"
        exit 0
    fi
    # \index, \label/\ref and \cite survive, and what they make is typeset.
    for command in index label ref cite; do
        if grep -q "\\\\$command[[{]" "$work/o/$base.tex" && ! grep -q "\\\\$command[[{]" "$work/e/$base.tex"; then
            printf '%s\n' "no: \\$command is lost"
            exit 0
        fi
    done
    if [ -s "$work/o/$base.ind" ] && [ ! -s "$work/e/$base.ind" ]; then
        echo "no: the index is not typeset"
        exit 0
    fi
    if grep -q '\\bibdata' "$work/o/$base.aux" && [ -s "$work/o/$base.bbl" ] && [ ! -s "$work/e/$base.bbl" ]; then
        echo "no: the bibliography is not typeset"
        exit 0
    fi
    for what in Reference Citation; do
        if grep -q "^LaTeX Warning: $what .* undefined" "$work/e/$base.log" &&
            ! grep -q "^LaTeX Warning: $what .* undefined" "$work/o/$base.log"; then
            printf '%s\n' "no: $(grep -m1 "^LaTeX Warning: $what .* undefined" "$work/e/$base.log" | cut -c1-120)"
            exit 0
        fi
    done
    lw_words "$work/o/$base.pdf" "" > "$work/o.words"
    lw_words "$work/e/$base.pdf" "" > "$work/e.words"
    lost=$(lw_missing_words "$work/o.words" "$work/e.words")
    if [ -n "$lost" ]; then
        # The order TeX wrote the words in, when the reading order differs.
        lw_words "$work/o/$base.pdf" -raw > "$work/o.raw"
        lw_words "$work/e/$base.pdf" -raw > "$work/e.raw"
        [ -z "$(lw_missing_words "$work/o.raw" "$work/e.raw")" ] && lost=
    fi
    if [ -n "$lost" ]; then
        printf '%s\n' "no: the export's text lacks \"$lost\" (or has it out of order)"
    else
        echo "yes"
    fi
    # The share of the original's words held in order, a figure beside the
    # verdict (tools/htmlcheck/in_order.py): in the better of the two orders
    # when the reading order lost a word.
    if [ -e "$work/o.raw" ] && [ -e "$work/e.raw" ]; then
        "${LW_PYTHON:-python3}" "$(dirname "$0")/htmlcheck/in_order.py" "$work/o.words" "$work/e.words" "$work/o.raw" "$work/e.raw" || true
    else
        "${LW_PYTHON:-python3}" "$(dirname "$0")/htmlcheck/in_order.py" "$work/o.words" "$work/e.words" || true
    fi
    exit 0
fi

if [ $# -lt 2 ] || { [ "$1" != ltxport ] && [ "$1" != webemit ]; } || [ ! -e "$2" ]; then
    echo "usage: $0 ltxport|webemit FOLDER|FILE.tex [--keep OUTFOLDER]" >&2
    exit 2
fi
filter=$1
folder=$2
shift 2
keep=
if [ "${1:-}" = "--keep" ] && [ $# -ge 2 ]; then
    keep=$2
fi
here=$(cd "$(dirname "$0")/.." && pwd)
self=$here/tools/$(basename "$0")
lw_find_driver "$here"
programs="pdflatex bibtex makeindex pdftotext"
[ "$filter" = webemit ] && programs="pdflatex bibtex makeindex pdftotext node ${LW_PYTHON:-python3}"
for program in $programs; do
    if ! command -v "$program" >/dev/null 2>&1; then
        echo "$0: $program is not installed" >&2
        exit 2
    fi
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
folder=$(lw_private_documents "$folder" "$work")
lw_documents_key "$folder"
list=$work/list
lw_list_documents "$folder" "$list" "wyrlatex.tex ${LW_EXPORT_EXCLUDE:-}"
if [ ! -s "$list" ]; then
    echo "$0: no .tex documents in $folder" >&2
    exit 2
fi
[ -n "$keep" ] || keep=$work/exported
mkdir -p "$keep"
lw_private_styles "$work"
set +e
if [ "$filter" = webemit ]; then
    if [ ! -e "$build/bin/htmlcheck/node_modules/html-validate" ]; then
        echo "$0: html-validate is not installed in $build/bin/htmlcheck (build.sh installs it)" >&2
        exit 2
    fi
    # Formulas as MathML: the driver writes that setting into a scratch
    # configuration, not the user's.
    tr '\n' '\0' < "$list" | XDG_CONFIG_HOME="$work/config" xargs -0 "$driver" --export "$filter" --mathml \
        --styles "$work/styles" --keep "$keep" > "$work/driver.out"
else
    tr '\n' '\0' < "$list" | XDG_CONFIG_HOME="$work/config" xargs -0 "$driver" --export "$filter" \
        --styles "$work/styles" --keep "$keep" > "$work/driver.out"
fi
set -e

if [ "$filter" = webemit ]; then
    # Every page in one validator run: its report, split per page, is what
    # each page's check reads.
    mkdir -p "$work/validated"
    find "$keep" -maxdepth 1 \( -name '*.webemit.tex' -o -name '*.webemit__note*.tex' \) > "$work/pages"
    if [ -s "$work/pages" ]; then
        # Its status is 1 when it found errors; a report that is no whole
        # JSON text (it did not run) splits into nothing, and each page is
        # then validated alone.
        tr '\n' '\0' < "$work/pages" | xargs -0 "$build/bin/htmlcheck/node_modules/.bin/html-validate" \
            --config "$here/tools/htmlcheck/htmlvalidate.json" --formatter json > "$work/validated.json" 2>/dev/null || true
        tr '\n' '\0' < "$work/pages" | xargs -0 "${LW_PYTHON:-python3}" "$here/tools/htmlcheck/split_reports.py" \
            "$work/validated.json" "$work/validated" || true
    fi
fi
lw_typeset_all "$self" "$list" "$keep" "$filter.tex" "$work" "$build" "${LW_TYPESET_JOBS:-2}" "not exported" check
if [ "$filter" = webemit ]; then
    lw_report "$list" "$work/driver.out" "$work" > "$work/checked"
    sed 's/ typeset=/ checked=/' "$work/checked"
    echo "$((total - failures - skipped - knowns)) of $((total - skipped)) documents exported as valid pages with their formulas and words ($knowns known to lack words); $(lw_share_text)"
else
    lw_report "$list" "$work/driver.out" "$work"
    echo "$((total - failures - skipped)) of $((total - skipped)) documents exported and typeset with their words ($skipped skipped); $(lw_share_text)"
fi
[ $failures -eq 0 ] && exit 0
exit 1
