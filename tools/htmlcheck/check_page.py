#!/usr/bin/env python3
"""One exported web page against its LaTeX original.

    check_page.py [--known-words] ORIGINAL.tex PAGE VALIDATOR_REPORT [WORDS [RAW_WORDS]]

Prints "yes" or "no: why" (the first fault found):
- the validator's report ("status N", then html-validate's text output
  for the page) says it ran and found no error;
- every formula of the original is a math element of the page or of the
  notes files it links (a footnote's or a margin note's formula), or, with
  pictures chosen, an img whose file exists (rejected formulas written as
  their TeX in a code element count as faults);
- every table of the original (tabular, tabular* and longtable
  environments, see count_tables) is a table element of the page, not
  loose text;
- the page's text outside pre, math and code (rejected formulas and
  verbatim text) holds no raw TeX ("$" unless
  the original prints a dollar, "\\frac", "\\begin" and other control
  words);
- every word of WORDS (the original's words as pdftotext reads its PDF,
  one a line) is in the page's text, in the same order, or else every word
  of RAW_WORDS (the same in the order TeX wrote them), each float of the
  original (between the markers of tools/floats-apart.tex) in its own
  order wherever the page has it; the text of the
  notes files the page links is a second stream, in its own order (the
  original sets notes at the foot of each page), and a formula's letters
  are compared without their order (see advance).

When the words are compared, a second line gives the share of the
original's words the page holds in order, in the better of the two orders:
"words in order 99.5 % (199/200)" (a longest common subsequence, see
words_found; a figure beside the verdict, which it does not change).

    check_page.py --read-back FILE.aux

exits 0 when TeX's next run reads something back from the .aux (see
read_back): the check then typesets the original again.

--known-words: the page is known to lack words of the original (an open
fault, listed with its reason): every other check holds it as usual, a
word it lacks prints "known: why", and a page that has all its words
fails, so that the listing goes when the fault is mended.
"""
import collections
import html.parser
import os
import re
import sys
import unicodedata

from in_order import held, share_text

MATH_ENVIRONMENTS = {
    "equation", "equation*", "align", "align*", "alignat", "alignat*", "gather", "gather*",
    "multline", "multline*", "flalign", "flalign*", "eqnarray", "eqnarray*", "displaymath", "math",
    # The cases package's numbered cases: one display, the formulas in its
    # cases' words are its own.
    "numcases", "subnumcases",
}
VERBATIM_ENVIRONMENTS = {"verbatim", "verbatim*", "lstlisting", "comment", "Verbatim"}


def strip_comments(text):
    """The text without TeX comments (a "%" not after a backslash)."""
    return re.sub(r"(?<!\\)%[^\n]*", "", text)


# A definition whose body applies \string to a parameter: the command
# prints the name of the command it is given (a manual's \cmd\section).
NAME_PRINTER = re.compile(
    r"\\(?:(?:re)?newcommand\*?|providecommand\*?|DeclareRobustCommand\*?)\s*\{?\\([A-Za-z@]+)\}?\s*\[\d\]"
    r"(?:\[[^]]*\])?\s*\{(?=[^\n]*\\string\s*#\d)"
    r"|\\[gex]?def\s*\\([A-Za-z@]+)\s*#1[^{]*\{(?=[^\n]*\\string\s*#\d)")


def name_printers(tex, folder=None):
    """The commands that print a command's name: \\string, and those the
    document defines, or a package beside it that it names defines, with
    \\string applied to a parameter."""
    names = {"string"}
    for source in own_sources(tex, folder):
        for m in NAME_PRINTER.finditer(strip_comments(source)):
            names.add(m.group(1) or m.group(2))
    return names


# A definition that makes an environment read its text as it stands:
# fancyvrb's and listings' own, or a \newenvironment whose opening code
# starts verbatim reading.
VERBATIM_DEFINITION = re.compile(r"\\(?:DefineVerbatimEnvironment|lstnewenvironment)\*?\s*\{\s*([^{}\s]+)\s*\}")
NEW_ENVIRONMENT = re.compile(r"\\newenvironment\*?\s*\{([^{}]+)\}((?:\s*\[[^\]]*\])*)\s*\{((?:[^{}]|\{(?:[^{}]|\{[^{}]*\})*\})*)\}")
OPENS_VERBATIM = re.compile(r"\\(?:verbatim|Verbatim|VerbatimEnvironment)(?![A-Za-z])|\\begin\{(?:verbatim|Verbatim)\}")


