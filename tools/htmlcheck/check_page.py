#!/usr/bin/env python3
"""One exported web page against its LaTeX original.

    check_page.py ORIGINAL.tex PAGE VALIDATOR_REPORT [WORDS [RAW_WORDS]]

Prints "yes" or "no: why" (the first fault found):
- the validator's report ("status N", then html-validate's text output
  for the page) says it ran and found no error;
- every formula of the original is a math element of the page, or, with
  pictures chosen, an img whose file exists (rejected formulas written as
  their TeX in a code element count as faults);
- the page's text outside pre, math and code (rejected formulas and
  verbatim text) holds no raw TeX ("$" unless
  the original writes a dollar, "\\frac", "\\begin" and other control
  words);
- every word of WORDS (the original's words as pdftotext reads its PDF,
  one a line) is in the page's text, in the same order, or else every word
  of RAW_WORDS (the same in the order TeX wrote them).
"""
import html.parser
import os
import re
import sys
import unicodedata

MATH_ENVIRONMENTS = {
    "equation", "equation*", "align", "align*", "alignat", "alignat*", "gather", "gather*",
    "multline", "multline*", "flalign", "flalign*", "eqnarray", "eqnarray*", "displaymath", "math",
}
VERBATIM_ENVIRONMENTS = {"verbatim", "verbatim*", "lstlisting", "comment", "Verbatim"}


def strip_comments(text):
    """The text without TeX comments (a "%" not after a backslash)."""
    return re.sub(r"(?<!\\)%[^\n]*", "", text)


def count_formulas(tex):
    """Top-level formulas of the document body: $...$, $$...$$, \\(...\\),
    \\[...\\] and the display environments, outside verbatim text."""
    body = strip_comments(tex)
    start = body.find("\\begin{document}")
    if start >= 0:
        body = body[start:]
    count = 0
    i = 0
    in_math = None  # the closing text of the formula we are in
    n = len(body)
    while i < n:
        c = body[i]
        if in_math is None:
            m = re.match(r"\\begin\{([^}]*)\}", body[i:])
            if m and m.group(1) in VERBATIM_ENVIRONMENTS:
                end = body.find("\\end{" + m.group(1) + "}", i)
                i = n if end < 0 else end + len(m.group(1)) + 6
                continue
            if m and m.group(1) in MATH_ENVIRONMENTS:
                count += 1
                in_math = "\\end{" + m.group(1) + "}"
                i += len(m.group(0))
                continue
            v = re.match(r"\\verb\*?(.)", body[i:])
            if v:
                end = body.find(v.group(1), i + len(v.group(0)))
                i = n if end < 0 else end + 1
                continue
            if body.startswith("\\(", i) or body.startswith("\\[", i):
                count += 1
                in_math = "\\)" if body[i + 1] == "(" else "\\]"
                i += 2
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
            if body.startswith(in_math, i):
                i += len(in_math)
                in_math = None
            elif c == "\\":
                i += 2
            else:
                i += 1
    return count


class Page(html.parser.HTMLParser):
    """The page's text outside pre and math (and the text of its math
    elements apart), its math elements, pictures and rejected formulas."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.text = []
        self.all_text = []
        self.stack = []
        self.math = 0
        self.images = []
        self.rejected = []

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag == "math" and "math" not in self.stack:
            self.math += 1
        if tag == "img" and a.get("src"):
            self.images.append(a["src"])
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
        if tag == "math":
            self.all_text.append(" ")
        for k in range(len(self.stack) - 1, -1, -1):
            if self.stack[k] == tag or (tag == "code" and self.stack[k] in ("code.tex-source", "code.verb")):
                del self.stack[k:]
                return

    def handle_data(self, data):
        if "code.tex-source" in self.stack:
            self.rejected[-1] += data
        elif "math" in self.stack:
            pass
        elif not any(t in ("pre", "code.verb", "script", "style", "title", "head") for t in self.stack):
            self.text.append(data)
        if "title" not in self.stack and "head" not in self.stack:
            # A formula's pieces run together as pdftotext reads them ("x_i"
            # gives "xi"); other text is kept apart.
            self.all_text.append(data if "math" in self.stack else " " + data + " ")


def words(text):
    """Runs of letters, accents taken off (PDF text may hold them apart),
    hyphens dropped as lw_words drops them."""
    text = unicodedata.normalize("NFKD", text.replace("-", ""))
    text = "".join(c for c in text if not unicodedata.combining(c))
    return re.findall(r"[^\W\d_]+", text)


def main():
    original, page_path, report = sys.argv[1:4]
    word_files = sys.argv[4:]
    tex = open(original, encoding="latin-1").read()
    page_text = open(page_path, encoding="utf-8", errors="replace").read()
    page = Page()
    page.feed(page_text)
    page.close()

    with open(report, encoding="utf-8", errors="replace") as f:
        lines = f.read().splitlines()
    status = lines[0] if lines else ""
    errors = [line.strip() for line in lines[1:] if re.search(r": error \[", line)]
    if status not in ("status 0", "status 1") or (status == "status 1" and not errors):
        print("no: the validator did not run: " + " ".join(lines[1:3])[:160])
        return
    if errors:
        print("no: the validator reports " + errors[0][:160])
        return
    if page.rejected:
        print("no: a formula is written as its TeX: " + page.rejected[0][:80])
        return
    formulas = count_formulas(tex)
    folder = os.path.dirname(os.path.abspath(page_path))
    pictures = [s for s in page.images if os.path.exists(os.path.join(folder, s))]
    if page.math + len(pictures) < formulas:
        print("no: %d formulas, %d math elements and %d pictures" % (formulas, page.math, len(pictures)))
        return
    visible = " ".join(page.text)
    dollars = "\\$" in tex
    # Control words the original sets as text, a backslash then the word
    # (\textbackslash newcounter): the page shows them as the PDF does.
    typeset = {"\\" + w for w in re.findall(r"\\textbackslash(?:\{\}|\s*)([A-Za-z]+)", tex)}
    for pattern in ([] if dollars else [r"\$"]) + [r"\\frac\b", r"\\begin\b", r"\\end\b", r"\\[A-Za-z]{2,}"]:
        m = next((m for m in re.finditer(pattern, visible) if m.group(0) not in typeset), None)
        if m:
            around = visible[max(0, m.start() - 30):m.end() + 30].replace("\n", " ")
            print("no: raw TeX in the text: ..." + around + "...")
            return
    if word_files:
        have = words("".join(page.all_text))
        lost = None
        # The reading order of the PDF, then the order TeX wrote the words
        # in (a table's columns read one after another otherwise).
        for word_file in word_files:
            want = []
            with open(word_file, encoding="utf-8", errors="replace") as f:
                for line in f:
                    want += words(line)
            i = 0
            for w in have:
                if i < len(want) and w == want[i]:
                    i += 1
            if i == len(want):
                lost = None
                break
            if lost is None:
                lost = want[i]
        if lost is not None:
            print('no: the page\'s text lacks "%s" (or has it out of order)' % lost)
            return
    print("yes")


if __name__ == "__main__":
    main()
