# Shell functions shared by tools/roundtrip.sh and tools/export-check.sh:
# the driver program, the list of documents, the words TeX printed, and the
# typesetting of every document beside the file the driver made of it.
# Sourced, not run.

# Sets build and driver (build/bin/docroundtrip, or LW_BUILD_DIR's); exits
# with 2 when the driver is not built. $1: the repository's folder.
lw_find_driver() {
    build=${LW_BUILD_DIR:-$1/build}
    build=$(cd "$build" && pwd)
    driver=$build/bin/docroundtrip
    if [ ! -x "$driver" ]; then
        echo "$0: $driver not found; build the target docroundtrip first" >&2
        exit 2
    fi
}

# Copies the program's style folder into the run's folder $1 (as
# $1/styles/) for the driver's --styles: the driver opens the style file for
# writing, as the program does, and the checks that run beside this one
# each have a copy of their own.
lw_private_styles() {
    cp -R "$build/bin/styles" "$1/styles"
}

# The folder a check reads its documents from: a copy of FOLDER in WORK
# (FOLDER itself when it is one file). The program keeps a working store
# beside each document it opens, and the checks that run side by side over
# one folder (the round trips, the exports) would otherwise open the same
# file at the same moment and take the same store's name.
lw_private_documents() {
    if [ -d "$1" ]; then
        cp -R "$1" "$2/documents"
        echo "$2/documents"
    else
        echo "$1"
    fi
}

# What the first pdflatex run of a document of FOLDER (the check's copy)
# reads besides the document itself: every file of the folder (a document
# inputs its neighbours), by name and content. Sets LW_DOCUMENTS_ROOT and
# LW_DOCUMENTS_KEY for lw_first_run; LW_DOCUMENTS_KEY stays empty (no run
# shared) when no cache folder is named or the check is over one file.
lw_documents_key() {
    LW_DOCUMENTS_ROOT=$1
    LW_DOCUMENTS_KEY=
    if [ -n "${LW_TYPESET_CACHE:-}" ] && [ -d "$1" ]; then
        LW_DOCUMENTS_KEY=$(cd "$1" && find . -type f | LC_ALL=C sort | tr '\n' '\0' | xargs -0 sha256sum | sha256sum)
        LW_DOCUMENTS_KEY=${LW_DOCUMENTS_KEY%% *}
    fi
    export LW_DOCUMENTS_ROOT LW_DOCUMENTS_KEY
}

# One pdflatex run of $base.tex in folder $1, at the instant $instant, with
# the document's folder and the build's macro package on TeX's path; its
# exit status. $2...: more pdflatex options.
lw_pdflatex() {
    (dir=$1 && shift && cd "$dir" &&
        SOURCE_DATE_EPOCH=$instant FORCE_SOURCE_DATE=1 TEXINPUTS=".:$docfolder:$build/bin:" BIBINPUTS=".:$docfolder:" \
            timeout "$limit" pdflatex -recorder -interaction=nonstopmode "$@" "$base.tex" >/dev/null 2>&1)
}

# The first pdflatex run of the original ORIGINAL, copied to FOLDER as
# $base.tex (lw_prepare_pair), as lw_pdflatex runs it; sets instant (the
# seconds since 1970 that TeX took for the time: the file compared with the
# original is typeset at the same instant, and so are later passes).
# The checks of one test run that typeset the same original (the round
# trips of a folder, edited and not; the LaTeX export's check) share this
# run: the first to need it makes it under a lock in LW_TYPESET_CACHE (a
# folder that the test run empties first), keyed by all it reads (the
# original's content and place, every file of its folder, the time limit);
# the others wait for it and copy what it left (PDF, log, aux, the files
# bibtex and makeindex read). Without a cache folder each check makes its
# own. Arguments: ORIGINAL FOLDER.
lw_first_run() {
    if [ -z "${LW_TYPESET_CACHE:-}" ] || [ -z "${LW_DOCUMENTS_KEY:-}" ]; then
        instant=${SOURCE_DATE_EPOCH:-$(date +%s)}
        lw_pdflatex "$2" || true
        return 0
    fi
    key=$({ echo "first run, time limit $limit"; echo "${1#"$LW_DOCUMENTS_ROOT"/}"; echo "$LW_DOCUMENTS_KEY"; cat "$2/$base.tex"; } | sha256sum)
    entry=$LW_TYPESET_CACHE/${key%% *}
    mkdir -p "$LW_TYPESET_CACHE"
    # Made in a folder of its own and renamed when whole: a run cut off
    # (the test's time limit) leaves no entry behind, only a folder the next
    # check clears.
    (
        flock 9
        if [ ! -d "$entry" ]; then
            rm -rf "$entry.new"
            mkdir -p "$entry.new/o"
            cp "$2/$base.tex" "$entry.new/o/$base.tex"
            instant=${SOURCE_DATE_EPOCH:-$(date +%s)}
            lw_pdflatex "$entry.new/o" || true
            echo "$instant" > "$entry.new/instant"
            mv "$entry.new" "$entry"
        fi
    ) 9> "$entry.lock"
    cp -R "$entry/o/." "$2/"
    instant=$(cat "$entry/instant")
}