def own_sources(tex, folder):
    """The document's text and that of each package beside it that it
    names (name.sty in its folder)."""
    sources = [tex]
    if folder and os.path.isdir(folder):
        for entry in sorted(os.listdir(folder)):
            if entry.endswith(".sty") and re.search(r"\b%s\b" % re.escape(entry[:-4]), tex):
                with open(os.path.join(folder, entry), encoding="latin-1") as f:
                    sources.append(f.read())
    return sources


def verbatim_environments(tex, folder=None):
    """The environments whose text TeX reads as it stands: LaTeX's and the
    common packages', and those the document, or a package beside it that
    it names, defines so."""
    names = set(VERBATIM_ENVIRONMENTS)
    for source in own_sources(tex, folder):
        source = strip_comments(source)
        names.update(m.group(1) for m in VERBATIM_DEFINITION.finditer(source))
        names.update(m.group(1).strip() for m in NEW_ENVIRONMENT.finditer(source) if OPENS_VERBATIM.search(m.group(3)))
    return names


OPENS_TABULAR = re.compile(r"\\(?:begin\{tabular\}|tabular)\s*$")


def tabular_environments(tex, folder=None):
    """The environments the document, or a package beside it that it names,
    defines with no arguments of their own and a begin code that ends by
    opening a tabular: the column format after their \\begin is the
    tabular's, each one a table."""
    names = set()
    for source in own_sources(tex, folder):
        for m in NEW_ENVIRONMENT.finditer(strip_comments(source)):
            if not m.group(2).strip() and OPENS_TABULAR.search(m.group(3)):
                names.add(m.group(1).strip())
    return names


def short_verb(tex):
    """The character the document makes a short \\verb ("|\\rm|"): "|" in the
    classes of LaTeX's own guides, or the one a \\MakeShortVerb{\\c} (or
    \\MakeShortVerb\\c, \\MakeShortVerb c) of the preamble names; None when
    there is none."""
    text = strip_comments(tex)
    start = text.find("\\begin{document}")
    preamble = text if start < 0 else text[:start]
    found = None
    if re.search(r"\\documentclass\s*(\[[^\]]*\])?\s*\{(ltxguide|ltxdoc|amsldoc)\}", preamble):
        found = "|"
    # The character in braces after a backslash, after a backslash alone
    # or by itself (\MakeShortVerb" of an old manual: TeX reads the one
    # character token either way).
    for m in re.finditer(r"\\MakeShortVerb\*?\s*(?:\{\\(.)\}|\\(.)|([^\s\\{%]))", preamble):
        found = m.group(1) or m.group(2) or m.group(3)
    return found


# Matched at a position of the body, not on a slice of it: slicing the
# rest of a long document at every character made the count quadratic.
BEGIN_ENVIRONMENT = re.compile(r"\\begin\{([^}]*)\}")
# \verb, and listings' \lstinline (its options in brackets first), which
# prints its text as written up to the delimiter, or up to the closing
# brace when it is a brace.
SHORT_VERB_COMMAND = re.compile(r"\\(?:verb\*?|lstinline(?![A-Za-z@])\s*(?:\[[^\]]*\])?)(.)")
NAME_PRINTED = re.compile(r"\\([A-Za-z@]+)\s*\\([A-Za-z@]+|.)", re.S)
# A definition up to its body's opening brace: \def\name#1{, \def_#1{ (an
# active character's), \newcommand{\name}[1][x]{.
DEFINITION = re.compile(r"\\(?:[gex]?def\s*(?:\\(?:[A-Za-z@]+|.)|[^\s{\\])[^{]*"
                        r"|(?:(?:re)?newcommand|providecommand)\*?\s*\{?\s*\\[A-Za-z@]+\s*\}?\s*(?:\[\d\])?\s*(?:\[[^]]*\])?\s*)\{")


def group_end(text, i):
    """Where the brace group opening at i ends (after its "}"), or len(text)."""
    depth = 0
    while i < len(text):
        c = text[i]
        if c == "\\":
            i += 2
            continue
        depth += 1 if c == "{" else -1 if c == "}" else 0
        i += 1
        if depth == 0:
            return i
    return len(text)


