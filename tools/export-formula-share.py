#!/usr/bin/env python3
"""The share of formulas each export carries as mathematics, measured
quickly over folders of documents (no TeX run, no LibreOffice): the web
page's math elements and the RTF file's equation objects against the
formulas of the original, counted as the page check and the RTF check
count them (tools/htmlcheck/check_page.py, tools/rtf-export-check.py).

    tools/export-formula-share.py FOLDER|FILE.tex... [--keep OUTFOLDER]

One line per document, then the totals; each export of a document is
given LW_EXPORT_LIMIT seconds (120 by default), one that does not end in
them is said so on its line and counts as carrying no formula. The RTF figure counts the objects
written; LibreOffice reads some of them as pictures (inside a table cell),
which the RTF check's figure does not count. The exports are made by
build/bin/docroundtrip --export (LW_BUILD_DIR names another build folder)."""
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "htmlcheck"))
from check_page import Page, count_formulas, name_printers, verbatim_environments  # noqa: E402
sys.path.insert(0, HERE)
rtfcheck = __import__("rtf-export-check")


def documents(paths, work):
    found = []
    for n, path in enumerate(paths):
        if os.path.isfile(path):
            found.append(path)
            continue
        copy = os.path.join(work, "documents%d" % n)
        shutil.copytree(path, copy)
        found += sorted(os.path.join(d, f) for d, _, fs in os.walk(copy) for f in fs if f.endswith(".tex"))
    return found


def main():
    args = sys.argv[1:]
    keep = None
    if "--keep" in args:
        at = args.index("--keep")
        keep = args[at + 1]
        del args[at:at + 2]
    if not args:
        print(__doc__, file=sys.stderr)
        return 2
    build = os.path.abspath(os.environ.get("LW_BUILD_DIR") or os.path.join(HERE, "..", "build"))
    driver = os.path.join(build, "bin", "docroundtrip")
    work = tempfile.mkdtemp(prefix="lw_share_")
    try:
        docs = [d for d in documents(args, work) if "\\begin{document}" in open(d, encoding="latin-1").read()]
        out = keep or os.path.join(work, "out")
        os.makedirs(out, exist_ok=True)
        styles = os.path.join(work, "styles")
        shutil.copytree(os.path.join(build, "bin", "styles"), styles)
        env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(work, "config"))
        limit = int(os.environ.get("LW_EXPORT_LIMIT", "120"))
        timed_out = set()
        for flt, extra in (("webemit", ["--mathml"]), ("rtfemit", [])):
            # One document at a time: an export that does not end is
            # reported as such and the others are still measured.
            for doc in docs:
                try:
                    subprocess.run([driver, "--export", flt] + extra + ["--styles", styles, "--keep", out, doc], env=env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=limit)
                except subprocess.TimeoutExpired:
                    timed_out.add((flt, os.path.splitext(os.path.basename(doc))[0]))
        totals = [0, 0, 0, 0]
        for doc in docs:
            base = os.path.splitext(os.path.basename(doc))[0]
            tex = open(doc, encoding="latin-1").read()
            verbatim = verbatim_environments(tex, os.path.dirname(doc))
            formulas = count_formulas(tex, name_printers(tex, os.path.dirname(doc)), verbatim)
            page_path = os.path.join(out, base + ".webemit.tex")
            math = 0
            if os.path.isfile(page_path):
                page = Page()
                page.feed(open(page_path, encoding="utf-8", errors="replace").read())
                page.close()
                math = min(page.math, formulas)
            rtf_formulas = rtfcheck.source_formulas(tex, verbatim)
            rtf_path = os.path.join(out, base + ".rtfemit.tex")
            objects = 0
            if os.path.isfile(rtf_path):
                objects = min(open(rtf_path, encoding="latin-1").read().count("{\\object\\objemb"), rtf_formulas)
            for i, v in enumerate((math, formulas, objects, rtf_formulas)):
                totals[i] += v
            late = [flt for flt in ("webemit", "rtfemit") if (flt, base) in timed_out]
            print("%-28s html %4d/%-4d rtf %4d/%-4d%s" % (base, math, formulas, objects, rtf_formulas,
                                                          " (did not end in %d s: %s)" % (limit, ", ".join(late)) if late else ""))

        def share(a, b):
            return 100.0 * a / b if b else 100.0

        print("html %d/%d (%.1f %%) rtf %d/%d (%.1f %%)" % (totals[0], totals[1], share(totals[0], totals[1]), totals[2],
                                                            totals[3], share(totals[2], totals[3])))
        return 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
