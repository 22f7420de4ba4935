#!/usr/bin/env python3
"""The RTF export of every .tex document of a folder (and its subfolders),
checked by the readers a user has: unrtf parses each file without error;
LibreOffice (soffice, one run over all files for each target format)
opens each one: the PDF's text (pdftotext) holds the original document's
body words in order, each table of the RTF is a table in the .odt, each
table of the original (tabular, longtable) is one there too, and
the .odt's formula objects are counted against the formulas of the source.

    tools/rtf-export-check.py FOLDER|FILE.tex [--keep OUTFOLDER] [--min-share PERCENT] [--known LIST]
    tools/rtf-export-check.py --words-cases CASES

The exports are made by build/bin/docroundtrip --export rtfemit (the
Export command's road; LW_BUILD_DIR names another build folder).

Body words: the original is typeset by pdflatex (once, twice when its
.aux holds what a second run reads back, with the editor's
macro package on TeX's path, as the other export checks typeset it) with
tools/prose-words.tex read first, which holds the rule: what TeX sets in
mathematics and the names and date LaTeX prints by itself are read as
blanks, and each page is cropped to its text area (no running heads or
page numbers). The export carries formulas as objects that LibreOffice
draws apart from the lines, and writes its own names or none, so those
words cannot be expected in the same place; every other word is. Words are
read from both PDFs as tools/typeset-common.sh's lw_words reads them, cut
into runs of letters as the web page check cuts them; every word of the
original must be in the export's text in the same order (the export may
hold more), in drawing or in reading order. A document whose original does
not typeset has its words unchecked (its line says so).

Formulas of the source are counted in its text (inline $...$, \\(...\\),
displays $$...$$, \\[...\\] and each display environment once).
One line per document, then the formula share; the exit status is not zero
when a document fails or the share is below --min-share (default 0).
--known names a file of documents (base names, one a line, "#" comments)
whose failures are known and open: such a failure is reported as KNOWN and
not counted; a listed document that passes fails the run until it is taken
off the list.

--words-cases runs the word comparison over a table of cases (one a line:
LaTeX body | text of the export | the word reported, "-" for none); each
body is typeset in a small article document with amsmath, or as it stands
when it holds its own \\documentclass."""
import contextlib
import os
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
COMMON = os.path.join(HERE, "typeset-common.sh")
HOOK = os.path.join(HERE, "prose-words.tex")
sys.path.insert(0, os.path.join(HERE, "htmlcheck"))
from check_page import words as letter_words  # noqa: E402  (the web page check's runs of letters)
from check_page import read_back  # noqa: E402  (whether the next run reads the .aux back)
from check_page import joined_moved_letters  # noqa: E402  (a logo's moved letter and the word after it)
from check_page import moved_apart  # noqa: E402  (pieces a class sets apart)
from check_page import TABLE_ENVIRONMENTS, count_tables, tabular_environments, verbatim_environments  # noqa: E402  (the original's tables)
from in_order import equal_places, held, share_text  # noqa: E402  (the share of words held in order)
DISPLAY_ENVIRONMENTS = ("equation", "equation*", "align", "align*", "gather", "gather*", "multline",
                        "multline*", "eqnarray", "eqnarray*", "displaymath", "flalign", "flalign*", "alignat",
                        "alignat*", "numcases", "subnumcases")


def source_formulas(text, verbatim=("verbatim", "verbatim*", "lstlisting", "comment")):
    """The formulas of a LaTeX source, as the editor makes them: each
    display environment is one formula; none in verbatim text (of the
    environments named)."""
    text = re.sub(r"(?<!\\)%.*", "", text)
    names = "|".join(re.escape(name) for name in sorted(verbatim))
    text = re.sub(r"\\begin\{(" + names + r")\}.*?\\end\{\1\}", "", text, flags=re.S)
    text = re.sub(r"\\verb\*?([^A-Za-z*\s]).*?\1", "", text)
    body = text.split("\\begin{document}", 1)[-1]
    count = 0
    for env in DISPLAY_ENVIRONMENTS:
        pattern = r"\\begin\{" + re.escape(env) + r"\}.*?\\end\{" + re.escape(env) + r"\}"
        count += len(re.findall(pattern, body, flags=re.S))
        body = re.sub(pattern, " ", body, flags=re.S)
    # "\[" right after a command's name is that command's argument, not a display.
    for pattern in (r"\$\$.+?\$\$", r"(?<![A-Za-z])\\\[.+?\\\]", r"(?<![A-Za-z])\\\(.+?\\\)",
                    r"(?<!\\)\$(?:\\\$|[^$])+?(?<!\\)\$"):
        count += len(re.findall(pattern, body, flags=re.S))
        body = re.sub(pattern, " ", body, flags=re.S)
    return count