def count_formulas(tex, printers=frozenset({"string"}), verbatim=frozenset(VERBATIM_ENVIRONMENTS)):
    """Top-level formulas of the document body: $...$, $$...$$, \\(...\\),
    \\[...\\] and the display environments, outside verbatim text (a short
    \\verb's too). The command name a name printer (see name_printers) is
    given is its argument, no formula (\\cmd\\[ prints "\\["). A "$"
    inside a group of a formula (\\text{$i$ odd}) belongs to the text there:
    it neither ends the formula nor counts. A definition's body
    (\\def\\AMS{$\\cal A$}) is no formula: TeX sets it where the command is
    used."""
    short = short_verb(tex)
    body = strip_comments(tex)
    start = body.find("\\begin{document}")
    if start >= 0:
        body = body[start:]
    count = 0
    i = 0
    in_math = None  # the closing text of the formula we are in
    depth = 0  # groups open inside it
    n = len(body)
    while i < n:
        c = body[i]
        if in_math is None:
            m = BEGIN_ENVIRONMENT.match(body, i) if c == "\\" else None
            if m and m.group(1) in verbatim:
                end = body.find("\\end{" + m.group(1) + "}", i)
                i = n if end < 0 else end + len(m.group(1)) + 6
                continue
            if m and m.group(1) in MATH_ENVIRONMENTS:
                count += 1
                in_math = "\\end{" + m.group(1) + "}"
                i += len(m.group(0))
                continue
            v = SHORT_VERB_COMMAND.match(body, i) if c == "\\" else None
            if v:
                end = body.find("}" if v.group(1) == "{" else v.group(1), i + len(v.group(0)))
                i = n if end < 0 else end + 1
                continue
            if c == short:
                # A \\verb of its own, which ends on its line.
                end = body.find(short, i + 1)
                line_end = body.find("\n", i + 1)
                if end >= 0 and (line_end < 0 or end < line_end):
                    i = end + 1
                    continue
            if body.startswith("\\(", i) or body.startswith("\\[", i):
                count += 1
                in_math = "\\)" if body[i + 1] == "(" else "\\]"
                i += 2
                continue
            d = DEFINITION.match(body, i) if c == "\\" else None
            if d:
                i = group_end(body, d.end() - 1)
                continue
            w = NAME_PRINTED.match(body, i) if c == "\\" else None
            if w and w.group(1) in printers:
                i += len(w.group(0))
                continue
            if c == "\\":
                i += 2
                continue
            if c == "$":
                count += 1
                if body.startswith("$$", i):
                    in_math = "$$"
                    i += 2
                else:
                    in_math = "$"
                    i += 1
                continue
            i += 1
        else:
            if depth == 0 and body.startswith(in_math, i):
                i += len(in_math)
                in_math = None
            elif c == "\\":
                i += 2
            else:
                # Counted below zero too: a "$" of a column format
                # (>{$}c<{$}) is closed where its braces balance.
                depth += 1 if c == "{" else -1 if c == "}" else 0
                i += 1
    return count


# The tools bundle's tables of a given width (tabularx, tabulary) are
# tables TeX sets as any tabular.
TABLE_ENVIRONMENTS = {"tabular", "tabular*", "longtable", "longtable*", "tabularx", "tabulary"}


def count_tables(tex, verbatim=frozenset(VERBATIM_ENVIRONMENTS), tables=frozenset(TABLE_ENVIRONMENTS)):
    """The tables of the document body: each tabular, tabular*, longtable,
    tabularx and tabulary environment, or one of the others named in tables (a table inside a
    table counts too), outside comments, verbatim text and definitions'
    bodies."""
    body = strip_comments(tex)
    start = body.find("\\begin{document}")
    if start >= 0:
        body = body[start:]
    for env in verbatim:
        body = re.sub(r"\\begin\{" + re.escape(env) + r"\}.*?\\end\{" + re.escape(env) + r"\}", " ", body, flags=re.S)
    body = re.sub(r"\\verb\*?([^A-Za-z*\s]).*?\1", " ", body)
    # A table in a definition's body is set where the command is used.
    i = 0
    while True:
        d = DEFINITION.search(body, i)
        if not d:
            break
        end = group_end(body, d.end() - 1)
        body = body[:d.start()] + " " + body[end:]
        i = d.start() + 1
    return sum(1 for m in BEGIN_ENVIRONMENT.finditer(body) if m.group(1) in tables)


# pdftotext reads TeX's large operators, drawn from the math extension
# font, as the letters at their glyph positions (the text size, then the
# display size: an integral is "R" or "Z"); a formula's large operator
# stands for those letters.
LARGE_OPERATORS = {
    "\u2211": " px ", "\u222b": " rz ", "\u220f": " qy ", "\u222e": " hi ", "\u22c3": " s ",
    "\u22c2": " t ", "\u2a01": " lm ", "\u2a02": " no ", "\u2a00": " jk ", "\u22c1": " w ",
    "\u22c0": " v ", "\u2210": " a ",
    # A brace over or under a formula: its pieces ("z }| {").
    "\u23de": " z ", "\u23df": " z ",
}
# A radical too tall for the text font's sign: the extension font's sizes
# and pieces, "p" to "v".
LARGE_RADICAL = " pqrstuv "
# A wide hat or tilde over a formula, drawn from the extension font: its
# sizes' letters, "b" to "d" and "e" to "g".
WIDE_ACCENTS = {"^": " bcd ", "\u02c6": " bcd ", "\u0302": " bcd ", "~": " efg ", "\u02dc": " efg ", "\u0303": " efg "}


