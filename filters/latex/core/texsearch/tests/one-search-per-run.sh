#!/bin/sh
# One run of the export program exporting two documents, each in its own
# folder, with each export filter: TeX's file search is asked once for each
# installed file in the whole run (the reader and the export filter share
# its answers, and so do the documents), a document's second package is
# still searched for, and a package beside a document is read from there,
# never searched for. A stand-in kpsewhich on PATH answers from a made-up
# installation and logs each run.
#
#   one-search-per-run.sh BUILD_DIR
set -eu
build=$1
driver=$build/bin/docroundtrip
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/texmf" "$work/first" "$work/second" "$work/sockets" "$work/out"
chmod 700 "$work/sockets"
cat > "$work/bin/kpsewhich" <<STANDIN
#!/bin/sh
echo "\$*" >> "$work/searches"
for name in "\$@"; do
    if [ -f "$work/texmf/\$name" ]; then echo "$work/texmf/\$name"; fi
done
STANDIN
chmod +x "$work/bin/kpsewhich"
printf '\\ProvidesPackage{lwsone}\n\\newcommand{\\one}{1}\n' > "$work/texmf/lwsone.sty"
printf '\\ProvidesPackage{lwstwo}\n\\newcommand{\\two}{2}\n' > "$work/texmf/lwstwo.sty"
printf '\\ProvidesPackage{lwsown}\n\\newcommand{\\own}{3}\n' > "$work/second/lwsown.sty"
body='\begin{document}\section{Start}Words and $x_1+y^2$ and more words.\[ a=\frac{b}{c} \]\end{document}'
printf '\\documentclass{article}\n\\usepackage{lwsone}\n%s\n' "$body" > "$work/first/first.tex"
printf '\\documentclass{article}\n\\usepackage{lwsone}\n\\usepackage{lwsown}\n\\usepackage{lwstwo}\n%s\n' "$body" > "$work/second/second.tex"

status=0
for filter in webemit rtfemit ltxport; do
    : > "$work/searches"
    mathml=
    [ "$filter" = webemit ] && mathml=--mathml
    if ! PATH="$work/bin:$PATH" XDG_RUNTIME_DIR="$work/sockets" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" LW_MLBRIDGE_IDLE=5 \
        "$driver" --export "$filter" $mathml --styles "$build/bin/styles" --keep "$work/out" \
        "$work/first/first.tex" "$work/second/second.tex" > "$work/driver.out" 2>&1; then
        echo "FAIL $filter: the export failed"; cat "$work/driver.out"; status=1; continue
    fi
    asked=$(tr ' ' '\n' < "$work/searches" | grep -v '^$' | sort)
    for name in article.cls lwsone.sty lwstwo.sty; do
        count=$(printf '%s\n' "$asked" | grep -cx "$name" || true)
        if [ "$count" != 1 ]; then
            echo "FAIL $filter: $name searched for $count times, not once"; status=1
        fi
    done
    if printf '%s\n' "$asked" | grep -qx lwsown.sty; then
        echo "FAIL $filter: the package beside its document was searched for"; status=1
    fi
    if [ "$status" = 0 ]; then echo "ok $filter: $(tr '\n' '|' < "$work/searches")"; else sed "s/^/  search: /" "$work/searches"; fi
done
exit $status
