#!/bin/sh
# HTML export with formulas as MathML beside pandoc -s --mathml, one run
# each, on a one-page document and on a document of about a hundred pages
# (made here: sections of prose with inline and displayed formulas).
# Prints the wall seconds of: pandoc; the editor's export with a cold
# formula converter (a fresh socket folder: the converter server starts);
# the same again with the server warm (it keeps the answers of the run
# before, so this is the time of exporting a document again); for the
# hundred pages also a document of the same size whose formulas the warm
# server has not converted before (the time of a first export with the
# converter running). "hard" is a hundred pages whose formulas all need
# MathJax (binomials, sans-serif letters, matrices, cube roots: none is a
# formula the library converts itself), "hard-new" the same with other
# numbers; "one-hard" a page of such formulas. The editor's figure is
# build/bin/docroundtrip --export webemit --mathml: it opens the document
# through the editor's document class and writes the page, as the Export
# command does.
#
#   bench/html-export-vs-pandoc.sh [ONE_PAGE.tex]
#   bench/html-export-vs-pandoc.sh --corpus FOLDER
#
# --corpus: every document of FOLDER (and its subfolders) instead, each
# exported by both in its own folder with the converter warm; one line per
# document with both times and the math elements of both pages (a page a
# program does not write counts as "-"), then the sums over the documents
# both wrote.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=${LW_BUILD_DIR:-$here/build}
driver=$build/bin/docroundtrip
for program in pandoc "$driver"; do
    command -v "$program" >/dev/null 2>&1 || { echo "$0: $program not found" >&2; exit 2; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
seconds() {
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1 || true
    end=$(date +%s.%N)
    echo "$start $end" | awk '{ printf "%.2f", $2 - $1 }'
}
maths() {
    if [ -s "$1" ]; then grep -o '<math[ >]' "$1" | wc -l; else echo -; fi
}
if [ "${1:-}" = --corpus ] && [ -d "${2:-}" ]; then
    cp -R "$2" "$work/docs"
    cp -R "$build/bin/styles" "$work/styles"
    mkdir -p "$work/out" "$work/sockets"
    chmod 700 "$work/sockets"
    # An export that does not end in LW_EXPORT_LIMIT seconds (120) is
    # stopped; its page is missing and its line says "-".
    run_ours() {
        XDG_RUNTIME_DIR=$work/sockets XDG_CONFIG_HOME=$work/config LW_MLBRIDGE_IDLE=60 timeout "${LW_EXPORT_LIMIT:-120}" \
            "$driver" --export webemit --mathml --styles "$work/styles" --keep "$work/out" "$1"
    }
    # The converter is started once before the first timed run.
    printf '\\documentclass{article}\\begin{document}$x$\\end{document}\n' > "$work/warm.tex"
    run_ours "$work/warm.tex" >/dev/null 2>&1 || true
    printf '%-28s %8s %8s %8s %8s\n' document pandoc ours "pandoc" "ours"
    printf '%-28s %8s %8s %8s %8s\n' "" seconds seconds math math
    find "$work/docs" -name '*.tex' | sort | while read -r doc; do
        grep -q '\\begin{document}' "$doc" || continue
        base=$(basename "$doc" .tex)
        p=$(cd "$(dirname "$doc")" && seconds timeout "${LW_EXPORT_LIMIT:-120}" pandoc -s --mathml "$doc" -o "$work/out/$base.pandoc.html")
        o=$(seconds run_ours "$doc")
        printf '%-28s %8s %8s %8s %8s\n' "$base" "$p" "$o" "$(maths "$work/out/$base.pandoc.html")" \
            "$(maths "$work/out/$base.webemit.tex")"
    done | tee "$work/table"
    awk 'NR > 0 && $4 != "-" && $5 != "-" { p += $2; o += $3; pm += $4; om += $5; n++ }
         END { printf "%-28s %8.2f %8.2f %8d %8d\n", "sum (" n " both wrote)", p, o, pm, om }' "$work/table"
    exit 0
fi
one=${1:-$here/testdata/export-classes/checked/package-derivatives.tex}
cp "$one" "$work/one.tex"
# The hundred pages; "new" has the same text with other numbers in its
# formulas.
python3 - "$work/hundred.tex" "$work/new.tex" "$work/hard.tex" "$work/hard-new.tex" "$work/one-hard.tex" <<'PY'
import sys
for name, offset, count in ((sys.argv[3], 0, 400), (sys.argv[4], 100000, 400), (sys.argv[5], 0, 3)):
    parts = []
    for j in range(1, count + 1):
        i = j + offset
        parts.append("\\section{Part %d}\nThe number $\\binom{n}{%d} + \\mathsf{w}$ lies in\n"
                     "\\begin{equation}\n\\begin{pmatrix} a & %d \\\\ c & d \\end{pmatrix} x = \\mathbb{R}^{%d}\n\\end{equation}\n"
                     "while the words of this paragraph go on for a while to fill the page with text that reads "
                     "as prose, line after line, with a formula $\\sqrt[3]{z_{%d}}$ in between.\n" % (j, i, i, i, i))
    open(name, "w").write("\\documentclass{article}\n\\usepackage{amsmath}\n\\begin{document}\n"
                          + "\n".join(parts) + "\\end{document}\n")
for name, offset in ((sys.argv[1], 0), (sys.argv[2], 100000)):
    parts = []
    for j in range(1, 401):
        i = j + offset
        parts.append("\\section{Part %d}\nThe quantity $x_{%d}^2 + \\frac{a}{b}$ grows as\n"
                     "\\begin{equation}\n\\int_0^{%d} f(t)\\,dt = \\sum_{k=1}^{n} \\frac{k^2}{%d}\n\\end{equation}\n"
                     "while the words of this paragraph go on for a while to fill the page with text that reads "
                     "as prose, line after line, with a formula $\\sqrt{y+%d}$ in between.\n" % (j, i, i, i, i))
    open(name, "w").write("\\documentclass{article}\n\\usepackage{amsmath}\n\\begin{document}\n"
                          + "\n".join(parts) + "\\end{document}\n")
PY
cp -R "$build/bin/styles" "$work/styles"
mkdir -p "$work/out" "$work/sockets"
chmod 700 "$work/sockets"
ours() {
    XDG_RUNTIME_DIR=$work/sockets XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache LW_MLBRIDGE_IDLE=30 \
        "$driver" --export webemit --mathml --styles "$work/styles" --keep "$work/out" "$work/$1.tex"
}
# The user's settings and the kept answers of TeX's file search are made by
# a first run of each document's head with no formula (it starts no
# converter): "cold" is the converter's first start, not the program's
# first run ever nor the first use of a package.
for doc in one one-hard hundred hard; do
    sed -n '1,/\\begin{document}/p' "$work/$doc.tex" > "$work/head-$doc.tex"
    printf 'Text.\n\\end{document}\n' >> "$work/head-$doc.tex"
    ours "head-$doc" >/dev/null 2>&1 || true
done
# The figures are wall seconds: the load the machine had goes with them.
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-10s %8s %12s %12s %12s\n' document pandoc "ours cold" "ours warm" "warm, new"
for doc in one one-hard hundred hard; do
    p=$(seconds pandoc -s --mathml "$work/$doc.tex" -o "$work/$doc.pandoc.html")
    rm -rf "$work/sockets/lumenwrite"
    c=$(seconds ours "$doc")
    w=$(seconds ours "$doc")
    n=-
    [ "$doc" = hundred ] && n=$(seconds ours new)
    [ "$doc" = hard ] && n=$(seconds ours hard-new)
    printf '%-10s %8s %12s %12s %12s\n' "$doc" "$p" "$c" "$w" "$n"
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
