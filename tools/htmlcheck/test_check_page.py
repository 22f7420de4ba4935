#!/usr/bin/env python3
"""The word comparison of check_page.py: which word of the original a page
(text words, formulas, notes) fails to give."""
import contextlib
import io
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_page  # noqa: E402
import in_order  # noqa: E402


def items(html):
    page = check_page.Page()
    page.feed(html)
    page.close()
    return page.items


class WordsInOrder(unittest.TestCase):
    def test_cases(self):
        cases = [
            # (original's words as pdftotext gives them, page, notes, first missing)
            ("We have y x and a b c d", "<p>We have <math><mi>y</mi><mo>=</mo><mi>x</mi></math> and "
             "<math><mtable><mtr><mtd><mi>a</mi><mo>=</mo><mi>b</mi></mtd></mtr>"
             "<mtr><mtd><mi>c</mi><mo>=</mo><mi>d</mi></mtd></mtr></mtable></math></p>", "", None),
            # A sum's upper limit first, a subscript run into its base.
            ("n Hc l then", "<p><math><msub><mi>H</mi><mi>c</mi></msub><munderover><mo>&#x2211;</mo>"
             "<mi>l</mi><mi>n</mi></munderover></math> then</p>", "", None),
            # An integral as pdftotext reads TeX's display integral sign.
            ("Z x dx", "<p><math><mo>&#x222B;</mo><mi>x</mi><mi>d</mi><mi>x</mi></math></p>", "", None),
            # A tall radical and a brace over a formula, drawn from the extension font.
            ("s x z }| { a b", "<p><math><msqrt><mfrac><mi>x</mi><mn>2</mn></mfrac></msqrt>"
             "<mover><mrow><mi>a</mi></mrow><mo>&#x23DE;</mo></mover><mi>b</mi></math></p>", "", None),
            # A wide hat drawn from the extension font, read as its letter.
            ("b a", "<p><math><mover><mo>=</mo><mo>^</mo></mover><mi>a</mi></math></p>", "", None),
            ("b a", "<p><math><mo>=</mo><mi>a</mi></math></p>", "", "b"),
            # Ligatures pdftotext reads as the font's codes.
            ("two di\x1berent o\x1eces", "<p>two different offices</p>", "", None),
            # The extension font's large angle brackets at the same positions.
            ("is \x1c something \x1d", "<p>is <math><mo>&#x27E8;</mo><mtext>something</mtext><mo>&#x27E9;</mo></math></p>", "",
             None),
            ("one two", "<p>two one</p>", "", "two"),
            ("x and y", "<p><math><mi>x</mi></math> and</p>", "", "y"),
            ("a b", "<p><math><mi>a</mi></math></p>", "", "b"),
            ("A TITLE of LATEX", "<p>A Title of LaTeX</p>", "", None),
            ("na\u0131\u0308ve", "<p>na&#xef;ve</p>", "", None),
            # A word through inline elements is one word; blocks and formulas part words.
            ("AMSLaTeX logo", "<p>AMS-<span class=\"QTO:LaTeX\">La<em>TeX</em></span> logo</p>", "", None),
            ("AMS LaTeX", "<p>AMS</p><p>LaTeX</p>", "", None),
            # A word TeX sets up to a formula with no blank between runs
            # on into it, as pdftotext reads it ("$y$-coordinate"); a blank
            # between parts them.
            ("ab", "<p>a<math><mi>b</mi></math></p>", "", None),
            ("ab", "<p>a <math><mi>b</mi></math></p>", "", "ab"),
            ("The ycoordinate grows", "<p>The <math><mi>y</mi></math>-<em>coordinate</em> grows</p>", "", None),
            ("The ycoordinate grows", "<p>The <math><mi>y</mi></math> coordinate grows</p>", "", "ycoordinate"),
            ("The zcoordinate grows", "<p>The <math><mi>y</mi></math>-coordinate grows</p>", "", "zcoordinate"),
            ("a nonx term", "<p>a non-<math><mi>x</mi></math> term</p>", "", None),
            ("a noy term", "<p>a non-<math><mi>x</mi></math> term</p>", "", "noy"),
            # A hyphen joins a formula and a word: pdftotext gives one word
            # of the formula's letters and the word (hyphens dropped).
            ("use scobordisms then", "<p>use <math><mi>s</mi></math>-cobordisms then</p>", "", None),
            ("use scobordisms", "<p>use <math><mi>s</mi></math> cobordisms</p>", "", "scobordisms"),
            ("use tcobordisms", "<p>use <math><mi>s</mi></math>-cobordisms</p>", "", "tcobordisms"),
            # Formulas set against each other are one word of pdftotext's
            # (two large sums drawn from the extension font: "LL").
            ("test LL and", "<p>test <span><math><mo>&#x2A01;</mo></math></span><math><mo>&#x2A01;</mo></math> and</p>", "",
             None),
            ("test LL and", "<p>test <math><mo>&#x2A01;</mo></math> <math><mo>&#x2A01;</mo></math> and</p>", "", "ll"),
            # Two formulas joined by a hyphen are one word too, the hyphen
            # dropped ("the $\\varepsilon$-$\\delta$ definition").
            ("the εδ definition", "<p>the <math><mi>&#x3B5;</mi></math>-<math><mi>&#x3B4;</mi></math> definition</p>", "",
             None),
            ("the εδ definition", "<p>the <math><mi>&#x3B5;</mi></math> - <math><mi>&#x3B4;</mi></math> definition</p>", "",
             "εδ"),
            # TeX's \hbar: an h under a bar accent.
            ("such as h\u0304 The end", "<p>such as <math><mi>&#x210F;</mi></math>. The end</p>", "", None),
            # Notes at the foot of each page, between its text and the next page's.
            ("Read it Then stop See this page Next page Its note",
             "<p>Read it. Then stop.</p><p>Next page.</p>", "<p>See this page.</p><p>Its note.</p>", None),
            ("Read See Then", "<p>Read Then</p>", "<p>Then See</p>", None),
            ("Read Then See", "<p>Read</p>", "<p>See Then</p>", "see"),
            # A note's formula: its letters are taken a word at a time.
            ("Read x y Then", "<p>Read Then</p>", "<p>See <math><mi>x</mi><mi>y</mi></math></p>", None),
            # A comment joins the text around it; a tag parts it.
            ("usually the author thenthe year", "<p>usually the author, then<!-- c -->the year</p>", "", None),
            ("thenthe", "<p>then<br/>the</p>", "", "thenthe"),
            # A float LaTeX set at the page's top, the page where it stands;
            # its words keep their own order.
            ("lwmovedbegin Figure A picture lwmovedend Start Middle",
             "<p>Start</p><div>Figure A picture</div><p>Middle</p>", "", None),
            ("lwmovedbegin Figure picture lwmovedend Start",
             "<p>Start</p><div>picture Figure</div>", "", "picture"),
            ("Start lwmovedbegin Figure lwmovedend Middle", "<p>Start Middle</p>", "", "figure"),
            # A formula's picture gives the letters of its alternative text
            # (the formula's TeX); a picture outside a formula's span, or one
            # whose text says nothing, gives none.
            ("sign of a b which", "<p>sign of <span class=\"inline-math-graphics\"><img src=\"p.png\" "
             "alt=\"$a \\ruledbar b$\"/></span>, which</p>", "", None),
            ("terms x y last", "<p>terms</p><span class=\"displayed\"><img src=\"p.png\" "
             "alt=\"\\[ \\frac{x}{2} \\ruledbar \\frac{y}{3} \\]\" /></span><p>last</p>", "", None),
            ("sign of a b", "<p>sign of <img src=\"p.png\" alt=\"a b\"/></p>", "", "a"),
            ("sign of a b", "<p>sign of <span class=\"displayed\"><img src=\"p.png\" alt=\"MATH\"/></span></p>", "", "a"),
        ]
        for want, page, notes, missing in cases:
            with self.subTest(want=want):
                self.assertEqual(
                    check_page.words_lost(check_page.words(want), items(page), items(notes)), missing)