# Writes the .tex documents of FOLDER (sorted) to LIST, leaving out those
# whose file names EXCLUDE names (blank-separated).
lw_list_documents() {
    find "$1" -type f -name '*.tex' | LC_ALL=C sort > "$2"
    for name in $3; do
        awk -v n="$name" '{ k = $0; sub(/.*\//, "", k); if (k != n) print }' "$2" > "$2.keep"
        mv "$2.keep" "$2"
    done
}

# The words pdftotext reads from PDF, one a line ($2: more pdftotext
# options, such as -raw): a hyphen at a line's end joined to the next line
# and every "-" dropped, ligatures spelt out, words of digits dropped.
lw_words() {
    pdftotext $2 -enc UTF-8 -nopgbrk "$1" - 2>/dev/null | lw_text_words
}

# pdftotext's options that crop each page to the text area whose line
# tools/text-area.tex wrote to the TeX log $1; nothing without that line.
# TeX's points to the PDF's; a few points of room for the first line's
# ascenders and the last line's descenders (a head or a foot stands well
# over ten points away).
lw_text_area_crop() {
    awk '/^lw-text-area [0-9.]+ [0-9.]+$/ {
             top = $2 * 72 / 72.27; height = $3 * 72 / 72.27
             top = top - 4 > 0 ? top - 4 : 0
             printf " -x 0 -W 100000 -y %.0f -H %.0f\n", top, height + 10; exit }' "$1" 2>/dev/null || true
}

# The same words of text read from standard input (what pdftotext wrote).
lw_text_words() {
    sed -e ':a' -e '/-$/{N;s/-\n//;ba' -e '}' |
        sed -e 's/ﬁ/fi/g; s/ﬂ/fl/g; s/ﬀ/ff/g; s/ﬃ/ffi/g; s/ﬄ/ffl/g' |
        tr -d -- '-' | tr -s '[:space:]' '\n' | grep -v -E '^[0-9]*$' || true
}

# The first word of the first file (one word a line) that the second does
# not hold in order; nothing when it holds them all. Words of two letters
# in a row are compared as words, in order; the rest (a formula's letters,
# signs and primes as pdftotext cuts them apart) are compared as characters:
# each one the original shows must be shown by the export within eight
# words of where the original has it, in any order, since pdftotext reads
# the glyphs of a display in an order of their positions (eqnarray's three
# columns, align's pairs, a tall sum that reaches the line before). The
# counters start as numbers: an unset one would index the array as "", not
# as 0, and the comparison would never begin; the first file is told by its
# name, as an empty one would make NR == FNR hold for the second.
lw_missing_words() {
    awk 'function formula(w) { return w !~ /[A-Za-z][A-Za-z]/ }
         function pool(w,   c, k, m) { m = split(w, c, ""); for (k = 1; k <= m; k++) shown[c[k]]++ }
         # Settles the original words first..last-1 against what the export
         # showed since the last word matched (the anchor-th); prints the
         # word whose character has been owed for more than eight anchors.
         function settle(first, last, anchor,   c, k, m, j, ch, pay, worst) {
             for (ch in shown) {
                 pay = owed[ch] < shown[ch] ? owed[ch] : shown[ch]
                 owed[ch] -= pay
                 if (anchor - spareAt[ch] > 8) spare[ch] = 0
                 if (shown[ch] > pay) { spare[ch] += shown[ch] - pay; spareAt[ch] = anchor }
                 delete shown[ch]
             }
             for (k = first; k < last; k++) {
                 if (!formula(want[k])) continue
                 m = split(want[k], c, "")
                 for (j = 1; j <= m; j++) {
                     ch = c[j]
                     if (spare[ch] > 0 && anchor - spareAt[ch] <= 8) spare[ch]--
                     else { if (!(owed[ch] > 0)) { owedAt[ch] = anchor; owedBy[ch] = k } owed[ch]++ }
                 }
             }
             worst = -1
             for (ch in owed)
                 if (owed[ch] > 0 && (anchor - owedAt[ch] > 8 || last >= n) && (worst < 0 || owedBy[ch] < worst))
                     worst = owedBy[ch]
             if (worst >= 0) { print want[worst]; return 1 }
             return 0
         }
         BEGIN { n = 0; i = 0; gap = 0; anchors = 0 }
         FILENAME == ARGV[1] { want[n++] = $0; next }
         {
             while (i < n && formula(want[i])) i++
             if (i < n && $0 == want[i]) {
                 if (settle(gap, i, ++anchors)) { done = 1; exit }
                 gap = ++i
             } else if (formula($0)) pool($0)
         }
         END {
             if (done) exit
             while (i < n && formula(want[i])) i++
             if (i < n) { if (!settle(gap, i, anchors + 9)) print want[i]; exit }
             settle(gap, n, anchors + 9)
         }' "$1" "$2"
}

