#!/usr/bin/env python3
"""Every export of every .tex document of the folders (and their
subfolders) is free of the editor's internal markup: the portable LaTeX
(ltxport), the web page with formulas as MathML and its notes pages
(webemit) and the RTF file (rtfemit) hold none of the control words the
native writer lists (build/bin/native-markup-names: \\EQN, \\CELL, \\QTO,
\\QTv, \\RD, ...), in TeX's form or, in RTF, as text. A name the original
itself writes (a document's own \\TABLE) is not looked for in its exports.

    tools/internal-markup-check.py FOLDER|FILE.tex... [--keep OUTFOLDER] [--known LIST]

One line per export that holds internal markup (the first name and what
is around it), then a summary; the exit status is not zero when one does.
--known names a file of "document filter" pairs (base name and filter, "#"
comments) whose leak is known and open: it is reported as KNOWN, and a
listed pair whose export is clean fails the run until it is taken off.

The exports are made by build/bin/docroundtrip --export (LW_BUILD_DIR
names another build folder)."""
import os
import re
import shutil
import subprocess
import sys
import tempfile

FILTERS = (("ltxport", []), ("webemit", ["--mathml"]), ("rtfemit", []))


def build_dir():
    here = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    return os.path.abspath(os.environ.get("LW_BUILD_DIR") or os.path.join(here, "build"))


def documents(paths, work):
    """Private copies of the documents (the program keeps a store beside
    each one it opens): (original path, copy path)."""
    found = []
    for n, path in enumerate(paths):
        if os.path.isfile(path):
            found.append((path, path))
            continue
        copy = os.path.join(work, "documents%d" % n)
        shutil.copytree(path, copy)
        for root, _, files in os.walk(copy):
            for name in sorted(files):
                if name.endswith(".tex"):
                    full = os.path.join(root, name)
                    found.append((os.path.join(path, os.path.relpath(full, copy)), full))
    return found


def leak(text, names, rtf):
    """The first internal name in text and what is around it, or None."""
    pattern = r"\\\\?" if rtf else r"\\"
    found = re.search(pattern + "(" + "|".join(map(re.escape, names)) + r")(?![A-Za-z])", text)
    if not found:
        return None
    around = text[max(0, found.start() - 30):found.end() + 40].replace("\n", " ")
    return found.group(1), around


def main():
    args = sys.argv[1:]
    keep = known_file = None
    paths = []
    while args:
        a = args.pop(0)
        if a == "--keep" and args:
            keep = args.pop(0)
        elif a == "--known" and args:
            known_file = args.pop(0)
        else:
            paths.append(a)
    if not paths or any(not os.path.exists(p) for p in paths):
        sys.stderr.write(__doc__)
        return 2
    build = build_dir()
    driver = os.path.join(build, "bin", "docroundtrip")
    lister = os.path.join(build, "bin", "native-markup-names")
    for program in (driver, lister):
        if not os.access(program, os.X_OK):
            sys.stderr.write("%s: %s not found; build it first\n" % (sys.argv[0], program))
            return 2
    names = subprocess.run([lister], check=True, capture_output=True, text=True).stdout.split()
    if not names:
        sys.stderr.write("%s: no internal markup names\n" % sys.argv[0])
        return 2
    known = set()
    if known_file:
        for line in open(known_file, encoding="utf-8"):
            line = line.split("#", 1)[0].split()
            if len(line) == 2:
                known.add(tuple(line))
    work = tempfile.mkdtemp()
    try:
        docs = documents(paths, work)
        if not docs:
            sys.stderr.write("%s: no .tex documents\n" % sys.argv[0])
            return 2
        out = keep or os.path.join(work, "exported")
        shutil.copytree(os.path.join(build, "bin", "styles"), os.path.join(work, "styles"))
        env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(work, "config"))
        for name, options in FILTERS:
            folder = os.path.join(out, name)
            os.makedirs(folder, exist_ok=True)
            subprocess.run([driver, "--export", name] + options + ["--styles", os.path.join(work, "styles"),
                           "--keep", folder] + [copy for _, copy in docs],
                           env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        failures = knowns = checked = 0
        for original, copy in docs:
            base = os.path.splitext(os.path.basename(copy))[0]
            source = open(original, encoding="utf-8", errors="replace").read()
            own = [n for n in names if re.search(r"\\" + re.escape(n) + r"(?![A-Za-z])", source) is None]
            for name, _ in FILTERS:
                folder = os.path.join(out, name)
                exports = sorted(f for f in os.listdir(folder)
                                 if f == base + "." + name + ".tex" or f.startswith(base + "." + name + "__"))
                if not exports:
                    continue
                checked += 1
                found = None
                for f in exports:
                    text = open(os.path.join(folder, f), encoding="utf-8", errors="replace").read()
                    found = leak(text, own, name == "rtfemit")
                    if found:
                        break
                listed = (base, name) in known
                if found and listed:
                    knowns += 1
                    print("KNOWN %s %s: \\%s in ...%s..." % (base, name, found[0], found[1]))
                elif found:
                    failures += 1
                    print("FAIL %s %s: \\%s in ...%s..." % (base, name, found[0], found[1]))
                elif listed:
                    failures += 1
                    print("FAIL %s %s: clean now: take it off the list of known leaks" % (base, name))
        print("%d of %d exports free of internal markup (%d known to hold it)" %
              (checked - failures - knowns, checked, knowns))
        return 1 if failures else 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
