#!/usr/bin/env python3
"""The RTF export of every .tex document of a folder (and its subfolders),
checked by the readers a user has: unrtf parses each file without error;
LibreOffice (soffice, one run over all files for each target format)
opens each one: the PDF's text (pdftotext) holds the document's body words
in order, each table of the RTF is a table in the .odt, and the .odt's
formula objects are counted against the formulas of the source.

    tools/rtf-export-check.py FOLDER|FILE.tex [--keep OUTFOLDER] [--min-share PERCENT]

The exports are made by build/bin/docroundtrip --export rtfemit (the
Export command's road; LW_BUILD_DIR names another build folder). Body
words are the words of the RTF's running text (notes, pictures and objects
left out), letters only, three or more of them; formulas of the source are counted in its text (inline $...$,
\\(...\\), displays $$...$$, \\[...\\] and each display environment once).
One line per document, then the formula share; the exit status is not zero
when a document fails or the share is below --min-share (default 0)."""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
DISPLAY_ENVIRONMENTS = ("equation", "equation*", "align", "align*", "gather", "gather*", "multline",
                        "multline*", "eqnarray", "eqnarray*", "displaymath", "flalign", "flalign*", "alignat",
                        "alignat*")


def source_formulas(text):
    """The formulas of a LaTeX source, as the editor makes them: each
    display environment is one formula."""
    text = re.sub(r"(?<!\\)%.*", "", text)
    text = re.sub(r"\\begin\{(verbatim\*?|lstlisting|comment)\}.*?\\end\{\1\}", "", text, flags=re.S)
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


def body_text(rtf):
    """The text of the body of an RTF file as a reader shows it in the
    flow: notes, pictures, objects and destinations left out, control
    words dropped, escaped characters kept."""
    out = []
    skip_depth = None
    depth = 0
    i = 0
    n = len(rtf)
    while i < n:
        c = rtf[i]
        if c == "{":
            depth += 1
            m = re.match(r"\{(\\\*|\\footnote|\\pict|\\object|\\fonttbl|\\colortbl|\\stylesheet|\\listtable|\\listoverridetable)", rtf[i:])
            if m and skip_depth is None:
                skip_depth = depth
            i += 1
        elif c == "}":
            if skip_depth == depth:
                skip_depth = None
            depth -= 1
            i += 1
        elif c == "\\":
            m = re.match(r"\\([a-z]+)(-?\d+)? ?|\\'([0-9a-f]{2})|\\(.)", rtf[i:], flags=re.S)
            if skip_depth is None:
                if m.group(1) in ("par", "line", "cell", "row", "tab"):
                    out.append(" ")
                elif m.group(1) == "u" and m.group(2):
                    out.append(chr(int(m.group(2)) % 65536))
                elif m.group(3):
                    out.append(chr(int(m.group(3), 16)))
                elif m.group(4) and m.group(4) in "{}\\":
                    out.append(m.group(4))
                elif m.group(4):
                    out.append(" ")
            i += m.end()
        else:
            if skip_depth is None:
                out.append(" " if c in "\r\n" else c)
            i += 1
    return "".join(out)


def words(text):
    return [w for w in re.findall(r"[A-Za-z]+", text) if len(w) >= 3]


def first_missing(expected, found):
    """The first expected word the found ones do not hold in order."""
    at = 0
    for w in expected:
        while at < len(found) and found[at] != w:
            at += 1
        if at == len(found):
            return w
        at += 1
    return None


def run(args, **kw):
    return subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, **kw)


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
    build = os.path.abspath(os.environ.get("LW_BUILD_DIR", os.path.join(HERE, "..", "build")))
    driver = os.path.join(build, "bin", "docroundtrip")
    for program in ("unrtf", "soffice", "pdftotext"):
        if not shutil.which(program):
            print(f"{sys.argv[0]}: {program} is not installed", file=sys.stderr)
            return 2
    if not os.access(driver, os.X_OK):
        print(f"{sys.argv[0]}: {driver} not found; build the target docroundtrip first", file=sys.stderr)
        return 2
    if os.path.isdir(source):
        documents = sorted(os.path.join(d, f) for d, _, fs in os.walk(source) for f in fs if f.endswith(".tex"))
    else:
        documents = [source]
    work = tempfile.mkdtemp(prefix="lw_rtfcheck_")
    try:
        exported = keep or os.path.join(work, "exported")
        os.makedirs(exported, exist_ok=True)
        driven = run([driver, "--export", "rtfemit", "--keep", exported] + documents).stdout.decode("utf-8", "replace")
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
        profile = "file://" + os.path.join(work, "profile")
        for target in ("pdf", "odt"):
            if files:
                run(["soffice", "-env:UserInstallation=" + profile, "--headless", "--convert-to", target,
                     "--outdir", os.path.join(work, target)] + files, timeout=600)
        failures = skipped = 0
        total_formulas = total_objects = 0
        for document, base in zip(documents, names):
            path = os.path.join(rtf, base + ".rtf")
            formulas = source_formulas(open(document, encoding="latin-1").read())
            why = None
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
                    text = body_text(open(path, encoding="latin-1").read())
                    # The words in the order the PDF draws them, else in
                    # pdftotext's reading order (formula objects are placed
                    # apart from the lines they stand in).
                    for order in (["-raw"], []):
                        printed = run(["pdftotext"] + order + ["-enc", "UTF-8", "-nopgbrk", pdf, "-"]).stdout
                        lost = first_missing(words(text), words(printed.decode("utf-8", "replace").replace("-\n", "")))
                        if not lost:
                            break
                    tables, objects = odt_counts(odt)
                    rtf_tables = open(path, encoding="latin-1").read().count("\\trowd")
                    if lost:
                        why = f'the PDF lacks "{lost}" (or has it out of order)'
                    elif tables < rtf_tables:
                        why = f"{rtf_tables} tables written, {tables} read as tables"
            total_formulas += formulas
            total_objects += min(objects, formulas)
            if why:
                failures += 1
            print(f"{'FAIL' if why else 'OK  '} {base}: formulas {objects}/{formulas}" + (f" ({why})" if why else ""))
        share = 100.0 * total_objects / total_formulas if total_formulas else 100.0
        print(f"{len(documents) - skipped - failures} of {len(documents) - skipped} documents read by unrtf and "
              f"LibreOffice ({skipped} skipped); "
              f"formula objects {total_objects} of {total_formulas} ({share:.1f} %)")
        return 1 if failures or share < min_share else 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
