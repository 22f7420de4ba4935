// libFuzzer target over the import of a document into its parts: filter
// tokens stored as records of their parts, labels and form fields
// registered, the outline indexed; then every paragraph read back, the
// first ones parsed into edit contexts with their headers written back,
// and the record database saved and opened again.
//
// An input whose first byte is 0x01 is a token stream for the token
// filter (lw_token_filter.cpp: any code, part name, label and text);
// any other input is a document read through the latex filter.
// Seeds: the documents of testdata/latex (LW_FUZZ_SEEDS).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "AppAlerts.h"
#include "DocumentFileObject.h"
#include "FilterLibrary.h"
#include "TagPropertyStore.h"
#include "TagStoreHost.h"
#include "store/PagedStore.h"
#include "store/TableCursor.h"

namespace {

void Check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "fuzz_import: %s\n", what);
        std::abort();
    }
}

class QuietAlerts : public AppAlertSink {
public:
    int ShowAlert(int, unsigned, const TextString&) override { return AlertAnswer::kNo; }
    void PostAlertString(int, unsigned, const TextString&) override {}
};

class StyleSettings : public TagStoreSettings {
public:
    TextString StyleFolder() override { return LW_FUZZ_STYLE_FOLDER; }
    void SectionValues(int, std::vector<std::pair<TextString, TextString>>& out) override { out.clear(); }
    bool WriteSectionValue(int, const TextString&, const TextString&) override { return true; }
};

std::string Scratch(const char* suffix) { return "/tmp/lw_fuzz_import_" + std::to_string(getpid()) + suffix; }

int CountRecords(DocumentFileObject& file)
{
    int count = 0;
    for (const char* name : {"MAIN", "Abstract"}) {
        if (TableCursor* part = file.FindPart(name)) count += part->RecordCount(0);
    }
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static QuietAlerts alerts;
    SetAppAlertSink(&alerts);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 65536) return 0;
    const bool tokens = size > 0 && data[0] == 0x01;
    const std::string input = Scratch(tokens ? ".tok" : ".tex");
    {
        std::FILE* file = std::fopen(input.c_str(), "wb");
        if (!file) return 0;
        if (size > (tokens ? 1u : 0u)) std::fwrite(data + (tokens ? 1 : 0), 1, size - (tokens ? 1 : 0), file);
        std::fclose(file);
    }
    static PagedStore pages;
    static StyleSettings settings;
    static FilterLibrary latex(FileSpec(TextString(LW_FUZZ_LATEX_LIBRARY)));
    static FilterLibrary tokenFilter(FileSpec(TextString(LW_FUZZ_TOKEN_FILTER)));
    Check(latex.IsLoaded() && tokenFilter.IsLoaded(), "the filter libraries do not load");

    TagPropertyStore tags(TagStoreServices{&settings, nullptr});
    const int identity = 0;
    const FileSpec store(TextString(Scratch(".dbf").c_str()));
    const FileSpec copy(TextString(Scratch(".lwd").c_str()));
    int records = 0;
    {
        DocumentFileObject file(pages, nullptr, false, nullptr);
        if (!file.Load(store, FileSpec(), FileSpec(), FileSpec(TextString(input.c_str())), tokens ? &tokenFilter : &latex, &tags) ||
            !file.OpenPart(&identity, &tags, 0))
            return 0;
        // Every paragraph reads back; the first ones open as edit contexts
        // and their headers are written back.
        TableCursor* main = file.FindPart("MAIN");
        Check(main != nullptr, "an opened document has no main part");
        ElementRef ref;
        ref.Attach(main, 0, nullptr);
        int opened = 0;
        ByteBuffer buffer;
        for (bool more = ref.MoveFirst(); more; more = ref.MoveNext()) {
            TextString text;
            file.ParagraphText(ref, text, false);
            file.ParagraphText(ref, text, true);
            if (opened < 8) {
                if (DocumentContext* context = file.EditContextFor(ref, &tags)) {
                    context->SetTimeStampFlag(true);
                    const std::uint32_t length = file.ParagraphToken(ref, buffer);
                    Check(length == 0 || length >= 5, "a written-back paragraph lost its header");
                    file.ReleaseContext(ref);
                    ++opened;
                }
            }
        }
        ByteBuffer outline;
        file.ListOutline(outline, &tags);
        records = CountRecords(file);
        if (!file.CopyStoreTo(3, &identity, &tags, copy, false)) return 0;
    }
    // The saved database opens again with the same paragraphs.
    DocumentFileObject again(pages, nullptr, false, nullptr);
    TagPropertyStore tags2(TagStoreServices{&settings, nullptr});
    const int answer = again.OpenFromCompanion(FileSpec(), copy, store, &tags2);
    Check(answer == DocumentFileObject::kOpenedFromStore, "a saved database does not open again");
    // As the document does after opening: the main part is opened for
    // reading (until then only the other parts are there to count).
    Check(again.OpenPart(&identity, &tags2, 0), "a reopened database's main part does not open");
    Check(CountRecords(again) == records, "the saved database lost paragraphs");
    std::remove(copy.GetText().c_str());
    return 0;
}