def run(args, **kw):
    return subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, **kw)


def pdf_words(pdf, options=""):
    """The words of a PDF as lw_words reads them, as runs of letters."""
    out = run(["sh", "-c", '. "$0"; lw_words "$1" "$2"', COMMON, pdf, options]).stdout
    return letter_words(out.decode("utf-8", "replace"))


def text_words(text):
    """The same of text pdftotext wrote."""
    out = run(["sh", "-c", '. "$0"; lw_text_words', COMMON], input=text.encode("utf-8")).stdout
    return letter_words(out.decode("utf-8", "replace"))


def prose_words(document, folder, build, limit):
    """The body words of the original (see the rule above) in drawing and
    in reading order, or None when pdflatex makes no PDF of it."""
    base = os.path.splitext(os.path.basename(document))[0]
    os.makedirs(folder, exist_ok=True)
    shutil.copy(document, os.path.join(folder, base + ".tex"))
    docfolder = os.path.dirname(os.path.abspath(document))
    env = dict(os.environ, TEXINPUTS=f".:{docfolder}:{build}/bin:", BIBINPUTS=f".:{docfolder}:")
    aux = os.path.join(folder, base + ".aux")
    # Typeset again when the first run wrote to the .aux what the next one
    # reads back (labels, a package's data): the document as it settles.
    for attempt in range(2):
        try:
            subprocess.run(["pdflatex", "-interaction=nonstopmode", "-jobname", base,
                            "\\input{%s}\\input{%s.tex}" % (HOOK, base)], cwd=folder, env=env,
                           stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=limit)
        except subprocess.TimeoutExpired:
            break
        if attempt == 0 and not (os.path.isfile(aux) and read_back(open(aux, encoding="latin-1").read())):
            break
        # The lists of contents, figures and tables stay as the first run
        # leaves them (empty): the second run is for what the .aux holds.
        for listing in ("toc", "lof", "lot"):
            with contextlib.suppress(FileNotFoundError):
                os.remove(os.path.join(folder, base + "." + listing))
    pdf = os.path.join(folder, base + ".pdf")
    if not os.path.isfile(pdf) or os.path.getsize(pdf) == 0:
        return None
    crop = run(["sh", "-c", '. "$0"; lw_text_area_crop "$1"', COMMON,
                os.path.join(folder, base + ".log")]).stdout.decode().rstrip("\n")
    return [pdf_words(pdf, "-raw" + crop), pdf_words(pdf, crop)]


def first_missing(expected, found):
    """The index of the first expected word the found ones do not hold in
    order, or None."""
    at = 0
    for i, w in enumerate(expected):
        while at < len(found) and found[at] != w:
            at += 1
        if at == len(found):
            return i
        at += 1
    return None


# A ligature of a font that has no table of letters (a bitmap font, as T1
# text is set without scalable fonts) reads as nothing in the original:
# "di erent", "rst". Both sides are compared with the letters a ligature
# can stand for taken as a break, so "different" is "di erent" on both.
LIGATURE_LETTERS = re.compile("ffi|ffl|ff|fi|fl")


def ligature_free(words):
    """The pieces, and for each the word it comes from (to report)."""
    pairs = [(piece, w) for w in words for piece in LIGATURE_LETTERS.split(w) if piece]
    return [p for p, _ in pairs], [w for _, w in pairs]


