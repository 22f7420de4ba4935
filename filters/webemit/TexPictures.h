// Pictures of formulas typeset by TeX itself: a formula the MathML
// converter refuses (a command of a package it cannot know, a piece of a
// brace, a short verb inside an array) is typeset by pdflatex with the
// document's own class, packages, preamble and the definitions its body
// made before the formula, and the page shows that picture. The editor's
// own drawing cannot help there: it draws the commands it knows and shows
// any other as its name.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "MathOutput.h"

namespace webemit {

class TexFormulaPictures {
public:
    // What TeX reads before the body: the class line, the package lines and
    // the preamble as the document holds them; documentFolder is searched
    // for the document's own class and package files.
    struct Head {
        std::string classLine;
        std::string packageLines;
        std::string preamble;
        std::string documentFolder;
    };
    TexFormulaPictures(Head head, std::string pagePath);
    ~TexFormulaPictures();
    TexFormulaPictures(const TexFormulaPictures&) = delete;
    TexFormulaPictures& operator=(const TexFormulaPictures&) = delete;

    // A definition of the body: it holds for the formulas after it.
    void AddBodyDefinition(std::string_view definition);

    // Typesets the formula (the author's TeX: "$...$", "\[...\]" or a
    // display environment) and writes its picture beside the page as
    // "PAGE__number.png" (a formula typeset before gives its picture
    // again). The path of the file, with info filled; empty when TeX
    // reported an error in the formula or no picture could be made.
    std::string Make(const std::string& formula, bool display, int number, PictureInfo& info);

    // The document TeX reads for one formula (for the tests).
    std::string SnippetDocument(const std::string& formula, bool display) const;

private:
    bool Typeset(const std::string& formula, bool display, std::string& log);
    bool Render(bool display, double boxHeight, double boxDepth, const std::string& target, PictureInfo& info);

    Head head_;
    std::string pagePath_;
    std::string folder_;  // the scratch folder TeX works in
    std::vector<std::string> definitions_;
    // Formulas typeset before, with the definitions then in force.
    std::map<std::pair<std::string, std::size_t>, std::pair<std::string, PictureInfo>> made_;
    bool texMissing_ = false;
    // The head kept as a format (lwhead.fmt in the scratch folder).
    bool formatTried_ = false;
    bool formatMade_ = false;
};

}  // namespace webemit
