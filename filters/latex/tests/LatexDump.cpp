// latexdump: prints the token stream a latex filter library makes of a
// document. A test program, not a shipped command:
//
//   latexdump [--library PATH] FILE.tex...
//
// The library is bound by path and ordinals as the editor binds it; by
// default the latex.so beside this program.
#include <cstdio>
#include <cstring>
#include <string>

#include "FileSpec.h"
#include "TextString.h"
#include "TokenDump.h"

int main(int argc, char** argv)
{
    std::string library;
    {
        std::string self = argv[0];
        const std::size_t slash = self.rfind('/');
        library = (slash == std::string::npos ? std::string(".") : self.substr(0, slash)) + "/latex.so";
    }
    int first = 1;
    if (argc > 2 && std::strcmp(argv[1], "--library") == 0) {
        library = argv[2];
        first = 3;
    }
    if (first >= argc) {
        std::fprintf(stderr, "usage: latexdump [--library PATH] FILE.tex...\n");
        return 2;
    }
    const std::string folder = library.substr(0, library.rfind('/') + 1);
    const FileSpec settings(TextString((folder + "latex.dat").c_str()));
    int status = 0;
    for (int i = first; i < argc; ++i) {
        tokendump::DumpResult result;
        if (!tokendump::Dump(library, FileSpec(TextString(argv[i])), settings, result)) {
            std::fprintf(stderr, "latexdump: cannot bind %s\n", library.c_str());
            return 2;
        }
        std::fwrite(result.text.data(), 1, result.text.size(), stdout);
        if (result.finalCode != kTokenEnd) status = 1;
    }
    return status;
}