def words_lost(originals, exports):
    """None when the running words of some order of the original are held
    in order by some order of the export, and so is each piece a class
    moves, wherever it stands; else the first word lost (with the three
    before it) of the first pair. Letter case is the class's typography
    (capitals in titles, small capitals) and is not compared."""
    first = None
    for original in originals:
        body, pieces = moved_apart([w.lower() for w in original])
        for export in exports:
            export, _ = ligature_free([w.lower() for w in export])
            for words in [body] + pieces:
                expected, source = ligature_free(words)
                lost = first_missing(expected, export)
                if lost is not None:
                    break
            if lost is None:
                return None
            if first is None:
                first = " ".join(dict.fromkeys(source[max(0, lost - 3):lost + 1]))
    return first


def words_count(original):
    """The words of the original words_held counts (the markers of pieces
    a class moves are none)."""
    body, moved = moved_apart(original)
    return len(body) + sum(len(p) for p in moved)


def words_held(originals, exports):
    """(found, total): how many words of the original the export holds in
    order, in the best pair of orders, by the rule of words_lost (each
    piece a class moves a sequence of its own, ligature letters taken as
    breaks, letter case not compared): a longest common subsequence of the
    pieces, a word counted when all its pieces are held. A figure beside
    the verdict."""
    best = None
    for original in originals:
        body, moved = moved_apart([w.lower() for w in original])
        total = len(body) + sum(len(p) for p in moved)
        for export in exports:
            places = equal_places(ligature_free([w.lower() for w in export])[0])
            found = 0
            for words in [body] + moved:
                pairs = [(piece, k) for k, w in enumerate(words) for piece in LIGATURE_LETTERS.split(w) if piece]
                kept = held([p for p, _ in pairs], places)
                lacking = {pairs[i][1] for i in set(range(len(pairs))) - set(kept)}
                found += len(words) - len(lacking)
            if best is None or found * max(best[1], 1) > best[0] * max(total, 1):
                best = (found, total)
    return best


def words_cases(path):
    """The comparison over a table of cases; 0 when every case answers as
    the table says."""
    build = os.path.abspath(os.environ.get("LW_BUILD_DIR", os.path.join(HERE, "..", "build")))
    work = tempfile.mkdtemp(prefix="lw_rtfwords_")
    failures = cases = 0
    try:
        for line in open(path, encoding="utf-8"):
            if line.startswith("#") or not line.strip():
                continue
            parts = [part.strip() for part in line.split("|")]
            body, export, expected = parts[:3]
            # An optional fourth column: the words held in order, "found/total".
            share = parts[3] if len(parts) > 3 else None
            cases += 1
            document = os.path.join(work, f"case{cases}.tex")
            with open(document, "w", encoding="utf-8") as f:
                if "\\documentclass" in body:  # a whole document of another class
                    f.write(body + "\n")
                else:
                    f.write("\\documentclass{article}\\usepackage{amsmath}\n\\begin{document}\n"
                            + body + "\n\\end{document}\n")
            original = prose_words(document, os.path.join(work, f"o{cases}"), build, 60)
            if original is None:
                got = "(does not typeset)"
            else:
                lost = words_lost(original, [text_words(export)])
                got = "-" if lost is None else lost.split()[-1]
                if share is not None:
                    got += " %d/%d" % words_held(original, [text_words(export)])
                    expected += " " + share
            if got != expected:
                failures += 1
                print(f"FAIL {body} | {export}: reported {got}, expected {expected}")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print(f"{cases - failures} of {cases} word cases hold")
    return 1 if failures or not cases else 0


def rtf_table_count(rtf):
    """The tables an RTF file writes: each table of the text opens with its
    row properties (\\trowd) once; a table nested in a cell repeats them in
    every row (\\nesttableprops) and ends where no nested row of its depth
    follows its last one."""
    top = len(re.findall(r"(?<!\\nesttableprops)\\trowd", rtf))
    nested = len(re.findall(r"\\nestrow\}\{\\nonesttables\\par\}(?!\s*\\pard\\intbl\\itap[2-9])", rtf))
    return top + nested