# Elements inside a line of text: a word runs on through them.
INLINE_ELEMENTS = {"span", "a", "em", "strong", "b", "i", "u", "s", "small", "big", "tt", "code", "var", "cite", "sup", "sub",
                   "q", "dfn", "abbr", "font"}


EQUATION_NUMBER = re.compile(r"\((\d+(\.\d+)*[a-z]?|[ivxlc]+)\)")


class Items(list):
    """A page's items (see Page.items), with the indexes of those written
    up to the next one with no blank between (a formula and a word: TeX's
    text gives "$y$-coordinate" as the one word "ycoordinate")."""

    def __init__(self):
        super().__init__()
        self.joined = set()


class Page(html.parser.HTMLParser):
    """The page's text outside pre and math (and the text of its math
    elements apart), its math elements, pictures and rejected formulas."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.text = []
        self.stack = []
        self.math = 0
        self.tables = 0
        self.images = []
        # Each picture's source and alternative text.
        self.image_alts = []
        # The depths of the open spans that hold a formula's picture.
        self.picture_spans = []
        self.rejected = []
        # The page's words in order: text words, and for each formula the
        # letters of its text as one bag (see match_words).
        self.items = Items()
        # The index of the formula just closed, while the text after it
        # may still run on from it ("$y$-coordinate").
        self.after_math = None
        # Text since the last element that is not inline: a word the page
        # writes across inline elements (AMS-<span>LaTeX</span>) is one word.
        self.run = ""
        self.formula = None
        self.links = []

    def end_run(self, tag):
        if tag not in INLINE_ELEMENTS:
            self.items.extend(words(self.run))
            self.run = ""
            if tag != "math":
                self.after_math = None

    def close(self):
        super().close()
        self.end_run(None)

    def handle_starttag(self, tag, attrs):
        # A word written up to a formula with no blank runs on into it
        # ("non-$x$").
        if tag == "math" and "math" not in self.stack and re.search(r"[^\W\d_]-?$", self.run):
            self.items.joined.add(len(self.items) + len(words(self.run)) - 1)
        # A formula written up to the one before with nothing between, or
        # a hyphen (dropped from the original's words as any hyphen), runs
        # on from it ("{\\boldmath $\\oplus$}$\\oplus$", "$\\varepsilon$-$\\delta$").
        elif tag == "math" and "math" not in self.stack and self.after_math is not None and self.run in ("", "-"):
            self.items.joined.add(self.after_math)
        self.end_run(tag)
        a = dict(attrs)
        if tag == "table":
            self.tables += 1
        if tag == "math" and "math" not in self.stack:
            self.math += 1
            self.formula = []
        if tag in ("msqrt", "mroot") and self.formula is not None:
            self.formula.append(LARGE_RADICAL)
        if tag == "a" and a.get("href"):
            self.links.append(a["href"])
        if tag == "img" and a.get("src"):
            self.images.append(a["src"])
            self.image_alts.append((a["src"], a.get("alt") or ""))
            # A picture of a formula stands for its letters as its
            # alternative text gives them (the formula's TeX), as a math
            # element's do.
            if self.picture_spans and self.picture_spans[-1] == len(self.stack) and a.get("alt") not in (None, "", "MATH"):
                self.items.append(collections.Counter("".join(words(a["alt"]))))
                self.after_math = len(self.items) - 1
        if tag == "span" and set((a.get("class") or "").split()) & {"inline-math-graphics", "displayed"}:
            self.picture_spans.append(len(self.stack) + 1)
        if tag == "code" and "tex-source" in (a.get("class") or "").split():
            self.rejected.append("")
            self.stack.append("code.tex-source")
            return
        if tag == "code" and "verb" in (a.get("class") or "").split():
            # Verbatim text shows TeX on purpose, as pre does.
            self.stack.append("code.verb")
            return
        if tag not in ("img", "br", "col", "meta", "link", "hr", "input"):
            self.stack.append(tag)

    def handle_startendtag(self, tag, attrs):
        self.handle_starttag(tag, attrs)
        if tag not in ("img", "br", "col", "meta", "link", "hr", "input") and self.stack:
            self.stack.pop()

    def handle_endtag(self, tag):
        self.end_run(tag)
        if tag == "math":
            if self.formula is not None and self.stack.count("math") == 1:
                text = "".join(LARGE_OPERATORS.get(c, c) for c in "".join(self.formula))
                self.items.append(collections.Counter("".join(words(text))))
                self.formula = None
                self.after_math = len(self.items) - 1
        for k in range(len(self.stack) - 1, -1, -1):
            if self.stack[k] == tag or (tag == "code" and self.stack[k] in ("code.tex-source", "code.verb")):
                del self.stack[k:]
                while self.picture_spans and self.picture_spans[-1] > len(self.stack):
                    self.picture_spans.pop()
                return

    def handle_data(self, data):
        if "code.tex-source" in self.stack:
            self.rejected[-1] += data
        elif "math" in self.stack:
            pass
        elif not any(t in ("pre", "code.verb", "script", "style", "title", "head") for t in self.stack):
            self.text.append(data)
        if "title" not in self.stack and "head" not in self.stack:
            # A formula's pieces run together (its letters are a bag);
            # other text is kept apart.
            if "math" in self.stack:
                if self.formula is not None:
                    self.formula.append(data)
                    if "mover" in self.stack and data.strip() in WIDE_ACCENTS:
                        self.formula.append(WIDE_ACCENTS[data.strip()])
            elif "code.tex-source" not in self.stack:
                self.run += data
                if self.after_math is not None and self.run not in ("", "-"):
                    if re.match(r"-?[^\W\d_]", self.run):
                        self.items.joined.add(self.after_math)
                    self.after_math = None


LIGATURE_CODES = {"\x1b": "ff", "\x1c": "fi", "\x1d": "fl", "\x1e": "ffi", "\x1f": "ffl"}


def moved_apart(words):
    """The running words, and apart from them the pieces LaTeX or a class
    sets elsewhere (between the markers lwmovedbegin and lwmovedend)."""
    body, pieces, inside = [], [], False
    for word in words:
        if word == "lwmovedbegin":
            pieces.append([])
            inside = True
        elif word == "lwmovedend":
            inside = False
        elif inside:
            pieces[-1].append(word)
        else:
            body.append(word)
    return body, pieces


def words(text):
    """Runs of letters, accents taken off (PDF text may hold them apart),
    hyphens dropped as lw_words drops them, in lower case (capitals are the
    typesetting's: amsart's title, the small capitals of a logo), TeX's
    dotless i and j (the base of an accented i in TeX's fonts) read as i
    and j, the barred h (TeX sets \\hbar as an h with a bar accent, which
    the PDF's text gives as h and a combining macron) as h."""
    text = unicodedata.normalize("NFKD", text.replace("-", ""))
    text = "".join(c for c in text if not unicodedata.combining(c))
    text = text.replace("\u0131", "i").replace("\u0237", "j").replace("\u0127", "h").lower()
    # A ligature glyph pdftotext cannot map comes as the font's code: the
    # positions of ff, fi, fl, ffi and ffl in TeX's text fonts. The same
    # codes standing alone, no letter beside them, are the extension
    # font's signs at those positions (a large angle bracket): no letters.
    text = re.sub(r"(?<![^\W\d_])[\x1b-\x1f](?![^\W\d_])", " ", text)
    for code, letters in LIGATURE_CODES.items():
        text = text.replace(code, letters)
    return re.findall(r"[^\W\d_]+", text)


def joined_logos(want):
    """The words with the LaTeX logo whole: its raised small A stands apart
    from the L in the order TeX wrote the glyphs (pdftotext -raw gives "L",
    "A", "TEX", or "L", "ATEX"); the page writes the logo as one word."""
    out = []
    # The letters after the logo run on into it where no blank follows
    # ("\\LaTeX may" sets "LaTeXmay").
    # The AMS logo before it with its hyphen runs on into it too
    # ("AMS-\\LaTeX": "AMSL", "A", "TEX").
    # In the T1 fonts the T goes with the raised A ("L", "AT", "EX").
    for word in want:
        if word.startswith("tex") and len(out) >= 2 and out[-1] == "a" and out[-2] in ("l", "amsl"):
            out[-2:] = [out[-2] + "a" + word]
        elif word.startswith("ex") and len(out) >= 2 and out[-1] == "at" and out[-2] in ("l", "amsl"):
            out[-2:] = [out[-2] + "at" + word]
        # ... or with the raised A and the T read apart too ("L", "A", "T", "EX").
        elif word.startswith("ex") and len(out) >= 3 and out[-2:] == ["a", "t"] and out[-3] in ("l", "amsl"):
            out[-3:] = [out[-3] + "at" + word]
        elif word.startswith("atex") and out[-1:] and out[-1] in ("l", "amsl"):
            out[-1:] = [out[-1] + word]
        else:
            out.append(word)
    return out


def joined_moved_letters(want, have):
    """The words with a single letter and the word after it made one where
    the export (the set of its words, have) writes them as one and never
    the second alone: a logo whose letter TeX raises or lowers beside the
    next (X and a lowered Y of "XY-pic") reads in pdftotext as a word of
    its own, though TeX sets one word."""
    # A joined form the original's text also has as one word (an example
    # "ex" beside the letters "e" and "x" of a tree) is a word pdftotext
    # reads whole: the two letters apart are two words there.
    whole = set(want)
    out = []
    i = 0
    while i < len(want):
        word = want[i]
        if (len(word) == 1 and i + 1 < len(want) and word + want[i + 1] in have and want[i + 1] not in have
                and word + want[i + 1] not in whole):
            out.append(word + want[i + 1])
            i += 2
            continue
        out.append(word)
        i += 1
    return out


def advance(items, state, word):
    """The state of a stream of page items (words, and formula letter bags)
    after the word, searched from state (item index, what is left of the
    bag there); None when the rest of the stream lacks it. A formula holds
    a word of the original when its letters are among the formula's: the
    letters of a two-dimensional formula have no reading order (pdftotext
    reads a sum's upper limit first, runs a subscript into its base), so
    only text words are held to their order."""
    index, left = state
    letters = collections.Counter(word)
    while index < len(items):
        item = items[index]
        joined = index in getattr(items, "joined", ()) and index + 1 < len(items)
        if isinstance(item, str):
            if item == word:
                return (index + 1, None)
            # A word running on into the formula after it.
            if joined and not isinstance(items[index + 1], str) and word.startswith(item) and len(word) > len(item):
                rest = collections.Counter(word[len(item):])
                if not rest - items[index + 1]:
                    return (index + 1, items[index + 1] - rest)
        else:
            bag = left if left is not None else item
            if not letters - bag:
                return (index, bag - letters)
            # A formula whose last letters run on into the word after it.
            after = items[index + 1] if joined else None
            # A formula run on into the formula after it: the word takes
            # the letters the first lacks from the second.
            if after is not None and not isinstance(after, str) and not letters - (bag + after):
                return (index + 1, after - (letters - bag))
            if isinstance(after, str) and word.endswith(after) and len(word) > len(after):
                if not collections.Counter(word[:-len(after)]) - bag:
                    return (index + 2, None)
        index += 1
        left = None
    return None


def match_words(want, page, notes):
    """The first word of want that the page's items followed by the notes'
    items cannot give in order, or None. The notes are a stream of their
    own: the original sets each note at the foot of its page, between the
    page's text and the next page's, so the words of want may come from
    either stream, each in its order."""
    # The states reached, by the notes state's key (a state in a formula
    # holds the formula's letters left, a Counter, which is no key).
    def key_of(state):
        return (state[0], tuple(sorted(state[1].items())) if state[1] else None)

    frontier = {key_of((0, None)): ((0, None), (0, None))}  # notes state -> (notes state, page state)
    for word in want:
        grown = {}
        for note_state, page_state in frontier.values():
            for new_note, new_page in ((note_state, advance(page, page_state, word)),
                                       (advance(notes, note_state, word), page_state)):
                if new_note is None or new_page is None:
                    continue
                key = key_of(new_note)
                best = grown.get(key)
                if best is None or new_page[0] < best[1][0]:
                    grown[key] = (new_note, new_page)
        if not grown:
            return word
        # States that are behind another in both streams are dropped.
        states = sorted(grown.values(), key=lambda s: (s[0][0], s[1][0]))
        frontier = {}
        lowest_page = None
        for note_state, page_state in states:
            if lowest_page is not None and page_state[0] >= lowest_page:
                continue
            lowest_page = page_state[0]
            frontier[key_of(note_state)] = (note_state, page_state)
    return None


def words_lost(want, page, notes):
    """As match_words, with each float of the original (its words between
    the markers of tools/floats-apart.tex) a sequence of its own: LaTeX
    sets a float where it finds room, the page where the document writes
    it, so the float's words are held to their own order wherever they
    stand in the page, and the running words to theirs."""
    body, pieces = moved_apart(want)
    for expected in [body] + pieces:
        missing = match_words(expected, page, notes)
        if missing is not None:
            return missing
    return None


def item_places(items):
    """places() of in_order.held over a stream of page items: the words
    that are the word, and the formulas whose letters hold it (as advance
    holds it), each formula offering a place for as many words as it has
    letters (its letters are not taken away as advance takes them)."""
    slots = []  # (bag, its letters as a set, its size, first place, places)
    flat = []
    index = {}
    for item in items:
        if isinstance(item, str):
            index.setdefault(item, []).append(len(flat))
            flat.append(item)
        else:
            size = sum(item.values())
            slots.append((item, set(item), size, len(flat), max(size, 1)))
            flat.extend([None] * max(size, 1))

    def places(word):
        letters = collections.Counter(word)
        found = list(index.get(word, ()))
        for bag, keys, size, first, count in slots:
            if len(word) <= size and letters.keys() <= keys and not letters - bag:
                found.extend(range(first, first + count))
        return sorted(found)
    return places


def words_found(want, page, notes):
    """How many words of want the page's items hold in order, the notes'
    items holding in their own order those the page does not, each float
    of the original (moved_apart) a sequence of its own: a longest common
    subsequence measure of what words_lost asks of every word."""
    page_places, note_places = item_places(page), item_places(notes)
    body, pieces = moved_apart(want)
    found = 0
    for expected in [body] + pieces:
        on_page = set(held(expected, page_places))
        rest = [w for i, w in enumerate(expected) if i not in on_page]
        found += len(on_page) + len(held(rest, note_places))
    return found


def note_pages(page, folder):
    """The notes files the page links (files of its folder named with
    "__note"), each file once, in the order of first links, read."""
    pages = []
    seen = set()
    for href in page.links:
        name = href.split("#", 1)[0]
        if "__note" not in name or "/" in name or name in seen:
            continue
        seen.add(name)
        path = os.path.join(folder, name)
        if os.path.isfile(path):
            notes = Page()
            notes.feed(open(path, encoding="utf-8", errors="replace").read())
            notes.close()
            pages.append(notes)
    return pages


def note_items(page, folder):
    """The items of the notes files the page links, in that order."""
    return [item for notes in note_pages(page, folder) for item in notes.items]


def compare_words(page, word_files, folder):
    """(the first word the page lacks in every order or None, (found,
    total) of the share of words held in order in the better order)."""
    notes = note_items(page, folder)
    lost = None
    share = None
    # The reading order of the PDF, then the order TeX wrote the words
    # in (a table's columns read one after another otherwise).
    for word_file in word_files:
        want = []
        with open(word_file, encoding="utf-8", errors="replace") as f:
            for line in f:
                # Equation numbers ("(4a)", "(ii)"): the page's formulas
                # carry no numbers, and numbers are not compared anyway.
                if not EQUATION_NUMBER.fullmatch(line.strip()):
                    want += words(line)
        want = joined_moved_letters(joined_logos(want), {w for w in page.items + notes if isinstance(w, str)})
        missing = words_lost(want, page.items, notes)
        found = len(want) if missing is None else words_found(want, page.items, notes)
        if share is None or found * max(share[1], 1) > share[0] * max(len(want), 1):
            share = (found, len(want))
        if missing is None:
            return None, share
        if lost is None:
            lost = missing
    return lost, share


def verdict(args):
    """The check's answer (see the module's text) and the share of words
    held in order (None when no words are compared)."""
    known = args[:1] == ["--known-words"]
    if known:
        args = args[1:]
    original, page_path, report = args[:3]
    word_files = args[3:]
    tex = open(original, encoding="latin-1").read()
    with open(page_path, encoding="utf-8", errors="replace") as f:
        page_text = f.read()
    page = Page()
    page.feed(page_text)
    page.close()
    folder = os.path.dirname(os.path.abspath(page_path))
    # The words are compared first: their share is printed whatever fault
    # the page has.
    lost, share = compare_words(page, word_files, folder) if word_files else (None, None)

    with open(report, encoding="utf-8", errors="replace") as f:
        lines = f.read().splitlines()
    status = lines[0] if lines else ""
    errors = [line.strip() for line in lines[1:] if re.search(r": error \[", line)]
    if status not in ("status 0", "status 1") or (status == "status 1" and not errors):
        return "no: the validator did not run: " + " ".join(lines[1:3])[:160], share
    if errors:
        return "no: the validator reports " + errors[0][:160], share
    if page.rejected:
        return "no: a formula is written as its TeX: " + page.rejected[0][:80], share
    own_folder = os.path.dirname(os.path.abspath(original))
    verbatim = verbatim_environments(tex, own_folder)
    formulas = count_formulas(tex, name_printers(tex, own_folder), verbatim)
    pictures = [s for s in page.images if os.path.exists(os.path.join(folder, s))]
    # A picture TeX drew of an environment of the original (a TikZ picture,
    # its TeX the alternative text) shows each formula TeX set inside it;
    # a formula of a footnote or a margin note stands in the notes page.
    drawn = sum(max(0, count_formulas(alt) - 1) for src, alt in page.image_alts
                if alt.startswith("\\begin{") and os.path.exists(os.path.join(folder, src)))
    math = page.math + sum(notes.math for notes in note_pages(page, folder))
    if math + len(pictures) + drawn < formulas:
        return "no: %d formulas, %d math elements and %d pictures" % (formulas, math, len(pictures)), share
    tables = count_tables(tex, verbatim, TABLE_ENVIRONMENTS | tabular_environments(tex, own_folder))
    if page.tables < tables:
        return "no: %d tables, %d table elements" % (tables, page.tables), share
    visible = " ".join(page.text)
    # A dollar the PDF prints (\$, or one in a URL's characters) the page
    # prints too.
    dollars = "\\$" in tex or any("$" in open(f, encoding="utf-8", errors="replace").read() for f in word_files)
    # Control words the original sets as text, a backslash then the word
    # (\textbackslash newcounter): the page shows them as the PDF does.
    typeset = {"\\" + w for w in re.findall(r"\\textbackslash(?:\{\}|\s*)([A-Za-z]+)", tex)}
    # So are those the original's PDF shows, whatever code printed them (a
    # manual's \cmd{\cite}, built on \string).
    for word_file in word_files[:1]:
        with open(word_file, encoding="utf-8", errors="replace") as f:
            typeset |= set(re.findall(r"\\[A-Za-z]+", f.read()))
    for pattern in ([] if dollars else [r"\$"]) + [r"\\frac\b", r"\\begin\b", r"\\end\b", r"\\[A-Za-z]{2,}"]:
        m = next((m for m in re.finditer(pattern, visible) if m.group(0) not in typeset), None)
        if m:
            around = visible[max(0, m.start() - 30):m.end() + 30].replace("\n", " ")
            return "no: raw TeX in the text: ..." + around + "...", share
    if lost is not None:
        return '%s: the page\'s text lacks "%s" (or has it out of order)' % ("known" if known else "no", lost), share
    if known and word_files:
        return "no: it passes now: take it off the list of known failures", share
    return "yes", share


# Lines of the .aux that LaTeX and hyperref write for every document, and
# LaTeX's own records of labels, contents lines and citations: the check
# compares no numbers, and the lists and the bibliography have runs of
# their own (their files ask for them).
AUX_BOOKKEEPING = re.compile(r"\\relax|\\gdef ?\\@abspage@last\{\d+\}|\\providecommand.*|\\babel@aux\{.*\}\{.*\}"
                             r"|\\global\\let\\hyper@last\\relax|\\gdef\\HyperFirstAtBeginDocument#1\{#1\}"
                             r"|\\(newlabel|@writefile|bibcite|citation|bibdata|bibstyle|@input|select@language|babel@toc)\b.*")
# hyperref's block that makes its labels readable without hyperref.
AUX_HYPERREF_BLOCK = re.compile(r"\\HyperFirstAtBeginDocument\{\\ifx\\hyper@anchor\\@undefined.*?\\fi\}\s*\\fi\}", re.S)


def read_back(aux):
    """Whether TeX's next run of a document reads back from the .aux of
    its first (the text aux) what a package wrote there for itself and
    prints (a version line's date, points gathered through the document,
    acronyms defined after their first use): a writer typesets the
    document until it settles, and the original is checked as it then
    stands."""
    rest = AUX_HYPERREF_BLOCK.sub("", aux)
    return any(line.strip() and not AUX_BOOKKEEPING.fullmatch(line.strip()) for line in rest.splitlines())


def main():
    if sys.argv[1:2] == ["--read-back"]:
        # Exit status 0 when the .aux named is read back (see read_back).
        with open(sys.argv[2], encoding="latin-1") as f:
            sys.exit(0 if read_back(f.read()) else 1)
    answer, share = verdict(sys.argv[1:])
    print(answer)
    # The share goes on a line of its own after the verdict.
    if share is not None:
        print(share_text(*share))

if __name__ == "__main__":
    main()
