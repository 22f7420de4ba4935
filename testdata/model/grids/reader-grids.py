#!/usr/bin/env python3
"""Writes reader-grids.txt: every matrix, table, array, cases and display
that the LaTeX reader makes of the documents of testdata/latex, one grid a
line (the document's name, a tab, the grid's native text; a matrix that
stands in a mathematics zone between dollars).

    testdata/model/grids/reader-grids.py build/bin/latexdump > testdata/model/grids/reader-grids.txt

The texts keep latexdump's escapes ("\\xHH" for control bytes and bytes
above 0x7E). Grids nested in the cells of another come with that grid."""

import glob
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
LATEX = os.path.normpath(os.path.join(HERE, "..", "..", "latex"))
DOCUMENTS = (sorted(glob.glob(os.path.join(LATEX, "golden", "*.tex")))
             + sorted(glob.glob(os.path.join(LATEX, "*.tex")))
             + sorted(glob.glob(os.path.join(LATEX, "real", "*.tex"))))
WORDS = ("\\EQN", "\\TABLE", "\\MATRIX", "\\MLSUB", "\\MLSUP")


def group_end(t, i):
    """The index after the group opened at t[i] ("{" or "["); -1 when open."""
    opener = t[i]
    depth = 0
    j = i
    while j < len(t):
        c = t[j]
        if c == "\\":
            j += 2
            continue
        if c == "{":
            depth += 1
        elif c == "}":
            depth -= 1
        if depth == 0 and ((opener == "[" and c == "]") or (opener == "{" and c == "}")):
            return j + 1
        j += 1
    return -1


def word_at(t, i, word):
    if not t.startswith(word, i):
        return False
    k = i + len(word)
    return k >= len(t) or not t[k].isalpha()


def groups(t, j, braces_only=False):
    """Past the bracket and brace groups that follow at j."""
    while j < len(t) and (t[j] == "{" or (t[j] == "[" and not braces_only)):
        end = group_end(t, j)
        if end < 0:
            return len(t)
        j = end
    return j


def grid_end(t, i):
    if word_at(t, i, "\\EQN"):
        return groups(t, i + 4, braces_only=True)
    if word_at(t, i, "\\MLSUB") or word_at(t, i, "\\MLSUP"):
        return groups(t, i + 6, braces_only=True)
    j = i + (7 if word_at(t, i, "\\MATRIX") else 6)
    j = groups(t, j)
    if word_at(t, j, "\\VR"):
        j = groups(t, j + 3, braces_only=True)
    if word_at(t, j, "\\HR"):
        j = groups(t, j + 3, braces_only=True)
    while word_at(t, j, "\\CELL"):
        j = groups(t, j + 5)
    return j


def grids_of(text):
    """The top-level grids of a paragraph text; matrices in mathematics
    between dollars."""
    found = []
    math = False
    i = 0
    while i < len(text):
        c = text[i]
        if c == "$":
            math = not math
            i += 2 if text.startswith("$$", i) else 1
            continue
        if c != "\\":
            i += 1
            continue
        word = next((w for w in WORDS if word_at(text, i, w)), None)
        if word is None:
            i += 2
            continue
        end = grid_end(text, i)
        grid = text[i:end]
        found.append("$" + grid + "$" if math and word == "\\MATRIX" else grid)
        i = end
    return found


def main():
    dump = sys.argv[1] if len(sys.argv) > 1 else "build/bin/latexdump"
    for document in DOCUMENTS:
        out = subprocess.run([dump, document], stdout=subprocess.PIPE, check=False).stdout.decode("latin-1")
        for line in out.split("\n"):
            if not line.startswith("token 3"):
                continue
            text = line.split(">", 1)[1] if ">" in line else ""
            for grid in grids_of(text):
                sys.stdout.write(os.path.basename(document) + "\t" + grid + "\n")


if __name__ == "__main__":
    main()