# Runs "SELF --typeset-one DOCUMENT MADE WORK/n BUILD" for every document
# of LIST whose made file KEEP/NAME.SUFFIX is there, JOBS at once; the
# answer lands in WORK/n.result ("no: MISSING" where the file is missing,
# unless CHECK_MISSING is set: then SELF is run for it too and says whether
# the original typesets). Arguments: SELF LIST KEEP SUFFIX WORK BUILD JOBS
# MISSING [CHECK_MISSING].
lw_typeset_all() {
    n=0
    while IFS= read -r document; do
        n=$((n + 1))
        base=$(basename "$document" .tex)
        printf '%s\0%s\0%s\0' "$document" "$3/$base.$4" "$5/$n"
    done < "$2" > "$5/jobs"
    xargs -0 -n 3 -P "$7" sh -c '
        if [ -s "$2" ] || [ -n "'"${9:-}"'" ]; then
            sh "$0" --typeset-one "$1" "$2" "$3" "'"$6"'" > "$3.result" 2>&1
        else
            mkdir -p "$3"; echo "no: '"$8"'" > "$3.result"
        fi' "$1" < "$5/jobs"
}

# Prints the driver's line of each document of LIST (in the list's order,
# from the driver's output DRIVER_OUT) with the typesetting answer after it;
# a document whose answer is "no" fails; one the driver could not handle
# whose original does not typeset either is skipped (SKIP), not counted as
# a failure. Sets total, failures and skipped.
# Arguments: LIST DRIVER_OUT WORK.
lw_report() {
    failures=0
    total=0
    skipped=0
    knowns=0
    words_found=0
    words_total=0
    grep -E '^(OK|FAIL)' "$2" > "$3/lines" || true
    exec 3< "$3/lines"
    while IFS= read -r document; do
        total=$((total + 1))
        IFS= read -r line <&3 || line="FAIL $(basename "$document"): no report"
        result=$(head -n 1 "$3/$total.result" 2>/dev/null || echo "no: not checked")
        [ -n "$result" ] || result="no: not checked"
        # The check's share of words held in order, on a line of its own
        # after the answer: "words in order 99.5 % (199/200)".
        share=$(sed -n 's/^\(words in order .*(\([0-9]*\)\/\([0-9]*\))\)$/\2 \3 \1/p' "$3/$total.result" 2>/dev/null | head -n 1)
        shown=
        if [ -n "$share" ]; then
            words_found=$((words_found + ${share%% *}))
            share=${share#* }
            words_total=$((words_total + ${share%% *}))
            shown="; ${share#* }"
        fi
        verdict=${result%%:*}
        why=
        [ "$verdict" = "$result" ] || why=" (${result#*: })"
        case $verdict in
            yes) ;;
            known) knowns=$((knowns + 1)) ;;
            skip)
                skipped=$((skipped + 1))
                case $line in FAIL*) line="SKIP${line#FAIL}" ;; esac
                ;;
            *)
                verdict=no
                case $line in OK*) line="FAIL${line#OK  }" ;; esac
                ;;
        esac
        case $line in FAIL*) failures=$((failures + 1)) ;; esac
        # printf, not echo: the reason quotes TeX, and the shell's echo
        # would read "\r", "\t", "\f", "\v" in it as escapes.
        printf '%s\n' "$line typeset=$verdict$why$shown"
    done < "$1"
    exec 3<&-
}

# The share of words held in order summed over the documents lw_report
# read it for.
lw_share_text() {
    awk -v f="$words_found" -v t="$words_total" 'BEGIN {
        printf "words in order %.1f %% (%d/%d)\n", t ? 100 * f / t : 100, f, t }'
}

# For one document's check: sets base, docfolder, passes and limit, and
# copies ORIGINAL to WORK/o and the file MADE of it to WORK/SUB, both as
# NAME.tex. Arguments: ORIGINAL MADE WORK SUB.
lw_prepare_pair() {
    passes=${LW_TYPESET_PASSES:-2}
    limit=${LW_TYPESET_LIMIT:-300}
    base=$(basename "$1" .tex)
    docfolder=$(cd "$(dirname "$1")" && pwd)
    mkdir -p "$3/o" "$3/$4"
    cp "$1" "$3/o/$base.tex"
    if [ -e "$2" ]; then cp "$2" "$3/$4/$base.tex"; fi
}
