// latexroundtrip: the round trip of documents through the latex filter
// library (read, write, read again, write again), one line per document
// with what held. Exits with 1 when any document fails, 2 on bad use.
//
//   latexroundtrip [--keep FOLDER] DOCUMENT.tex ...
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "RoundTrip.h"

int main(int argc, char** argv)
{
    namespace fs = std::filesystem;
    std::vector<fs::path> documents;
    fs::path keep;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--keep" && i + 1 < argc) {
            keep = argv[++i];
        } else {
            documents.emplace_back(arg);
        }
    }
    if (documents.empty()) {
        std::fprintf(stderr, "usage: latexroundtrip [--keep FOLDER] DOCUMENT.tex ...\n");
        return 2;
    }
    // The library and its settings file lie beside this program.
    const fs::path self = fs::canonical("/proc/self/exe").parent_path();
    const std::string library = (self / "latex.so").string();
    const FileSpec settings(TextString((self / "latex.dat").string().c_str()));

    fs::path folder = keep;
    bool temporary = false;
    if (folder.empty()) {
        std::string pattern = (fs::temp_directory_path() / "lw_roundtrip_XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            return 2;
        }
        folder = pattern;
        temporary = true;
    } else {
        fs::create_directories(folder);
    }

    {
        roundtrip::LoadedFilter probe(library);
        if (!probe.ok) {
            std::fprintf(stderr, "cannot load %s\n", library.c_str());
            return 2;
        }
    }
    int failures = 0;
    for (const fs::path& document : documents) {
        const roundtrip::Outcome o = roundtrip::Run(library, document, settings, folder);
        const bool held = o.AllHeld();
        if (!held) ++failures;
        std::printf("%s %s: read=%s words=%s paragraphs=%s stable=%s%s%s\n", held ? "OK  " : "FAIL", document.filename().string().c_str(),
                    o.read ? "yes" : "no", o.wordsKept ? "yes" : "no", o.sameParagraphs ? "yes" : "no", o.stable ? "yes" : "no",
                    o.detail.empty() ? "" : " - ", o.detail.c_str());
    }
    std::printf("%d of %zu documents held all three\n", static_cast<int>(documents.size()) - failures, documents.size());
    if (temporary) fs::remove_all(folder);
    return failures == 0 ? 0 : 1;
}