def odt_counts(path):
    """(tables, formula objects) of an .odt."""
    with zipfile.ZipFile(path) as z:
        content = z.read("content.xml").decode("utf-8", "replace")
        manifest = z.read("META-INF/manifest.xml").decode("utf-8", "replace")
    tables = len(re.findall(r"<table:table ", content))
    formulas = len(re.findall(r'manifest:media-type="application/vnd.oasis.opendocument.formula"', manifest))
    return tables, formulas


def main():
    args = sys.argv[1:]
    if len(args) == 2 and args[0] == "--words-cases":
        return words_cases(args[1])
    if not args or not os.path.exists(args[0]):
        print(__doc__, file=sys.stderr)
        return 2
    source = args[0]
    keep = None
    min_share = 0.0
    if "--keep" in args:
        keep = args[args.index("--keep") + 1]
    if "--min-share" in args:
        min_share = float(args[args.index("--min-share") + 1])
    known = set()
    if "--known" in args:
        with open(args[args.index("--known") + 1], encoding="utf-8") as f:
            known = {line.split("#")[0].strip() for line in f} - {""}
    build = os.path.abspath(os.environ.get("LW_BUILD_DIR", os.path.join(HERE, "..", "build")))
    driver = os.path.join(build, "bin", "docroundtrip")
    for program in ("unrtf", "soffice", "pdftotext", "pdflatex"):
        if not shutil.which(program):
            print(f"{sys.argv[0]}: {program} is not installed", file=sys.stderr)
            return 2
    if not os.access(driver, os.X_OK):
        print(f"{sys.argv[0]}: {driver} not found; build the target docroundtrip first", file=sys.stderr)
        return 2
    work = tempfile.mkdtemp(prefix="lw_rtfcheck_")
    # The documents are read from a copy of the folder, as the other checks
    # read theirs: the editor keeps a working store beside each document it
    # opens, and the checks running beside this one copy the same folder.
    if os.path.isdir(source):
        copy = os.path.join(work, "documents")
        shutil.copytree(source, copy)
        documents = sorted(os.path.join(d, f) for d, _, fs in os.walk(copy) for f in fs if f.endswith(".tex"))
    else:
        documents = [source]
    # LW_EXPORT_EXCLUDE names documents (file names, blank-separated) left
    # out, as for the other exports' checks (tools/export-check.sh).
    excluded = set(os.environ.get("LW_EXPORT_EXCLUDE", "").split())
    documents = [d for d in documents if os.path.basename(d) not in excluded]
    try:
        exported = keep or os.path.join(work, "exported")
        os.makedirs(exported, exist_ok=True)
        # The driver's settings and style files are the check's own, as in
        # tools/export-check.sh: the user's settings, which other programs
        # change meanwhile (the style folder), must not decide the export.
        styles = os.path.join(work, "styles")
        shutil.copytree(os.path.join(build, "bin", "styles"), styles)
        driver_env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(work, "config"))
        driven = run([driver, "--export", "rtfemit", "--styles", styles, "--keep", exported] + documents,
                     env=driver_env).stdout.decode("utf-8", "replace")
        # A document the editor does not open (broken on purpose) has nothing to export.
        unopened = set(re.findall(r"^FAIL (.+?)\.tex: does not open", driven, flags=re.M))
        rtf = os.path.join(work, "rtf")
        os.makedirs(rtf)
        names = []
        for document in documents:
            base = os.path.splitext(os.path.basename(document))[0]
            made = os.path.join(exported, base + ".rtfemit.tex")
            if os.path.isfile(made) and os.path.getsize(made) > 0:
                shutil.copy(made, os.path.join(rtf, base + ".rtf"))
            names.append(base)
        files = sorted(os.path.join(rtf, f) for f in os.listdir(rtf))
        # The originals are typeset while LibreOffice converts.
        jobs = ThreadPoolExecutor(max_workers=int(os.environ.get("LW_TYPESET_JOBS", "2")))
        limit = int(os.environ.get("LW_TYPESET_LIMIT", "300"))
        originals = [jobs.submit(prose_words, document, os.path.join(work, "o", str(i)), build, limit)
                     if name not in unopened else None for i, (document, name) in enumerate(zip(documents, names))]
        profile = "file://" + os.path.join(work, "profile")
        for target in ("pdf", "odt"):
            if files:
                run(["soffice", "-env:UserInstallation=" + profile, "--headless", "--convert-to", target,
                     "--outdir", os.path.join(work, target)] + files, timeout=600)
        failures = skipped = knowns = 0
        total_formulas = total_objects = 0
        total_found = total_words = 0
        for document, base, original in zip(documents, names, originals):
            path = os.path.join(rtf, base + ".rtf")
            source = open(document, encoding="latin-1").read()
            verbatim = verbatim_environments(source, os.path.dirname(os.path.abspath(document)))
            formulas = source_formulas(source, verbatim)
            own_folder = os.path.dirname(os.path.abspath(document))
            source_tables = count_tables(source, verbatim, TABLE_ENVIRONMENTS | tabular_environments(source, own_folder))
            why = None
            unchecked = ""
            shown = ""
            objects = 0
            if base in unopened:
                print(f"SKIP {base}: the editor does not open it")
                skipped += 1
                continue
            if not os.path.isfile(path):
                why = "not exported"
            else:
                # unrtf writes the pictures it meets into its working
                # folder: the check's own, never the caller's.
                parsed = run(["unrtf", "--text", path], cwd=work)
                pdf = os.path.join(work, "pdf", base + ".pdf")
                odt = os.path.join(work, "odt", base + ".odt")
                if parsed.returncode != 0 or parsed.stderr.strip():
                    why = "unrtf: " + parsed.stderr.decode("utf-8", "replace").strip()[:120]
                elif not os.path.isfile(pdf) or not os.path.isfile(odt):
                    why = "LibreOffice does not open it"
                else:
                    # The words in the order the PDFs draw them, else in
                    # pdftotext's reading order (a float or a table's
                    # columns may read apart in one of them).
                    lost = None
                    original = original.result()
                    if original is None:
                        unchecked = " (words not checked: pdflatex does not typeset the original)"
                    else:
                        exports = [pdf_words(pdf, "-raw"), pdf_words(pdf)]
                        have = {w.lower() for export in exports for w in export}
                        original = [joined_moved_letters([w.lower() for w in words], have) for words in original]
                        lost = words_lost(original, exports)
                        # Every word held when none is lost: the longest
                        # common subsequence is asked only of the others.
                        held_words = (words_count(original[0]),) * 2 if lost is None else words_held(original, exports)
                        total_found += held_words[0]
                        total_words += held_words[1]
                        shown = "; " + share_text(*held_words)
                    tables, objects = odt_counts(odt)
                    rtf_tables = rtf_table_count(open(path, encoding="latin-1").read())
                    if lost:
                        why = f'the PDF lacks the last of "{lost}" (or has it out of order)'
                    elif tables < rtf_tables:
                        why = f"{rtf_tables} tables written, {tables} read as tables"
                    elif tables < source_tables:
                        # A table of the original written as loose text.
                        why = f"{source_tables} tables in the original, {tables} in the .odt"
            total_formulas += formulas
            total_objects += min(objects, formulas)
            verdict = "FAIL" if why else "OK  "
            if base in known:
                if why:
                    verdict = "KNOWN"
                    knowns += 1
                else:
                    verdict, why = "FAIL", "passes now: take it off the known list"
            if verdict == "FAIL":
                failures += 1
            print(f"{verdict} {base}: formulas {objects}/{formulas}" + (f" ({why})" if why else unchecked) + shown)
        share = 100.0 * total_objects / total_formulas if total_formulas else 100.0
        print(f"{len(documents) - skipped - failures - knowns} of {len(documents) - skipped} documents read by unrtf and "
              f"LibreOffice with their words in order ({skipped} skipped, {knowns} known failures); "
              f"formula objects {total_objects} of {total_formulas} ({share:.1f} %); {share_text(total_found, total_words)}")
        jobs.shutdown()
        return 1 if failures or share < min_share else 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
