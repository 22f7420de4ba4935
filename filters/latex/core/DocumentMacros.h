// A document's own simple macros, read from its preamble, expanded in a
// formula's TeX for a writer that hands the formula to a reader which knows
// only standard commands. Simple means: \newcommand / \renewcommand /
// \providecommand (the first argument optional with a default, or not),
// \def with plain #1…#9 parameters and no delimiters, \DeclareMathOperator
// (starred or not), and \let. Others stay as written.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace filtercore {

class DocumentMacros {
public:
    // Reads every simple definition of the preamble; a later one of a name
    // replaces an earlier one.
    static DocumentMacros FromPreamble(std::string_view preamble);
    // Reads the simple definitions of more text (the body's, as a writer
    // meets them) into this set, in the same way.
    void Read(std::string_view definitions);

    bool Empty() const { return macros_.empty(); }

    // Expands the macros in text, also where the latex reader kept one as
    // \QTO{name}{\name…}. A runaway expansion (a macro using itself, or the
    // text growing past a bound) leaves the text unchanged and answers false.
    bool Expand(std::string& text) const;

    // What \begin{name} writes, for an environment the document defines
    // (\newenvironment, \renewenvironment): its begin code with the
    // arguments, read from the text after \begin{name}, in place. Nothing
    // for another environment, or when its arguments are not there.
    std::optional<std::string> EnvironmentBegin(std::string_view name, std::string_view arguments) const;

private:
    struct Macro {
        int arguments = 0;
        std::string body;
        // The first argument is optional ([…]) with this default.
        bool optional = false;
        std::string optionalDefault;
    };
    void ReadLet(std::string_view text, std::size_t afterLet);
    static bool ReadParameters(std::string_view text, std::size_t& i, Macro& macro);
    std::size_t ReadEnvironment(std::string_view text, std::size_t afterCommand);
    // The macro's body with its arguments, read from text at i (moved past them).
    bool Call(const Macro& macro, std::string_view text, std::size_t& i, std::string& replacement) const;
    std::map<std::string, Macro, std::less<>> macros_;
    std::map<std::string, Macro, std::less<>> environments_;
};

}  // namespace filtercore
