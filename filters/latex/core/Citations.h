// Citation forms of a package whose syntax is not LaTeX's own, read into
// the editor's citation markup, so that every writer that sets citations
// (a web page, a word-processor file) sets them alike.
#pragma once

#include <string>
#include <string_view>

namespace filtercore {

// Whether the package lines of a document head load amsrefs, whose
// citations print the key of a citation it has no entry for and take their
// note after a star.
bool LoadsAmsrefs(std::string_view packageLines);

// amsrefs' citation forms in a paragraph's token text as the editor's
// citation \QCITE{kind}{note}{keys}: \cite{k}*{note} (the reader writes
// the star's group as \QTR{group}{...}) with the note inside it, as
// \cite[note]{k} prints it; \cites{a,b} as one citation of both keys (one
// label list either way).
void AmsrefsCitationsAsEditors(std::string& text);

}  // namespace filtercore