class WordsInOrderShare(unittest.TestCase):
    """The share of the original's words a page holds in order (a longest
    common subsequence), beside the verdict: a word lost costs one word, a
    swapped pair one of the two, formulas, notes and floats hold words as
    the word comparison lets them."""

    def test_cases(self):
        many = " ".join("w%s" % chr(97 + i // 26) + chr(97 + i % 26) for i in range(200))
        cases = [
            # (original's words, page, notes, words held in order)
            (many, "<p>%s</p>" % many.replace(" wbc ", " "), "", 199),
            (many, "<p>%s</p>" % many, "", 200),
            ("one two three four", "<p>one three two four</p>", "", 3),
            ("one two three", "<p>three two one</p>", "", 1),
            ("we have x and y", "<p>we have <math><mi>y</mi><mi>x</mi></math> and</p>", "", 4),
            ("we have x y z", "<p>we have <math><mi>z</mi><mi>y</mi><mi>x</mi></math></p>", "", 5),
            # A word the page lacks that its notes hold, in the notes' order.
            ("Read See Then stop", "<p>Read Then</p>", "<p>See stop</p>", 4),
            # A float's words keep their own order wherever the page has it:
            # one of its swapped pair and one of the running words are held.
            ("lwmovedbegin Figure picture lwmovedend Start Middle", "<p>Start</p><div>picture Figure</div>", "", 2),
            ("lwmovedbegin Figure picture lwmovedend Start Middle", "<p>Start</p><div>Figure picture</div><p>Middle</p>", "", 4),
            ("", "<p>words</p>", "", 0),
        ]
        for want, page, notes, found in cases:
            with self.subTest(want=want[:40], page=page[:60]):
                self.assertEqual(check_page.words_found(check_page.words(want), items(page), items(notes)), found)

    def test_printed_share(self):
        self.assertEqual(in_order.share_text(199, 200), "words in order 99.5 % (199/200)")
        self.assertEqual(in_order.share_text(0, 0), "words in order 100.0 % (0/0)")

    def test_page_check_prints_the_share_beside_its_verdict(self):
        cases = [
            # (page body, original's words, the two lines printed)
            ("<p>Some words here</p>", "Some words here", ["yes", "words in order 100.0 % (3/3)"]),
            ("<p>Some here words</p>", "Some words here", ['no: the page\'s text lacks "here" (or has it out of order)',
                                                             "words in order 66.7 % (2/3)"]),
            # A dollar the original prints (a URL's character) the page prints too;
            # one the original does not print is a formula's TeX.
            ("<p>Pay 5$ now</p>", "Pay 5$ now", ["yes", "words in order 100.0 % (2/2)"]),
            ("<p>Pay 5$ now</p>", "Pay now", ["no: raw TeX in the text: ...Pay 5$ now...", "words in order 100.0 % (2/2)"]),
            # A page failing before its words are judged still has its share.
            ('<p>Some words <code class="tex-source">$x$</code></p>', "Some words",
             ["no: a formula is written as its TeX: $x$", "words in order 100.0 % (2/2)"]),
        ]
        for body, want, lines in cases:
            with self.subTest(body=body), tempfile.TemporaryDirectory() as folder:
                files = {"doc.tex": "\\documentclass{article}\\begin{document}x\\end{document}",
                         "page.html": "<!DOCTYPE html><html><body>%s</body></html>" % body,
                         "report": "status 0\n", "words": want.replace(" ", "\n")}
                for name, text in files.items():
                    with open(os.path.join(folder, name), "w", encoding="utf-8") as f:
                        f.write(text)
                out = io.StringIO()
                sys.argv = ["check_page.py"] + [os.path.join(folder, n) for n in files]
                with contextlib.redirect_stdout(out):
                    check_page.main()
                self.assertEqual(out.getvalue().splitlines(), lines)


class PlainWordsInOrder(unittest.TestCase):
    """The measure over plain word lists (the portable LaTeX's and the RTF
    file's checks): the words of a longest common subsequence."""

    def test_cases(self):
        cases = [
            # (original, export, words held in order)
            ("a b c d e", "a b c d e", 5),
            ("a b c d e", "a c d e", 4),
            ("a b c d e", "a c b d e", 4),
            ("the cat the dog the end", "the dog the cat the end", 4),
            ("a b c", "x y z", 0),
            ("a a a", "a", 1),
            ("", "a b", 0),
        ]
        for want, have, found in cases:
            with self.subTest(want=want, have=have):
                self.assertEqual(in_order.count_in_order(want.split(), have.split()), found)

    def test_formula_pieces_are_left_out(self):
        self.assertEqual(in_order.text_words(["The", "x", "f(x)", "ab", "a+b", "ok."]), ["The", "ab", "ok."])


class FormulasCounted(unittest.TestCase):
    def test_cases(self):
        cases = [
            # (document body, formulas)
            ("$a$ and $$b$$ and \\(c\\) and \\[d\\]", 4),
            # A formula inside a formula's text is part of it.
            ("$\\sum_{\\substack{j<n\\\\\\text{$j$ even}}} c_j$ and $x$", 2),
            ("\\begin{align} a &= \\text{if $b$} \\\\ c \\end{align} $d$", 2),
            ("\\[ \\left\\{ x \\right. \\] $\\{$ \\verb|$| $y$", 3),
            # listings' \lstinline prints its text as written, dollars too.
            ("\\lstinline!$a! $b$ \\lstinline[style=x]|$c$| \\lstinline{$d$} $e$", 2),
            ("% $z$\n\\begin{verbatim}$w$\\end{verbatim}", 0),
            # A definition's body is set where the command is used, not where it stands.
            ("\\def\\AMS{$\\cal A$\\hbox{$\\cal M$}} $x$", 1),
            ("\\newcommand{\\pair}[2][a]{{$#1$}, $#2$} and \\renewcommand*\\one{$1$}$y$", 1),
            ("\\def\\upto#1.{$#1$}\\gdef\\g{$g$}", 0),
            ("\\catcode`_=\\active \\def_#1{\\ifmmode\\sb{#1}\\else$\\sb{#1}$\\fi} $x$", 1),
            # The cases package's numbered cases are one display, their words' formulas its own.
            ("\\begin{numcases}{|x|=} x & for $x>0$ \\\\ 0 & else \\end{numcases} $y$", 2),
        ]
        for body, formulas in cases:
            with self.subTest(body=body):
                self.assertEqual(check_page.count_formulas("\\begin{document}" + body + "\\end{document}"), formulas)


class TablesCounted(unittest.TestCase):
    def test_cases(self):
        cases = [
            # (document body, tables)
            ("\\begin{tabular}{l}a\\end{tabular} \\begin{longtable}{ll}b&c\\end{longtable}", 2),
            # A table given its width first is one too.
            ("\\begin{tabularx}{\\textwidth}{lX}a&b\\end{tabularx} \\begin{tabulary}{5cm}{LC}c&d\\end{tabulary}", 2),
            # A table in a cell counts, one in a comment or verbatim text does not.
            ("\\begin{tabular*}{5cm}{l}\\begin{tabular}{c}x\\end{tabular}\\end{tabular*}", 2),
            ("% \\begin{tabular}{l}\n\\begin{verbatim}\\begin{longtable}\\end{verbatim} \\verb|\\begin{tabular}|", 0),
            # A definition's table is set where the command is used.
            ("\\newcommand{\\two}[2]{\\hbox{\\begin{tabular}{c}#1\\\\#2\\end{tabular}}} \\begin{tabular}{l}x\\end{tabular}", 1),
            # Mathematics' arrays are formulas, no tables.
            ("$\\begin{array}{cc}1&2\\end{array}$", 0),
        ]
        for body, tables in cases:
            with self.subTest(body=body):
                self.assertEqual(check_page.count_tables("\\begin{document}" + body + "\\end{document}"), tables)


class TabularEnvironments(unittest.TestCase):
    """An environment of the document's own that opens a tabular whose
    column format follows its \\begin is a table of the original."""

    def test_cases(self):
        cases = [
            ("\\newenvironment{tree}{\\begin{box}\\begin{tabular}}{\\end{tabular}\\end{box}}", {"tree"}),
            ("\\newenvironment{tree}{\\par\\tabular}{\\endtabular}", {"tree"}),
            ("\\newenvironment{tree}[1]{\\begin{tabular}}{\\end{tabular}}", set()),
            ("\\newenvironment{tree}{\\begin{tabular}{ll}}{\\end{tabular}}", set()),
        ]
        for head, names in cases:
            with self.subTest(head=head):
                self.assertEqual(check_page.tabular_environments(head), names)
                tex = head + "\\begin{document}\\begin{tree}{cc}a&b\\end{tree}\\end{document}"
                self.assertEqual(check_page.count_tables(tex, tables=check_page.TABLE_ENVIRONMENTS | names), len(names))


class KnownToLackWords(unittest.TestCase):
    """A page listed as known to lack words: only the word check is excused,
    and a listed page that has all its words fails."""

    def test_cases(self):
        cases = [
            # (page body, original's words, verdict)
            ("<p>Some words</p>", "Some lost words", "known: the page's text lacks \"lost\""),
            ("<p>Some words</p>", "Some words", "no: it passes now"),
            ("<p>Some \\lost words</p>", "Some lost words", "no: raw TeX"),
        ]
        for body, want, verdict in cases:
            with self.subTest(body=body, want=want), tempfile.TemporaryDirectory() as folder:
                files = {"doc.tex": "\\documentclass{article}\\begin{document}x\\end{document}",
                         "page.html": "<!DOCTYPE html><html><body>%s</body></html>" % body,
                         "report": "status 0\n", "words": want.replace(" ", "\n")}
                for name, text in files.items():
                    with open(os.path.join(folder, name), "w", encoding="utf-8") as f:
                        f.write(text)
                out = io.StringIO()
                sys.argv = ["check_page.py", "--known-words"] + [os.path.join(folder, n) for n in files]
                with contextlib.redirect_stdout(out):
                    check_page.main()
                self.assertTrue(out.getvalue().startswith(verdict), out.getvalue())


class ControlWordsTheOriginalShows(unittest.TestCase):
    """A control word the original's PDF shows as text (a manual's command
    printed by a macro built on \\string) is no raw TeX on the page; one
    the PDF does not show is."""

    def test_cases(self):
        cases = [
            # (page body, original's words, verdict)
            ("<p>The <code>\\cite</code> command</p>", "The \\cite command", "yes"),
            ("<p>The <code>\\protected@write</code> command</p>", "The \\protected@write command", "yes"),
            ("<p>The \\cite command</p>", "The cite command", "no: raw TeX"),
            ("<p>The \\cite and \\label commands</p>", "The \\cite and label commands", "no: raw TeX"),
        ]
        source = "\\documentclass{article}\\makeatletter\\def\\cmd#1{\\texttt{\\string#1}}\\begin{document}x\\end{document}"
        for body, want, verdict in cases:
            with self.subTest(body=body, want=want), tempfile.TemporaryDirectory() as folder:
                files = {"doc.tex": source,
                         "page.html": "<!DOCTYPE html><html><body>%s</body></html>" % body,
                         "report": "status 0\n", "words": want.replace(" ", "\n")}
                for name, text in files.items():
                    with open(os.path.join(folder, name), "w", encoding="utf-8") as f:
                        f.write(text)
                out = io.StringIO()
                sys.argv = ["check_page.py"] + [os.path.join(folder, n) for n in files]
                with contextlib.redirect_stdout(out):
                    check_page.main()
                self.assertTrue(out.getvalue().startswith(verdict), out.getvalue())


class FormulasInADrawnPicture(unittest.TestCase):
    """A picture TeX drew of an environment of the original (its TeX the
    alternative text) shows the formulas TeX set inside it; a picture of
    another text, or one whose file is missing, stands for one formula."""

    def test_cases(self):
        picture = "\\begin{tikzpicture}\\node at (0,0) {$a$}; \\node at (1,0) {$b$};\\end{tikzpicture}"
        source = "\\documentclass{article}\\begin{document}%s\\end{document}" % picture
        cases = [
            # (page body, whether the picture's file is there, verdict)
            ('<p><span class="displayed"><img src="p.png" alt="%s" /></span></p>' % picture, True, "yes"),
            ('<p><span class="displayed"><img src="p.png" alt="%s" /></span></p>' % picture, False, "no: 2 formulas"),
            ('<p><span class="displayed"><img src="p.png" alt="MATH" /></span></p>', True, "no: 2 formulas"),
        ]
        for body, present, verdict in cases:
            with self.subTest(body=body, present=present), tempfile.TemporaryDirectory() as folder:
                files = {"doc.tex": source, "page.html": "<!DOCTYPE html><html><body>%s</body></html>" % body,
                         "report": "status 0\n"}
                for name, text in files.items():
                    with open(os.path.join(folder, name), "w", encoding="utf-8") as f:
                        f.write(text)
                if present:
                    open(os.path.join(folder, "p.png"), "wb").close()
                out = io.StringIO()
                sys.argv = ["check_page.py"] + [os.path.join(folder, n) for n in files]
                with contextlib.redirect_stdout(out):
                    check_page.main()
                self.assertTrue(out.getvalue().startswith(verdict), out.getvalue())


class FormulasInNotes(unittest.TestCase):
    """A formula of a footnote or a margin note is a math element of the
    notes file the page links, and counts there; a notes file the page
    does not link does not."""

    def test_cases(self):
        math = "<math><mi>x</mi></math>"
        cases = [
            # (page body, notes file's body, verdict)
            ('<p>A<a href="page__note.html#n1">1</a></p>', "<p>%s</p>" % math, "yes"),
            ('<p>A<a href="page__note.html#n1">1</a></p>', "<p>x</p>", "no: 1 formulas, 0 math elements"),
            ("<p>A</p>", "<p>%s</p>" % math, "no: 1 formulas, 0 math elements"),
        ]
        for body, notes, verdict in cases:
            with self.subTest(body=body, notes=notes), tempfile.TemporaryDirectory() as folder:
                files = {"doc.tex": "\\documentclass{article}\\begin{document}A\\marginpar{$x$}\\end{document}",
                         "page.html": "<!DOCTYPE html><html><body>%s</body></html>" % body,
                         "page__note.html": "<!DOCTYPE html><html><body>%s</body></html>" % notes,
                         "report": "status 0\n"}
                for name, text in files.items():
                    with open(os.path.join(folder, name), "w", encoding="utf-8") as f:
                        f.write(text)
                answer, _ = check_page.verdict([os.path.join(folder, n) for n in ("doc.tex", "page.html", "report")])
                self.assertTrue(answer.startswith(verdict), answer)


class FormulasOfTheOriginal(unittest.TestCase):
    """A command name that \\string or a command defined with \\string#1
    (in the document, or in a package beside it that it names) prints is
    text, no formula; other \\[ are."""

    def test_cases(self):
        package = "\\newcommand{\\cmd}[1]{\\texttt{\\string#1}}\n\\newcommand{\\marg}[1]{\\texttt{\\{#1\\}}}\n"
        cases = [
            # (document body, package beside it named in the document, formulas)
            ("Use \\cmd\\[ and \\cmd \\( here", package, 0),
            ("\\string\\[ opens \\(x\\)", None, 1),
            ("\\marg\\[ is an argument \\]", package, 1),
            ("\\cmd\\[ x \\]", None, 1),
            ("\\newcommand{\\name}[1]{\\texttt{\\string#1}}\\name\\[ and \\def\\show#1{\\string#1}\\show\\[", None, 0),
            ("\\verb|\\[| and $y$ and \\[ z \\]", package, 2),
        ]
        for body, sty, formulas in cases:
            with self.subTest(body=body), tempfile.TemporaryDirectory() as folder:
                tex = "\\documentclass{article}\\usepackage{names}\\begin{document}%s\\end{document}" % body
                if sty is not None:
                    with open(os.path.join(folder, "names.sty"), "w", encoding="utf-8") as f:
                        f.write(sty)
                self.assertEqual(check_page.count_formulas(tex, check_page.name_printers(tex, folder)), formulas)


class OwnVerbatimEnvironments(unittest.TestCase):
    """Formulas and tables in an environment that the document, or a
    package beside it that it names, makes verbatim-like are text; the
    same environment defined otherwise holds real ones."""

    def test_cases(self):
        cases = [
            # (preamble, package beside it, formulas, tables)
            ("", "\\newenvironment{lcode}%\n  {\\small\\verbatim}%\n  {\\endverbatim}\n", 1, 0),
            ("", "\\DefineVerbatimEnvironment{lcode}{Verbatim}{xleftmargin=1em}\n", 1, 0),
            ("\\lstnewenvironment{lcode}{}{}", None, 1, 0),
            ("\\newenvironment{lcode}{\\VerbatimEnvironment\\begin{Verbatim}}{\\end{Verbatim}}", None, 1, 0),
            ("", "\\newenvironment{lcode}{\\begin{quote}}{\\end{quote}}\n", 2, 1),
            ("", None, 2, 1),
        ]
        body = "$x$ and\n\\begin{lcode}\n$y$ \\begin{tabular}{l} a \\end{tabular}\n\\end{lcode}\n"
        for preamble, sty, formulas, tables in cases:
            with self.subTest(preamble=preamble, sty=sty), tempfile.TemporaryDirectory() as folder:
                tex = "\\documentclass{article}\\usepackage{code}%s\\begin{document}%s\\end{document}" % (preamble, body)
                if sty is not None:
                    with open(os.path.join(folder, "code.sty"), "w", encoding="utf-8") as f:
                        f.write(sty)
                verbatim = check_page.verbatim_environments(tex, folder)
                self.assertEqual(check_page.count_formulas(tex, verbatim=verbatim), formulas)
                self.assertEqual(check_page.count_tables(tex, verbatim), tables)


class LatexLogo(unittest.TestCase):
    """The logo's letters as pdftotext -raw reads them apart are one word,
    as the page writes it; other short words stay as they are."""

    def test_cases(self):
        cases = [
            (["the", "l", "a", "tex", "project"], ["the", "latex", "project"]),
            (["l", "atex", "ε"], ["latex", "ε"]),
            (["a", "tex", "file", "l", "a"], ["a", "tex", "file", "l", "a"]),
            # A word run on into the logo where the source leaves no blank
            # after it ("\\LaTeX may" sets "LaTeXmay").
            (["l", "a", "texmay", "require"], ["latexmay", "require"]),
            (["l", "atexmay"], ["latexmay"]),
            (["by", "amsl", "a", "tex", "amsmath"], ["by", "amslatex", "amsmath"]),
            (["a", "tex", "total", "a", "tex"], ["a", "tex", "total", "a", "tex"]),
            # The T1 fonts' logo: the T stands with the raised A.
            (["other", "l", "at", "ex", "ε", "package"], ["other", "latex", "ε", "package"]),
            (["l", "at", "exmay"], ["latexmay"]),
            (["look", "at", "ex", "post"], ["look", "at", "ex", "post"]),
            # ... and with the raised A and the T apart as well.
            (["standard", "l", "a", "t", "ex", "macros"], ["standard", "latex", "macros"]),
            (["a", "t", "ex", "post"], ["a", "t", "ex", "post"]),
        ]
        for want, joined in cases:
            with self.subTest(want=want):
                self.assertEqual(check_page.joined_logos(want), joined)


class ShortVerbFormulas(unittest.TestCase):
    """A "$" inside a short \\verb ("|$x$|") is the verbatim text's, not a
    formula, in the classes that make "|" one and after \\MakeShortVerb."""

    def test_cases(self):
        cases = [
            # (preamble, body, formulas)
            ("\\documentclass{ltxguide}", "|$x$| gives $x$", 1),
            ("\\documentclass[a4paper]{ltxdoc}", "|$a$| and |$b$|", 0),
            ("\\documentclass{article}\\MakeShortVerb{\\+}", "+$x$+ gives $x$", 1),
            # Declared without braces, with or without the backslash.
            ("\\documentclass{article}\\MakeShortVerb\\\"", "\"\\($x$\\)\" gives $x$", 1),
            ("\\documentclass{article}\\MakeShortVerb\"", "\"\\($x$\\)\" gives $x$", 1),
            ("\\documentclass{article}\\MakeShortVerb\\+", "+$x$+ gives $x$", 1),
            ("\\documentclass{article}\\MakeShortVerb\"", "\"\\begin{numcases}{\" $n$ and $m$ \"\\end{numcases}\"", 2),
            ("\\documentclass{article}", "$|x|$ and |$x$|", 2),
            # A \\MakeShortVerb commented out makes none.
            ("\\documentclass{article}%\\MakeShortVerb{\\|}", "|$x$|", 1),
            # Inside a formula "|" is a bar; a "|" alone on its line is no verb.
            ("\\documentclass{ltxguide}", "$|x|$ and a | bar\nthen $y$", 2),
        ]
        for preamble, body, formulas in cases:
            with self.subTest(preamble=preamble, body=body):
                tex = preamble + "\n\\begin{document}\n" + body + "\n\\end{document}\n"
                self.assertEqual(check_page.count_formulas(tex), formulas)


class LongtablePages(unittest.TestCase):
    """A longtable's head repeated at the top of each page after the first
    and its foot at the foot of each page it breaks from are page furniture
    (tools/text-area.tex): the words compared hold the first head and the
    last foot once, every row, and the pages break as they did."""

    def test_cases(self):
        if shutil.which("pdflatex") is None or shutil.which("pdftotext") is None:
            self.skipTest("pdflatex and pdftotext are needed")
        area = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "text-area.tex")
        rows = "".join("row%s & cell\\\\\n" % chr(ord("a") + i % 26) for i in range(90))
        cases = [
            # (the table's head and foot parts, the words of its head and foot expected, in order)
            ("First & Head\\\\ \\endfirsthead Again & Head\\\\ \\endhead Continued\\\\ \\endfoot Last\\\\ \\endlastfoot",
             ["first", "head", "last"]),
            # No first head: the head heads the first page; no last foot: the foot ends the table.
            ("Only & Head\\\\ \\endhead Continued\\\\ \\endfoot", ["only", "head", "continued"]),
        ]
        for parts, expected in cases:
            with self.subTest(parts=parts), tempfile.TemporaryDirectory() as folder:
                with open(os.path.join(folder, "t.tex"), "w") as f:
                    f.write("\\documentclass{article}\\usepackage{longtable}\\begin{document}\n"
                            "\\begin{longtable}{ll}\n" + parts + "\n" + rows + "\\end{longtable}\n\\end{document}\n")
                pages = []
                for hook in ("", "\\input{%s}" % area):
                    subprocess.run(["pdflatex", "-interaction=nonstopmode", "-jobname", "t", hook + "\\input{t.tex}"], cwd=folder,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
                    text = subprocess.run(["pdftotext", "t.pdf", "-"], cwd=folder, capture_output=True, text=True).stdout
                    pages.append(text.split("\f"))
                plain, marked = pages
                self.assertGreater(len([p for p in plain if p.strip()]), 1)
                self.assertEqual(len(plain), len(marked))
                words = check_page.words(" ".join(marked))
                self.assertEqual([w for w in words if not w.startswith("row") and w != "cell"], expected)
                self.assertEqual(len([w for w in words if w.startswith("row")]), 90)
                # Each page starts with the same row as without the hook.
                for before, after in zip(plain, marked):
                    first = [w for w in check_page.words(before) if w.startswith("row")][:1]
                    self.assertEqual(first, [w for w in check_page.words(after) if w.startswith("row")][:1])


class MovedLetters(unittest.TestCase):
    """A letter TeX lowers beside the next ones (the Y of "XY-pic") reads
    in pdftotext as a word of its own: it joins the next word where the
    export writes the two as one, and only there."""

    def test_cases(self):
        cases = [
            (["using", "the", "x", "ypic", "package"], {"using", "the", "xypic", "package"}, ["using", "the", "xypic", "package"]),
            # the export has the second word alone too: two words
            (["a", "cat", "and", "acat"], {"a", "cat", "and", "acat"}, ["a", "cat", "and", "acat"]),
            # a page that runs two words together is no logo's reading
            (["the", "x", "ypic"], {"the", "x", "ypic"}, ["the", "x", "ypic"]),
            # the original has the joined form as a word of its own too: the
            # letters apart are two words (a tree's "e" and "x" after an "ex")
            (["an", "ex", "of", "e", "x"], {"an", "ex", "of"}, ["an", "ex", "of", "e", "x"]),
        ]
        for want, have, expected in cases:
            with self.subTest(want=want):
                self.assertEqual(check_page.joined_moved_letters(want, have), expected)

    def test_page(self):
        tex = "\\documentclass{article}\\begin{document}Using the XY-pic package.\\end{document}"
        with tempfile.TemporaryDirectory() as folder:
            page = os.path.join(folder, "page.htm")
            with open(page, "w", encoding="utf-8") as f:
                f.write("<html><body><p>Using the <span>X<span>Y</span></span>-pic package.</p></body></html>")
            words = os.path.join(folder, "o.words")
            with open(words, "w", encoding="utf-8") as f:
                f.write("Using\nthe\nX\nY-pic\npackage.\n")
            parsed = check_page.Page()
            parsed.feed(open(page, encoding="utf-8").read())
            parsed.close()
            self.assertEqual(check_page.compare_words(parsed, [words], folder)[0], None)


class AuxReadBack(unittest.TestCase):
    """The original is typeset again when its first run wrote to the .aux
    what a package reads back on the second and prints (a version line's
    date TeX knows only then: the first run prints today's); not for
    LaTeX's and hyperref's own lines, nor for LaTeX's records of labels,
    contents and citations."""

    HYPERREF = "\n".join([
        r"\relax ",
        r"\providecommand\hyper@newdestlabel[2]{}",
        r"\providecommand\HyperFirstAtBeginDocument{\AtBeginDocument}",
        r"\HyperFirstAtBeginDocument{\ifx\hyper@anchor\@undefined",
        r"\global\let\oldnewlabel\newlabel",
        r"\gdef\newlabel#1#2{\newlabelxx{#1}#2}",
        r"\gdef\newlabelxx#1#2#3#4#5#6{\oldnewlabel{#1}{{#2}{#3}}}",
        r"\AtEndDocument{\ifx\hyper@anchor\@undefined",
        r"\let\newlabel\oldnewlabel",
        r"\fi}",
        r"\fi}",
        r"\global\let\hyper@last\relax ",
        r"\gdef\HyperFirstAtBeginDocument#1{#1}",
        r"\providecommand\HyField@AuxAddToFields[1]{}",
        r"\babel@aux{english}{}",
    ])

    def test_cases(self):
        cases = [
            ("\\relax \n\\gdef \\@abspage@last{1}\n", False),
            (self.HYPERREF + "\n\\gdef \\@abspage@last{3}\n", False),
            ("\\relax \n\\gdef\\rcsrevision{2.1}\n\\ltd@setdate{2022}{11}{06}{00}{00}\n", True),
            (self.HYPERREF + "\n\\newlabel{sec:one}{{1}{1}{One}{section.1}{}}\n\\@writefile{toc}{\\contentsline {section}{One}{1}}\n", False),
            ("\\relax \n\\bibstyle{plain}\n\\citation{knuth}\n\\bibdata{refs}\n\\bibcite{knuth}{1}\n", False),
            ("\\relax \n\\exf@notedata{problempoints}{1}{99+4}\n", True),
        ]
        for aux, expected in cases:
            with self.subTest(aux=aux[-40:]):
                self.assertEqual(check_page.read_back(aux), expected)


if __name__ == "__main__":
    unittest.main()
