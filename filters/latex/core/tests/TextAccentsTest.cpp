#include "TextAccents.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TextAccents, AuthorsLettersBecomeCharacters)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        // Accents on a letter, braced or not, and on a dotless i: one
        // precomposed character where Unicode has one.
        {"Caf\\'e, caf\\'{e}, na\\\"\\i ve, na\\\"{\\i}ve", "Caf\\U{e9}, caf\\U{e9}, na\\U{ef}ve, na\\U{ef}ve"},
        {"gar\\c con, \\v{S}koda, \\H o, \\d{s}, \\t{oo}", "gar\\U{e7}on, \\U{160}koda, \\U{151}, \\U{1e63}, o\\U{361}o"},
        // A letter with no precomposed form keeps the mark after it.
        {"\\'\\j", "\\U{237}\\U{301}"},
        // A control word ends the word where it does: its blanks go, a
        // control blank and what follows stay.
        {"Cos\\`\\i\\ fan, the \\ae\\ and \\oe{} letters, encyclop\\ae dia, \\ss.",
         "Cos\\U{ec}\\ fan, the \\U{e6}\\ and \\U{153} letters, encyclop\\U{e6}dia, \\U{df}."},
        // Not an accent on a letter, or a longer control word: left alone.
        {"\\'{ab} \\\"{} \\ccc \\circ \\verb|\\'e| \\oplus", "\\'{ab} \\\"{} \\ccc \\circ \\verb|\\'e| \\oplus"},
        // Definitions, formulas, verbatim blocks, keys and addresses, tabbing's stops.
        {"\\let\\a=\\b c \\def\\d#1{#1}\\newcommand{\\c}{x} \\c c", "\\let\\a=\\b c \\def\\d#1{#1}\\newcommand{\\c}{x} \\U{e7}"},

        {"$\\'e$ \\EQN{\\'e}{} \\QTv{3}{\\'e} \\label{\\'e} \\url{a\\~b} \\QTO{tabbing}{a\\=b\\'c} \\QTR{it}{\\'e}",
         "$\\'e$ \\EQN{\\'e}{} \\QTv{3}{\\'e} \\label{\\'e} \\url{a\\~b} \\QTO{tabbing}{a\\=b\\'c} \\QTR{it}{\\U{e9}}"},
        // A paragraph's header is no text; a verbatim paragraph is kept whole.
        {"038<p type=\"texpara\" tag=\"Body Text\" >\\o re", "038<p type=\"texpara\" tag=\"Body Text\" >\\U{f8}re"},
        {"037<p type=\"texpara\" tag=\"verbatim\" >\\o re", "037<p type=\"texpara\" tag=\"verbatim\" >\\o re"},
    };
    for (const auto& c : cases) {
        std::string text = c.in;
        filtercore::TextAccentsAsCharacters(text);
        EXPECT_EQ(text, c.out) << c.in;
    }
}

}  // namespace
