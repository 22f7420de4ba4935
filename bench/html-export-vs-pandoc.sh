#!/bin/sh
# HTML export with formulas as MathML beside pandoc -s --mathml, one run
# each, on a one-page document and on a document of about a hundred pages
# (made here: sections of prose with inline and displayed formulas).
# Prints the wall seconds of: pandoc; the editor's export with a cold
# formula converter (a fresh socket folder: the converter server starts);
# the same again with the server warm. The editor's figure is
# build/bin/docroundtrip --export webemit --mathml: it opens the document
# through the editor's document class and writes the page, as the Export
# command does.
#
#   bench/html-export-vs-pandoc.sh [ONE_PAGE.tex]
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=${LW_BUILD_DIR:-$here/build}
driver=$build/bin/docroundtrip
for program in pandoc "$driver"; do
    command -v "$program" >/dev/null 2>&1 || { echo "$0: $program not found" >&2; exit 2; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
one=${1:-$here/testdata/export-classes/checked/package-derivatives.tex}
cp "$one" "$work/one.tex"
python3 - "$work/hundred.tex" <<'PY'
import sys
parts = []
for i in range(1, 401):
    parts.append("\\section{Part %d}\nThe quantity $x_{%d}^2 + \\frac{a}{b}$ grows as\n"
                 "\\begin{equation}\n\\int_0^{%d} f(t)\\,dt = \\sum_{k=1}^{n} \\frac{k^2}{%d}\n\\end{equation}\n"
                 "while the words of this paragraph go on for a while to fill the page with text that reads "
                 "as prose, line after line, with a formula $\\sqrt{y+%d}$ in between.\n" % (i, i, i, i, i))
open(sys.argv[1], "w").write("\\documentclass{article}\n\\usepackage{amsmath}\n\\begin{document}\n"
                             + "\n".join(parts) + "\\end{document}\n")
PY
cp -R "$build/bin/styles" "$work/styles"
mkdir -p "$work/out" "$work/sockets"
chmod 700 "$work/sockets"
seconds() {
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1 || true
    end=$(date +%s.%N)
    echo "$start $end" | awk '{ printf "%.2f", $2 - $1 }'
}
ours() {
    XDG_RUNTIME_DIR=$work/sockets XDG_CONFIG_HOME=$work/config LW_MLBRIDGE_IDLE=30 \
        "$driver" --export webemit --mathml --styles "$work/styles" --keep "$work/out" "$work/$1.tex"
}
printf '%-10s %8s %12s %12s\n' document pandoc "ours cold" "ours warm"
for doc in one hundred; do
    p=$(seconds pandoc -s --mathml "$work/$doc.tex" -o "$work/$doc.pandoc.html")
    rm -rf "$work/sockets/lumenwrite"
    c=$(seconds ours "$doc")
    w=$(seconds ours "$doc")
    printf '%-10s %8s %12s %12s\n' "$doc" "$p" "$c" "$w"
done
