// docroundtrip: the round trip of documents through the document file
// object (opened through the import, saved through the filter, the saved
// file opened and saved again), one line per document with what held.
// Exits with 1 when any document fails, 2 on bad use.
//
//   docroundtrip [--keep FOLDER] DOCUMENT.tex ...
//
// The latex library and its settings are taken from beside this program,
// the screen-tag file from the tree it was built in.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "DocumentRoundTrip.h"

int main(int argc, char** argv)
{
    namespace fs = std::filesystem;
    std::vector<fs::path> documents;
    fs::path keep;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--keep" && i + 1 < argc)
            keep = argv[++i];
        else
            documents.emplace_back(arg);
    }
    if (documents.empty()) {
        std::fprintf(stderr, "usage: docroundtrip [--keep FOLDER] DOCUMENT.tex ...\n");
        return 2;
    }
    const fs::path self = fs::canonical("/proc/self/exe").parent_path();
    const std::string library = (self / "latex.so").string();
    fs::path folder = keep;
    bool temporary = false;
    if (folder.empty()) {
        std::string pattern = (fs::temp_directory_path() / "lw_docroundtrip_XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            return 2;
        }
        folder = pattern;
        temporary = true;
    } else {
        fs::create_directories(folder);
    }
    std::error_code error;
    fs::copy_file(LW_STYLE_FILE, folder / "lumenwrite.cst", fs::copy_options::overwrite_existing, error);
    if (error) {
        std::fprintf(stderr, "docroundtrip: cannot copy %s\n", LW_STYLE_FILE);
        return 2;
    }
    docroundtrip::StyleSettings settings(folder.string());
    PagedStore pages;
    int failures = 0;
    for (const fs::path& document : documents) {
        const docroundtrip::Outcome o = docroundtrip::Run(pages, settings, library, document, folder);
        const bool held = o.AllHeld();
        if (!held)
            ++failures;
        std::printf("%s %s: read=%s words=%s paragraphs=%s stable=%s%s%s\n", held ? "OK  " : "FAIL",
                    document.filename().string().c_str(), o.read ? "yes" : "no", o.wordsKept ? "yes" : "no",
                    o.sameParagraphs ? "yes" : "no", o.stable ? "yes" : "no", o.detail.empty() ? "" : " - ",
                    o.detail.c_str());
        std::fflush(stdout);
    }
    std::printf("%d of %zu documents held all three\n", static_cast<int>(documents.size()) - failures,
                documents.size());
    if (temporary)
        fs::remove_all(folder, error);
    return failures == 0 ? 0 : 1;
}
