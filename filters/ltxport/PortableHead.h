// The head of an exported file: the leading comment lines, then the class
// and package lines completed with what portable LaTeX needs, the
// document's data as comment lines, the preamble data, the pdfTeX test and
// "\begin{document}", all made into one Body Text paragraph token that the
// paragraph translation writes.
#pragma once

#include <functional>
#include <string>
#include <string_view>

class FilterInfo;

namespace ltxport {

// What the head takes from the options record of the export.
struct HeadOptions {
    bool boxForU = false;  // a placeholder definition of \U is asked for
    bool driverTest = false;  // the PDF driver test is given
    std::string driverTestText;  // its text
    // The folder of the document (its own packages lie there, where TeX
    // finds them first).
    std::string documentFolder;
};

struct PortableHead {
    // Written straight to the file before the token: the leading comment
    // lines and, for an ordinary document, the head text of slot 2.
    std::string straight;
    // The paragraph token the translation writes (header included).
    std::string token;
    // The flags of the document, for the writer.
    bool child = false;
    bool noPackages = false;
    bool noExtensions = false;
};

// Translates one paragraph token without writing it and answers the
// translated text (the compute definitions are kept translated).
using TranslateParagraph = std::function<std::string(std::string_view token)>;

// Builds the head of the document described by info; selects the input
// encoding named by its package lines as a side effect.
PortableHead BuildPortableHead(const FilterInfo& info, const HeadOptions& options, const TranslateParagraph& translate);

}  // namespace ltxport
