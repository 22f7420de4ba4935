// docfile_outline: opens a document through the latex filter as the editor
// does and prints its outline (one heading a line, indented by level) and
// its paragraph count. A test program: CTest runs it on a golden document.
//
//   docfile_outline DOCUMENT STYLE-FOLDER [LATEX-LIBRARY]
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "DocumentFileObject.h"
#include "FilterLibrary.h"
#include "TagPropertyStore.h"
#include "TagStoreHost.h"
#include "store/PagedStore.h"
#include "store/TableCursor.h"

namespace {

class Folder : public TagStoreSettings {
public:
    explicit Folder(const char* folder) : folder_(folder) {}
    TextString StyleFolder() override { return folder_; }
    void SectionValues(int, std::vector<std::pair<TextString, TextString>>& out) override { out.clear(); }
    bool WriteSectionValue(int, const TextString&, const TextString&) override { return true; }

private:
    TextString folder_;
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: docfile_outline DOCUMENT STYLE-FOLDER [LATEX-LIBRARY]\n");
        return 2;
    }
    const std::string library = argc > 3 ? argv[3] : std::string(LW_RUNTIME_DIR) + "/latex.so";
    Folder settings(argv[2]);
    TagPropertyStore tags(TagStoreServices{&settings, nullptr});
    FilterLibrary filter{FileSpec(TextString(library.c_str()))};
    if (!filter.IsLoaded()) {
        std::fprintf(stderr, "docfile_outline: cannot load %s\n", library.c_str());
        return 1;
    }
    PagedStore pages;
    DocumentFileObject file(pages, nullptr, false, nullptr);
    const std::string store = "/tmp/docfile_outline_" + std::to_string(getpid()) + ".dbf";
    const int identity = 0;
    if (!file.Load(FileSpec(TextString(store.c_str())), FileSpec(), FileSpec(), FileSpec(TextString(argv[1])), &filter, &tags) ||
        !file.OpenPart(&identity, &tags, 0)) {
        std::fprintf(stderr, "docfile_outline: %s does not open\n", argv[1]);
        return 1;
    }
    ByteBuffer list;
    const int entries = file.ListOutline(list, &tags);
    for (std::uint32_t at = 0; at < list.GetLength();) {
        const std::string heading = list.GetData() + at;
        at += static_cast<std::uint32_t>(heading.size()) + 1;
        const int level = at < list.GetLength() ? std::atoi(list.GetData() + at) : 1;
        at += static_cast<std::uint32_t>(std::string(list.GetData() + at).size()) + 1;
        std::printf("%*s%s\n", 2 * (level > 0 ? level - 1 : 0), "", heading.c_str());
    }
    TableCursor* main = file.FindPart("MAIN");
    TableCursor* abstract = file.FindPart("Abstract");
    std::printf("outline entries: %d\n", entries);
    std::printf("paragraphs: %d\n", main ? main->RecordCount(0) : 0);
    std::printf("front matter paragraphs: %d\n", abstract ? abstract->RecordCount(0) : 0);
    std::printf("labels: %d\n", file.Labels()->EntryCount());
    return 0;
}
