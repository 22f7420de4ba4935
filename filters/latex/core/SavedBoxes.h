// Boxes a document saves and uses later: \setbox N=\hbox{...} (or a
// command that makes the box), \sbox{\name}{...}, \savebox{\name}[...]{...}
// and the lrbox environment print nothing where they stand; \box N,
// \copy N, \unhbox N, \unhcopy N (and the vertical ones) and
// \usebox{\name} print the box's text where they stand, as TeX sets it
// there. \box and \unhbox leave the register void.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace filtercore {

class ClassCodeEvaluator;

class SavedBoxes {
public:
    // Takes the boxes one paragraph's text (the native format, its kept
    // commands \QTO{name}{kept} included) saves out of it and puts a saved
    // box where the text uses it, in the text's order; the boxes stay saved
    // for the paragraphs after it. A register nothing saved before stays
    // as written. The evaluator of the class's code, when given, is told
    // each box saved and used, so that a package command given a register
    // number prints the box. Formulas and verbatim text are left alone.
    void Place(std::string& text, ClassCodeEvaluator* evaluator = nullptr);
    void Clear() { boxes_.clear(); }

private:
    struct Box {
        std::string command;  // the control word that makes it: "hbox", or a command of the document's
        std::string tex;  // the TeX that makes it: \hbox{...}; empty: void (\box took it)
    };
    // The text with its saves taken out and its uses put in; inKept: the
    // text is a kept command's own TeX (no \QTO around what is put in).
    std::string Placed(std::string_view text, bool inKept, ClassCodeEvaluator* evaluator);
    std::map<std::string, Box, std::less<>> boxes_;
};

}  // namespace filtercore
