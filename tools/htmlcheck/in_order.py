#!/usr/bin/env python3
"""The share of an original's words that an export holds in order: a
longest common subsequence of the two word lists (Hunt and Szymanski's
method: for each word of the original, the places the export has it, so
the work grows with the pairs of equal words, not with the product of the
lengths). The export checks print it beside their verdict; it changes no
verdict.

    in_order.py ORIGINAL_WORDS EXPORT_WORDS [ORIGINAL_RAW EXPORT_RAW]

(files of one word a line, as tools/typeset-common.sh's lw_words writes
them) prints "words in order 99.5 % (199/200)" for the portable LaTeX's
check:
the words of two letters or more in a row, the pieces of formulas left
out (the check compares those as characters near their place, not in
order), in the better of the two orders (reading order, the order TeX
wrote the words in)."""
import bisect
import sys


def held(want, places):
    """The indices of want's words in one longest subsequence that the
    export holds in order; places(word) gives the export's positions that
    hold the word, ascending (asked once per distinct word)."""
    thresholds = []  # thresholds[k]: the least export position that ends a common run of k + 1 words
    links = []  # links[k]: (want index, export position, the link before it) of that run's end
    known = {}
    for i, word in enumerate(want):
        positions = known.get(word)
        if positions is None:
            positions = known[word] = list(places(word))
        # Descending, so that one word of want never extends a run it ends.
        for j in reversed(positions):
            k = bisect.bisect_left(thresholds, j)
            link = (i, j, links[k - 1] if k else None)
            if k == len(thresholds):
                thresholds.append(j)
                links.append(link)
            elif j < thresholds[k]:
                thresholds[k] = j
                links[k] = link
    out = []
    node = links[-1] if links else None
    while node is not None:
        out.append(node[0])
        node = node[2]
    return out[::-1]


def equal_places(have):
    """places() for exact equality of words."""
    index = {}
    for j, word in enumerate(have):
        index.setdefault(word, []).append(j)
    return lambda word: index.get(word, ())


def count_in_order(want, have):
    """How many of want's words have holds in order (exact words)."""
    return len(held(want, equal_places(have)))


def text_words(words):
    """The words of a word list that have two letters in a row (the rest are
    a formula's pieces, which the check compares as characters)."""
    return [w for w in words if any(a.isalpha() and b.isalpha() for a, b in zip(w, w[1:]))]


def share_text(found, total):
    """The share as the checks print it."""
    percent = 100.0 * found / total if total else 100.0
    return "words in order %.1f %% (%d/%d)" % (percent, found, total)


def main():
    args = sys.argv[1:]
    if len(args) not in (2, 4):
        print(__doc__, file=sys.stderr)
        return 2

    def read(path):
        with open(path, encoding="utf-8", errors="replace") as f:
            return text_words(line.strip() for line in f if line.strip())

    best = None
    for original, export in zip(args[0::2], args[1::2]):
        want = read(original)
        found = count_in_order(want, read(export))
        if best is None or found * max(best[1], 1) > best[0] * max(len(want), 1):
            best = (found, len(want))
    print(share_text(*best))
    return 0


if __name__ == "__main__":
    sys.exit(main())
